// Two-way conversations against dovl-sim: a reply fetched from the service waits unread in its
// conversation, opening the conversation reads it, and an answer goes out through "SendSMS.asp"
// and is stored as "[发送信息]"; the same through dovl-cli talk.
#include <gtest/gtest.h>

#include <fstream>

#include "CliRun.h"
#include "SessionE2eFixture.h"
#include "conversation/Conversation.h"
#include "conversation/TalkGroups.h"
#include "session/ReplyFetcher.h"

namespace dovl::test {
namespace {

class TalkE2e : public SessionE2eTest {
protected:
    // Each test starts logged in as the administrator with the box list emptied, so a test's box
    // checks see only its own messages.
    void SetUp() override {
        SessionE2eTest::SetUp();
        ASSERT_EQ(LoginAdmin(), LoginResult::Online);
        ui.boxes.clear();
    }
    // Counts unread per number from the local store. A failed query fails the test through EXPECT
    // but still returns whatever was filled.
    std::vector<UnreadCount> Unread() {
        std::vector<UnreadCount> u;
        EXPECT_TRUE(TalkGroups(*ctx, ui).Unread(u));
        return u;
    }
    // Returns the simulator's request log entries after mark, keeping only SendSMS.asp calls in
    // logged order.
    std::vector<Json> Sends(long long mark) {
        std::vector<Json> out;
        for (const Json& e : EntriesSince(mark))
            if (e["page"].get<std::string>() == "SendSMS.asp") out.push_back(e);
        return out;
    }
};

TEST_F(TalkE2e, ReplyWaitsUnreadOpeningReadsItAndTheAnswerIsStored) {
    QueueReply("demo001", "13900139000", "请问几点开会？");
    QueueReply("demo001", "13900139000", "在哪里？");
    // Both queued replies arrive in one fetch and count as two unread under the one number.
    ReplyFetcher(*ctx, *client, ui).FetchReplies();
    auto unread = Unread();
    ASSERT_EQ(unread.size(), 1u);
    EXPECT_EQ(unread[0].number, "13900139000");
    EXPECT_EQ(unread[0].unread, 2);

    // A fixed clock lets the stored time and the display line be compared exactly. The stored time
    // keeps leading zeros (09:05:07) while the display line drops them (9:5:7).
    ManualClock clock({2026, 12, 13, 9, 5, 7});
    Conversation talk(*ctx, *client, ui, &clock);
    ASSERT_TRUE(talk.Open("13900139000"));
    EXPECT_TRUE(Unread().empty());
    ASSERT_EQ(talk.History().size(), 2u);
    // History is newest first. The later reply 在哪里？ is at index 0, and after the send the stored
    // answer becomes the front.
    EXPECT_EQ(talk.History()[0].text, "在哪里？");
    EXPECT_EQ(talk.History()[0].type, "[接收信息]");

    const long long mark = Mark();
    TalkSendResult r = talk.Send("  九点，三楼会议室  ");
    ASSERT_TRUE(r.sent) << (ui.boxes.empty() ? "" : ui.boxes.back().text);
    EXPECT_TRUE(ui.boxes.empty());
    auto sends = Sends(mark);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(Param(sends[0], "Phone"), "13900139000");
    EXPECT_EQ(Param(sends[0], "Content"), "【演示】九点，三楼会议室");  // trimmed and signed (signature first by default)
    EXPECT_EQ(Param(sends[0], "SMSType"), "1");
    EXPECT_EQ(One("SELECT 互动内容 || '|' || 消息类型 || '|' || 是否已读 || '|' || 回复时间 FROM 短信互动表 WHERE ID = ?", {r.stored.id}),
              "【演示】九点，三楼会议室|[发送信息]|1|2026-12-13 09:05:07");
    EXPECT_EQ(r.line, "2026-12-13 9:5:7 [发送信息]\n【演示】九点，三楼会议室\n\n");
    EXPECT_EQ(talk.History().front().id, r.stored.id);
    EXPECT_TRUE(Unread().empty());
}

TEST_F(TalkE2e, RefusedSendStoresNothingAndShowsTheRequestsMessage) {
    // One malformed answer makes the send fail: nothing is stored, the history stays empty, and
    // the single box starts with the fixed failure text.
    Fault("SendSMS.asp", Json{{"kind", "malformed"}, {"times", 1}});
    Conversation talk(*ctx, *client, ui);
    ASSERT_TRUE(talk.Open("13900139000"));
    TalkSendResult r = talk.Send("你好");
    EXPECT_FALSE(r.sent);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.rfind("任务提醒提交审核失败，原因", 0), 0u) << ui.boxes[0].text;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 短信互动表"), 0);
    EXPECT_TRUE(talk.History().empty());
}

TEST_F(TalkE2e, CliListsUnreadCountsAndAnswers) {
    if (!CliBuilt()) GTEST_SKIP() << "dovl-cli is not built";
    // Concurrent logins are allowed because the CLI logs in while the fixture's session is still
    // online.
    Config(Json{{"rejectConcurrentLogin", false}});
    QueueReply("demo001", "13900139000", "收到");
    QueueReply("demo001", "13700137000", "好的");
    QueueReply("demo001", "13700137000", "谢谢");
    ReplyFetcher(*ctx, *client, ui).FetchReplies();

    CliRun list = RunCli(tmp.Dir(), "talk --account demo001 list");
    ASSERT_EQ(list.code, 0) << list.output;
    // Each list line starts with the number and its unread count, tab separated. The summary gives
    // the count of numbers and the total unread: 2 + 1 = 3.
    EXPECT_TRUE(list.Has("13700137000\t2\t")) << list.output;
    EXPECT_TRUE(list.Has("13900139000\t1\t")) << list.output;
    EXPECT_TRUE(list.Has("互动号码:2 未读信息:3")) << list.output;

    std::ofstream(tmp.File("pw.txt")) << "admin123\n";
    const long long mark = Mark();
    // Answering opens the conversation, so 13700137000's two unread drop to 0 and the total falls
    // to 1.
    CliRun answer = RunCli(tmp.Dir(), "talk --account demo001 --user admin --password-file '" + tmp.File("pw.txt") +
                                          "' 13700137000 '明天见'");
    ASSERT_EQ(answer.code, 0) << answer.output;
    EXPECT_TRUE(answer.Has("[发送信息]\n【演示】明天见")) << answer.output;
    auto sends = Sends(mark);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(Param(sends[0], "Content"), "【演示】明天见");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 短信互动表 WHERE 手机号码 = '13700137000' AND 消息类型 = '[发送信息]'"), 1);

    list = RunCli(tmp.Dir(), "talk --account demo001 list");
    EXPECT_TRUE(list.Has("13700137000\t0\t")) << list.output;
    EXPECT_TRUE(list.Has("互动号码:2 未读信息:1")) << list.output;

    CliRun refused = RunCli(tmp.Dir(), "talk --account demo001 --user admin --password-file '" + tmp.File("pw.txt") +
                                           "' 13700137000 \"It's me\"");
    // A single quote in the content exits with code 1 and the refusal text. A talk command with
    // nothing after the account exits with code 2.
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.Has("发送内容不能包含[']符号!")) << refused.output;
    EXPECT_EQ(RunCli(tmp.Dir(), "talk --account demo001").code, 2);
}

}  // namespace
}  // namespace dovl::test
