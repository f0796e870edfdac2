// The send operation's checks, in their order: each refusal shows its message and sends
// nothing. No service is reachable here: the checks run before any request.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "SendChecksFixture.h"
#include "send/NormalSend.h"

using namespace dovl;

namespace {

// Fixed "now" for every send, so the scheduled cases are exact: a time equal to kNow is refused
// and kNow.AddSeconds(1) passes.
const DateTime kNow{2026, 6, 1, 10, 0, 0};

// Fixture over test::SendChecksTest, which supplies ctx, client, ui and GroupRows(); each test
// expects GroupRows() to stay 0 whenever a send is refused or cancelled.
class NormalSendChecks : public test::SendChecksTest {
protected:
    void SetUp() override {
        // The base SetUp runs first so the context is rebuilt before this input is given its
        // content and numbers; tests call SetUp() again to start a new case.
        SendChecksTest::SetUp();
        // Padded content with two mobile numbers of different segments, so the default input
        // breaks no content or segment rule.
        input.content = "  会议改到下午三点  ";
        input.numbers = {"13800138000", "13900139000"};
    }

    NormalSendOutcome Send() {
        // A fresh ManualClock per call, so every check in a send reads the same current time.
        ManualClock clock(kNow);
        return NormalSend(*ctx, *client, ui, input, clock);
    }

    NormalSendInput input;
};

}  // namespace

// Cases after the first often also go offline or break a later rule; their expected message then
// shows which check runs first, or that an earlier check was passed.
TEST_F(NormalSendChecks, EachRefusalInItsOrder) {
    const std::string offline = "尚未在线登录，不能进行发送操作!";
    struct Case {
        const char* name;
        std::function<void(AppContext&, NormalSendInput&)> setup;
        // Compared with rfind(message, 0) == 0, so only the start of the shown box must match.
        std::string message;  // a prefix of the expected message
    };
    std::vector<Case> cases = {
        {"restricted account wins over everything",
         [](AppContext& c, NormalSendInput& in) {
             // Security code "2" while offline and with no numbers: the restriction message still
             // wins.
             c.session.SecurityCode = "2";
             c.session.Online = false;
             in.numbers.clear();
         },
         "因您的帐号可能存在安全风险"},
        {"trial account with its own text",
         [](AppContext& c, NormalSendInput&) {
             c.session.UserType = "试用用户";
             c.Branding().TrilSMSKG = "1";
             c.Branding().TrilSMS = "测试范本";
         },
         "为防止恶意试发非法短信，试用账号无内容编辑权限"},
        {"trial account sending the fixed text passes that check",
         [](AppContext& c, NormalSendInput& in) {
             c.session.UserType = "试用用户";
             c.Branding().TrilSMSKG = "1";
             c.Branding().TrilSMS = "测试范本";
             // Surrounding spaces are trimmed before comparing with the fixed trial text, so this
             // passes and the offline check is reached.
             in.content = " 测试范本 ";
             c.session.Online = false;
         },
         offline},
        {"white-list account in request mode with another text",
         [](AppContext& c, NormalSendInput& in) {
             c.session.UserType = "白名单用户";
             in.authorisationMode = true;
             in.authorisationText = "请回复是";
         },
         "白名单用户发送2次确认请求短信内容无法编辑"},
        {"scheduled at the current second",
         [](AppContext& c, NormalSendInput& in) {
             in.scheduled = true;
             // Equal to the current second is refused: the time must be strictly later.
             in.at = kNow;
             c.session.Online = false;
         },
         "定时发送的日期必须大于当前日期!"},
        {"scheduled one second later passes that check",
         [](AppContext& c, NormalSendInput& in) {
             in.scheduled = true;
             in.at = kNow.AddSeconds(1);
             c.session.Online = false;
         },
         offline},
        {"offline", [](AppContext& c, NormalSendInput&) { c.session.Online = false; }, offline},
        {"no recipients", [](AppContext&, NormalSendInput& in) { in.numbers.clear(); }, "请先选择短信接收者!"},
        {"blank content", [](AppContext&, NormalSendInput& in) { in.content = " \r\n "; }, "短信内容不能为空!"},
        {"the hint text", [](AppContext&, NormalSendInput& in) { in.content = kContentHint; }, "短信内容不能为空!"},
        {"control characters only", [](AppContext&, NormalSendInput& in) { in.content = "\x01\x02\x1b\x7f"; }, "短信内容不能为空!"},
        {"ideographic and zero-width spaces only",
         [](AppContext&, NormalSendInput& in) { in.content = "\u3000\u200b\ufeff\u00a0"; },
         "短信内容不能为空!"},
        {"over 300 characters with the signature",
         [](AppContext&, NormalSendInput& in) { in.content = std::string(296, 'a') + "b"; },
         "短信内容超过300个字符"},
        {"a character GBK cannot carry is named",
         [](AppContext&, NormalSendInput& in) { in.content = "生日快乐🎂"; },
         "短信内容包含无法发送的字符[🎂]"},
        {"three numbers of one segment with a limit of 3, sorted first",
         [](AppContext& c, NormalSendInput& in) {
             c.session.SegmentUpperLimit = 3;
             // Sorted, the three 13800138xxx numbers stand together and reach the limit of 3,
             // although the given order separates them.
             in.numbers = {"13800138001", "15000000000", "13800138002", "13900000000", "13800138003"};
         },
         "您选择的号码包含号段,本次发送非法!"},
        {"two numbers of one segment pass (balance stops it)",
         [](AppContext& c, NormalSendInput& in) {
             c.session.SegmentUpperLimit = 3;
             // Three numbers of one part each need 3, above a stock of 1, so the refusal comes
             // from the balance check.
             c.session.SMSStock = 1;
             in.numbers = {"13800138001", "15000000000", "13800138002"};
         },
         "本次发送所需短信条数[3]，您的短信余量不足!"},
        {"PHS numbers are billed at the shorter part length",
         [](AppContext& c, NormalSendInput& in) {
             c.session.SignName.clear();
             c.session.SMSStock = 2;
             // No signature: 50 characters fit one mobile part (69) but need two PHS parts (40), 1
             // + 2 = 3 above a stock of 2.
             in.content = std::string(50, 'x');  // 1 part to a mobile number, 2 to a PHS number
             in.numbers = {"13800138000", "01012345678"};
         },
         "本次发送所需短信条数[3]，您的短信余量不足!"},
    };
    for (const Case& c : cases) {
        // A new fixture per case keeps one case's setup from carrying into the next; boxes are
        // then cleared so exactly one refusal box can be counted.
        SetUp();
        ui.boxes.clear();
        c.setup(*ctx, input);
        NormalSendOutcome out = Send();
        EXPECT_EQ(out.result, NormalSendResult::Refused) << c.name;
        ASSERT_EQ(ui.boxes.size(), 1u) << c.name;
        EXPECT_EQ(ui.boxes[0].rfind(c.message, 0), 0u) << c.name << ": " << ui.boxes[0];
        EXPECT_EQ(out.message, ui.boxes[0]) << c.name;
        EXPECT_EQ(GroupRows(), 0) << c.name;
    }
}

