// The preview send's own checks: what it refuses before anything goes to the service, in the
// same words as the normal send. No service is reachable here: a text that got past the checks
// would end in the transport's refusal instead.
#include <gtest/gtest.h>

#include "SendChecksFixture.h"
#include "send/NormalSend.h"
#include "send/SendScreen.h"

using namespace dovl;

namespace {

class PreviewChecks : public test::SendChecksTest {
protected:
    // The message the normal send refuses `content` with.
    std::string SendRefusal(const std::string& content) {
        test::SendCheckUi sendUi;
        NormalSendInput in;
        in.content = content;
        in.numbers = {"13800138000"};
        ManualClock clock(DateTime{2026, 6, 1, 10, 0, 0});
        NormalSendOutcome out = NormalSend(*ctx, *client, sendUi, in, clock);
        EXPECT_EQ(out.result, NormalSendResult::Refused) << content;
        return out.message;
    }
};

}  // namespace

TEST_F(PreviewChecks, RefusesBeforeSendingInTheNormalSendsWords) {
    struct Case {
        const char* name;
        std::string content, salutation;
        std::string message;  // also the normal send's message for the same content
    };
    const Case cases[] = {
        {"a character GBK cannot carry", "生日快乐🎂", "", "短信内容包含无法发送的字符[🎂]，请删除后再发送!"},
        {"control characters only", "\x01\x02\x7f", "", "短信内容不能为空!"},
        {"ideographic and zero-width spaces only", "\u3000\u200b", "", "短信内容不能为空!"},
    };
    for (const Case& c : cases) {
        ui.boxes.clear();
        PreviewSendOutcome out = PreviewSend(*ctx, *client, ui, {c.content, "13800138000", c.salutation});
        EXPECT_EQ(out.result, PreviewSendResult::Refused) << c.name;
        EXPECT_EQ(out.message, c.message) << c.name;
        EXPECT_EQ(ui.boxes, std::vector<std::string>{c.message}) << c.name;  // no transport refusal after it
        EXPECT_EQ(SendRefusal(c.content), c.message) << c.name;
    }
    // The salutation goes into the text as well: a character it cannot carry is refused too.
    ui.boxes.clear();
    PreviewSendOutcome out = PreviewSend(*ctx, *client, ui, {"您好", "13800138000", "王总😀"});
    EXPECT_EQ(out.message, "短信内容包含无法发送的字符[😀]，请删除后再发送!");
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(GroupRows(), 0);
    EXPECT_EQ(ctx->session.SMSStock, 1000);
}

TEST(SendScreenRules, EmptyContentIsWhatShowsNothing) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {" \t\r\n", true},
        {"\x01\x1f\x7f", true},
        {"\u3000\u00a0\u200b\u200d\u2060\ufeff", true},
        {kContentHint, true},
        {"\x01" "a", false},
        {"\u3000好", false},
        {"0", false},
    };
    for (const auto& [content, empty] : cases) EXPECT_EQ(IsEmptyContent(content), empty) << content;
}
