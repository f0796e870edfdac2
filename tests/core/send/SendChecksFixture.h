#pragma once
// The send checks' setting: an online ordinary session whose service address leads nowhere, so
// a check that let a send through fails loudly instead of passing by accident; the UI records
// its boxes and questions and answers questions with `answer`.
#include <string>
#include <vector>

#include "UiPort.h"
#include "support/OfflineContextFixture.h"

namespace dovl::test {

struct SendCheckUi : NullUiPort {
    std::vector<std::string> boxes, questions;
    bool answer = true;
    void MessageBox(const std::string& text, const std::string&, MsgIcon) override { boxes.push_back(text); }
    bool Question(const std::string& text, const std::string&, MsgIcon) override {
        questions.push_back(text);
        return answer;
    }
};

class SendChecksTest : public OfflineContextTest<SendCheckUi> {
protected:
    void SetUp() override {
        OfflineContextTest::SetUp();
        SessionInfo& s = ctx->session;
        s.Online = true;
        s.CurServer = "127.0.0.1:1/qorv/";
        s.ActiveID = "X";
        s.SMSStock = 1000;
        s.SegmentUpperLimit = 50;
        s.SignName = "【演示】";
    }

    // Rows of 发送记录表: a refused send records none.
    int GroupRows() { return Count("SELECT COUNT(*) FROM 发送记录表"); }
};

}  // namespace dovl::test