TEST_F(NormalSendChecks, TrialAndWhiteListRefusalsGiveTheirTextBack) {
    ctx->session.UserType = "试用用户";
    ctx->Branding().TrilSMSKG = "1";
    ctx->Branding().TrilSMS = "测试范本";
    // The refused trial send hands back the fixed text.
    EXPECT_EQ(Send().restoreContent, "测试范本");

    SetUp();
    ctx->session.UserType = "白名单用户";
    input.authorisationMode = true;
    input.authorisationText = "请回复是";
    NormalSendOutcome out = Send();
    EXPECT_EQ(out.restoreContent, "请回复是");
    EXPECT_TRUE(out.askAuthorisation);  // "请求授权" follows the mode
}

TEST_F(NormalSendChecks, SplitMessageIsConfirmedAndBalanceCoversEveryPart) {
    // 70 characters with a 6-character signature: 2 parts; 3 numbers need 6.
    ctx->session.SignName = "【签名六个字】";
    // 64 characters plus a 6-character signature make 70, over 69: 2 parts, times 3 numbers is 6,
    // above a stock of 5.
    input.content = std::string(64, 'a');
    input.numbers = {"13800138000", "13900139000", "13700137000"};
    ctx->session.SMSStock = 5;
    NormalSendOutcome out = Send();
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], "短信内容，将被截成2段发送，您确认要发送吗？");
    EXPECT_EQ(out.totalParts, 6);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0], "本次发送所需短信条数[6]，您的短信余量不足!");

    // Cancel stops before the balance check.
    SetUp();
    ctx->session.SignName = "【签名六个字】";
    input.content = std::string(64, 'a');
    // Answering no to the split question ends as Cancelled, before any balance box.
    ui.answer = false;
    ui.boxes.clear();
    EXPECT_EQ(Send().result, NormalSendResult::Cancelled);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(GroupRows(), 0);
}

TEST_F(NormalSendChecks, PlaceholderCountsFourCharacters) {
    // 65 characters + "{z}:" = 69 with no signature: still 1 part; 66 + 4 = 70: 2 parts.
    ctx->session.SignName.clear();
    // A stock of 0 keeps the send from going on, while the outcome still reports its part count.
    ctx->session.SMSStock = 0;
    input.bySalutation = true;
    // 65 + 4 for the placeholder = 69, still one part; 66 + 4 = 70 below gives two.
    input.content = std::string(65, 'a');
    EXPECT_EQ(Send().parts, 1);
    SetUp();
    ctx->session.SignName.clear();
    ctx->session.SMSStock = 0;
    input.byName = true;
    input.content = std::string(66, 'a');
    EXPECT_EQ(Send().parts, 2);
}

TEST_F(NormalSendChecks, WhiteListWarningForMoreNumbersThanAuthorised) {
    struct Case {
        const char* name;
        std::optional<long long> authorised;
        bool warned;
    };
    const Case cases[] = {
        {"more numbers than authorised", 1, true},
        {"as many as authorised", 2, false},
        {"count not known yet: no warning", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SetUp();
        ui.questions.clear();
        ui.boxes.clear();
        ctx->session.UserType = "白名单用户";
        // nullopt stands for a count not yet known, which gives no warning.
        input.authorisedCount = c.authorised;
        // Answering no turns a warning into Cancelled; without a warning the send goes on.
        ui.answer = false;
        NormalSendOutcome out = Send();
        ASSERT_EQ(ui.questions.size(), c.warned ? 1u : 0u) << c.name;
        if (c.warned) {
            EXPECT_EQ(out.result, NormalSendResult::Cancelled) << c.name;
            EXPECT_EQ(ui.questions[0].rfind("本次发送的号码数量已经能够超过了已授权号码的数量", 0), 0u) << c.name;
        } else {
            // The send went on to the engine, whose approval request finds no service here.
            EXPECT_EQ(out.result, NormalSendResult::Failed) << c.name;
            ASSERT_EQ(ui.boxes.size(), 1u) << c.name;
            EXPECT_EQ(ui.boxes[0].rfind("短信提交审核失败", 0), 0u) << c.name << ": " << ui.boxes[0];
        }
        // Nothing is stored whether the send was cancelled or failed.
        EXPECT_EQ(GroupRows(), 0) << c.name;
    }
}
