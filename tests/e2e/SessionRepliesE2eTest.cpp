// Incoming replies fetched from the simulator.
#include <sqlcipher/sqlite3.h>

#include <filesystem>

#include "SessionE2eFixture.h"
#include "session/ReplyFetcher.h"
#include "session/ReplySpool.h"

namespace dovl::test {
namespace {

class SessionRepliesE2e : public SessionE2eTest {
protected:
    // Logs in as admin and counts each sound the fetcher plays. It turns sound on for incoming
    // replies and clears the hints and boxes left by login, so tests see only the fetch.
    void SetUp() override {
        SessionE2eTest::SetUp();
        ASSERT_EQ(LoginAdmin(), LoginResult::Online);
        fetcher = std::make_unique<ReplyFetcher>(*ctx, *client, ui);
        fetcher->playSound = [this] { ++sounds; };
        ctx->ini.SoundOnIncoming = 1;
        ui.hints.clear();
        ui.boxes.clear();  // the login's own notices
    }
    // Counts only FetchSMS.asp entries after mark and ignores other pages.
    int FetchCalls(long long mark) {
        int n = 0;
        for (const std::string& p : PagesSince(mark)) n += p == "FetchSMS.asp";
        return n;
    }
    std::unique_ptr<ReplyFetcher> fetcher;
    int sounds = 0;
};

TEST_F(SessionRepliesE2e, OnlyRightsTwoAndFourFetch) {
    QueueReply("demo001", "13900139000", "hello");
    // The queued reply is taken by the first fetching right, 2, so the later fetch with right 4
    // finds nothing and the stored total stays 1.
    for (int right : {0, 1, 3, 5, 2, 4}) {
        ctx->session.CurRight = right;
        long long mark = Mark();
        fetcher->FetchReplies();
        EXPECT_EQ(FetchCalls(mark), (right == 2 || right == 4) ? 1 : 0) << "CurRight " << right;
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 回复记录表"), 1);
    // Offline nothing is fetched either.
    ctx->session.Online = false;
    long long mark = Mark();
    fetcher->FetchReplies();
    EXPECT_EQ(FetchCalls(mark), 0);
}

// With nothing queued the service answers ErrorNum 3001. This is neither fetched nor failed: there
// is no log line, sound, box, hint, stored reply or directory 888 entry.
TEST_F(SessionRepliesE2e, NothingWaitingIsSilent) {
    long long mark = Mark();
    ReplyFetchResult r = fetcher->FetchReplies();
    std::vector<Json> calls = EntriesSince(mark);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(dovl::sim::test::Field(calls[0]["reply"].get<std::string>(), "ErrorNum"), "3001");
    EXPECT_FALSE(r.fetched);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(Log().find(kReplyFetchFailedText), std::string::npos);
    EXPECT_EQ(sounds, 0);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(ui.hints.empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 回复记录表"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 目录表 WHERE 目录编号 = 888"), 0);
}

TEST_F(SessionRepliesE2e, RepliesAreStoredOnceWithAuthorisationsAndNewSenders) {
    // The first reply's sender is a known contact with 状态 新号码; its padded " y \r\n" reply still
    // turns the status into 已授权.
    Exec("INSERT INTO 用户表 (组别, 姓名, 手机号码, 状态) VALUES (1, '王五', '13900139000', '新号码')");
    QueueReply("demo001", "13900139000", " y \r\n");
    QueueReply("demo001", "13700137088", "是");
    QueueReply("demo001", "13600136000", "Y");  // upper case: only white-list accounts
    ReplyFetchResult r = fetcher->FetchReplies();
    ASSERT_TRUE(r.committed);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(One("SELECT 状态 FROM 用户表 WHERE 手机号码 = '13900139000'"), "已授权");
    // An unknown sender is added to group 888 with a NULL 状态, and its reply text "是" is kept as
    // 备注.
    EXPECT_EQ(One("SELECT 组别 || '|' || (状态 IS NULL) || '|' || 备注 FROM 用户表 WHERE 手机号码 = '13700137088'"), "888|1|是");
    EXPECT_EQ(One("SELECT 组别 || '|' || (状态 IS NULL) FROM 用户表 WHERE 手机号码 = '13600136000'"), "888|1");
    EXPECT_EQ(One("SELECT 回复时间 FROM 回复记录表 WHERE 回复号码 = '13700137088'"), "2026-12-13 09:15:30");
    // The popup counts the three replies and names the last one queued, 13600136000, with its
    // text.
    ASSERT_TRUE(r.popup);
    EXPECT_EQ(r.popup->title, "岚拓提醒:收到回复短信3条");
    EXPECT_EQ(r.popup->from, "第一条消息：FROM 13600136000!");
    EXPECT_EQ(r.popup->excerpt, "Y");
    EXPECT_EQ(ui.hints, (std::vector<int>{kHintAddressBook, kHintConversation}));

    // The service handed them out once: the next tick finds nothing and stores nothing again.
    r = fetcher->FetchReplies();
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 回复记录表"), 3);
    // All three interactions stay unread after the empty second fetch.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 短信互动表 WHERE 是否已读 = FALSE"), 3);
}

// A broken exchange stores nothing, and since the service may have handed replies out in it,
// it is logged with the page and the reason and shown in the message pane.
TEST_F(SessionRepliesE2e, BrokenRepliesAreReportedAndTheNextTickWorks) {
    // Each kind is paired with the expected start of the failure text. "error" injects no fault:
    // it swaps in an unknown ActiveID, so the service itself answers 1001.
    struct Case {
        const char* kind;
        const char* reason;
    } cases[] = {
        {"malformed", "服务器返回的数据无法解析"}, {"drop", "传输失败("}, {"noErrorNum", "服务器返回的数据缺少 ErrorNum"},
        {"status", "服务器应答 HTTP 503"}, {"error", "服务器返回错误 1001: 当前用户没有登录"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        QueueReply("demo001", "13900139001", c.kind);
        Json f;
        if (std::string(c.kind) == "status") f["status"] = 503;
        else if (std::string(c.kind) != "error") f["kind"] = c.kind;
        f["times"] = 1;
        // The real ActiveID is restored right after the fetch, so the follow-up fetch runs on a
        // valid session.
        std::string activeId = ctx->session.ActiveID;
        if (std::string(c.kind) == "error") ctx->session.ActiveID = "no-such-session";
        else Fault("FetchSMS.asp", f);
        ui.statusTexts.clear();
        ReplyFetchResult r = fetcher->FetchReplies();
        ctx->session.ActiveID = activeId;
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.failure.rfind(c.reason, 0), 0u) << r.failure;
        EXPECT_EQ(r.count, 0);
        EXPECT_FALSE(r.popup);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM 回复记录表"), 0);
        EXPECT_TRUE(ui.boxes.empty());
        ASSERT_EQ(ui.statusTexts.size(), 1u);
        // The failure is shown once in the status text, after kReplyFetchFailedText, and the log
        // has the same text preceded by the page name.
        EXPECT_EQ(ui.statusTexts[0], std::string(kReplyFetchFailedText) + ": " + r.failure);
        EXPECT_NE(Log().find(std::string("FetchSMS.asp ") + kReplyFetchFailedText + ": " + r.failure), std::string::npos);
        // Anything queued since, or not handed out, arrives on the next tick.
        EXPECT_FALSE(fetcher->FetchReplies().failed);
        // Empties the stored replies so that the next case's zero count starts clean.
        Exec("DELETE FROM 回复记录表");
    }
    QueueReply("demo001", "13900139002", "ok");
    EXPECT_EQ(fetcher->FetchReplies().count, 1);
}

// The database is locked by another program when the replies arrive: they are kept and stored
// on the next tick, never lost, never stored twice.
TEST_F(SessionRepliesE2e, RepliesSurviveALockedDatabase) {
    // A 200 ms busy timeout makes the blocked write give up quickly instead of stalling the test.
    sqlite3_busy_timeout(ctx->db.GetActiveConnection(), 200);
    CADODatabase other;
    ASSERT_TRUE(other.Open(ctx->ConnectionString(ctx->session.DbFileName)));
    // A second connection on the same file holds an open transaction, which this test relies on to
    // keep the fetcher from committing.
    ASSERT_TRUE(other.BeginTrans());
    QueueReply("demo001", "13900139003", "锁住时到达");
    ReplyFetchResult r = fetcher->FetchReplies();
    EXPECT_TRUE(r.fetched);
    EXPECT_FALSE(r.committed);
    EXPECT_FALSE(r.popup);
    // The spool for FetchSMS holds the reply that was fetched but not committed.
    ReplySpool spool = ReplySpool::For(*ctx, "FetchSMS");
    EXPECT_TRUE(std::filesystem::exists(spool.Path()));
    // Still locked: the kept reply stays kept and the service is not asked for more.
    long long mark = Mark();
    EXPECT_FALSE(fetcher->FetchReplies().committed);
    EXPECT_EQ(FetchCalls(mark), 0);
    ASSERT_TRUE(other.RollbackTrans());

    QueueReply("demo001", "13900139004", "之后到达");
    // After the rollback, the spooled reply (lastPhone 13900139003) is committed and the spool
    // file is removed. The reply queued since is fetched on the next tick, then nothing remains.
    r = fetcher->FetchReplies();
    EXPECT_TRUE(r.committed);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.lastPhone, "13900139003");
    EXPECT_FALSE(std::filesystem::exists(spool.Path()));
    EXPECT_EQ(fetcher->FetchReplies().count, 1);
    EXPECT_EQ(fetcher->FetchReplies().count, 0);
    // Ordered by ID, the reply kept in the spool comes before the one that arrived later.
    EXPECT_EQ(One("SELECT GROUP_CONCAT(回复内容, ',') FROM (SELECT 回复内容 FROM 回复记录表 ORDER BY ID)"), "锁住时到达,之后到达");
}

}  // namespace
}  // namespace dovl::test
