#pragma once
// A client context (data folder, databases, service client, recording UI) pointed at a
// running simulator.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "UiPort.h"
#include "app/AppContext.h"
#include "app/LoginFlow.h"
#include "platform/IniFile.h"
#include "service/ServiceClient.h"
#include "store/Schema.h"
#include "support/TempDir.h"

namespace dovl::test {

// Records what the core shows; answers questions as scripted (OK unless told otherwise).
struct RecordingUi : UiPort {
    struct Box {
        std::string text, caption;
        MsgIcon icon;
    };
    std::vector<Box> boxes;
    std::vector<std::string> questions;
    std::vector<std::string> statusTexts;
    std::vector<std::pair<std::string, bool>> loginStates;
    std::vector<int> hints;
    std::vector<std::string> balloons;
    std::vector<std::string> urgent;
    bool answer = true;
    int progressMax = 0, progressLast = 0, progressSteps = 0;

    void MessageBox(const std::string& text, const std::string& caption, MsgIcon icon) override { boxes.push_back({text, caption, icon}); }
    bool Question(const std::string& text, const std::string&, MsgIcon) override {
        questions.push_back(text);
        return answer;
    }
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    void SetLoginState(const std::string& text, bool online) override { loginStates.emplace_back(text, online); }
    void ProgressStart(int range) override { progressMax = range; }
    void ProgressSet(int position) override {
        progressLast = position;
        ++progressSteps;
    }
    void ProgressHide() override {}
    void UpdateViews(int hint) override { hints.push_back(hint); }
    void Balloon(const std::string& title, const std::string& text, MsgIcon, int) override { balloons.push_back(title + "|" + text); }
    void UrgentNotice(const std::string& text) override { urgent.push_back(text); }

    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : boxes) out.push_back(b.text);
        return out;
    }
};

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim.Start();
        PointAt(sim.Port());
        ctx = std::make_unique<AppContext>(tmp.Dir());
        ASSERT_TRUE(ctx->EnsureDatabases());
        ASSERT_TRUE(ctx->OpenAppDatabase(kOfflineDbName, ui));
        client = std::make_unique<ServiceClient>(tmp.Dir(), 5000, 5000);
    }

    // Writes the service host keys so the client talks to the simulator on `port`.
    void PointAt(int port) {
        IniFile setup(tmp.File("setup.ini"));
        setup.WriteString("section", "ServiceHost", "127.0.0.1:" + std::to_string(port));
        setup.WriteString("section", "ServiceDomain", "localhost:" + std::to_string(port));
    }

    LoginResult Login(const std::string& account, const std::string& user, const std::string& password, bool remember = false) {
        LoginFlow flow(*ctx, *client, ui);
        LoginInput in{account, user, password, remember};
        return flow.Run(in);
    }
    LoginResult LoginAdmin() { return Login("demo001", "admin", "admin123"); }

    TempDir tmp;
    dovl::sim::test::SimProcess sim;
    RecordingUi ui;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<ServiceClient> client;
};

}  // namespace dovl::test
