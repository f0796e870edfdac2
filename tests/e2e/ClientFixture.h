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

    // Every page call the simulator's journal holds, in order.
    std::vector<sim::Json> Journal() {
        const sim::Json all = sim.Control("GET", "/control/journal?max=100000");
        const sim::Json& entries = sim::Items(all["entries"]);
        return std::vector<sim::Json>(entries.begin(), entries.end());
    }
    // The calls of one page, in order.
    std::vector<sim::Json> Requests(const std::string& page) {
        std::vector<sim::Json> out;
        for (const sim::Json& e : Journal())
            if (sim::AsString(e["page"]) == page) out.push_back(e);
        return out;
    }
    // The value of parameter `name` in a journal entry, "<absent>" when it was not sent.
    static std::string Param(const sim::Json& entry, const std::string& name) {
        for (const sim::Json& p : sim::Items(entry["params"]))
            if (sim::Items(p).size() == 2 && sim::AsString(sim::Items(p)[0]) == name) return sim::AsString(sim::Items(p)[1]);
        return "<absent>";
    }

    TempDir tmp;
    dovl::sim::test::SimProcess sim;
    RecordingUi ui;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<ServiceClient> client;
};

// Logged in as the demo administrator, with the login's calls cleared from the journal and its
// notices from the UI, so a test sees only what it caused.
class OnlineClientTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        ASSERT_EQ(LoginAdmin(), LoginResult::Online);
        sim.Control("POST", "/control/journal/clear");
        ui.boxes.clear();
    }
};

}  // namespace dovl::test
