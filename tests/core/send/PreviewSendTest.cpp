// The preview send's own checks: what it refuses before anything goes to the service, in the
// same words as the normal send. No service is reachable here: a text that got past the checks
// would end in the transport's refusal instead.
#include <gtest/gtest.h>

#include "UiPort.h"
#include "app/AppContext.h"
#include "send/NormalSend.h"
#include "send/SendScreen.h"
#include "service/ServiceClient.h"
#include "store/CADORecordset.h"
#include "store/Schema.h"
#include "support/TempDir.h"

using namespace dovl;

namespace {

struct RecordingUi : NullUiPort {
    std::vector<std::string> boxes;
    void MessageBox(const std::string& text, const std::string&, MsgIcon) override { boxes.push_back(text); }
    bool Question(const std::string&, const std::string&, MsgIcon) override { return true; }
};

class PreviewChecks : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = std::make_unique<AppContext>(tmp.Dir());
        ASSERT_TRUE(ctx->EnsureDatabases());
        ASSERT_TRUE(ctx->OpenAppDatabase(kOfflineDbName, ui));
        client = std::make_unique<ServiceClient>(tmp.Dir(), 200, 200);
        SessionInfo& s = ctx->session;
        s.Online = true;
        s.CurServer = "127.0.0.1:1/qorv/";
        s.ActiveID = "X";
        s.SMSStock = 1000;
        s.SegmentUpperLimit = 50;
        s.SignName = "【演示】";
    }

    // The message the normal send refuses `content` with.
    std::string SendRefusal(const std::string& content) {
        RecordingUi sendUi;
        NormalSendInput in;
        in.content = content;
        in.numbers = {"13800138000"};
        ManualClock clock(DateTime{2026, 6, 1, 10, 0, 0});
        NormalSendOutcome out = NormalSend(*ctx, *client, sendUi, in, clock);
        EXPECT_EQ(out.result, NormalSendResult::Refused) << content;
        return out.message;
    }

    int GroupRows() {
        CADORecordset rs(ctx->db);
        int n = -1;
        if (rs.Open("SELECT COUNT(*) FROM 发送记录表") && !rs.IsEOF()) rs.GetFieldValue(0, n);
        return n;
    }

    test::TempDir tmp;
    RecordingUi ui;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<ServiceClient> client;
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
