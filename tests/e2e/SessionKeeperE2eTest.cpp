// Keep-alive, balance and the exit sequence against the simulator.
#include "SessionE2eFixture.h"
#include "session/SessionKeeper.h"

namespace dovl::test {
namespace {

Json FaultOf(const char* kind, int times = 1) {
    Json j;
    if (std::string(kind) == "status") j["status"] = 500;
    else j["kind"] = kind;
    j["times"] = times;
    return j;
}

class SessionKeeperE2e : public SessionE2eTest {
protected:
    void SetUp() override {
        SessionE2eTest::SetUp();
        ASSERT_EQ(LoginAdmin(), LoginResult::Online);
        keeper = std::make_unique<SessionKeeper>(*ctx, *client, ui);
        ui.statusTexts.clear();
        ui.loginStates.clear();
        ui.boxes.clear();  // the login's own notices
    }
    std::unique_ptr<SessionKeeper> keeper;
};

TEST_F(SessionKeeperE2e, OneFailureShowsNothingTwoInARowGoOffline) {
    EXPECT_EQ(keeper->KeepAlive(), KeepAliveOutcome::Alive);
    EXPECT_EQ(ui.statusTexts, (std::vector<std::string>{"正在检测与服务器的连接......", "与服务器保持连接成功"}));

    // Each kind of failure counts alike; one alone changes the connection text and the log only.
    for (const char* kind : {"status", "malformed", "noErrorNum", "drop"}) {
        SCOPED_TRACE(kind);
        ui.statusTexts.clear();
        Fault("HeartBeat.asp", FaultOf(kind));
        EXPECT_EQ(keeper->KeepAlive(), KeepAliveOutcome::Failed);
        EXPECT_EQ(keeper->KeepAliveFailures(), 1);
        EXPECT_EQ(ui.statusTexts, (std::vector<std::string>{"正在检测与服务器的连接......"}));
        EXPECT_TRUE(ctx->session.Online);
        // A success in between starts the count again.
        EXPECT_EQ(keeper->KeepAlive(), KeepAliveOutcome::Alive);
        EXPECT_EQ(keeper->KeepAliveFailures(), 0);
    }
    EXPECT_TRUE(ui.loginStates.empty());
    EXPECT_TRUE(ui.balloons.empty());
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(Occurrences(Log(), "心跳失败"), 4);

    Fault("HeartBeat.asp", FaultOf("status", 2));
    EXPECT_EQ(keeper->KeepAlive(), KeepAliveOutcome::Failed);
    EXPECT_EQ(keeper->KeepAlive(), KeepAliveOutcome::WentOffline);
    EXPECT_FALSE(ctx->session.Online);
    EXPECT_EQ(ui.statusTexts.back(), "尚未连接到短信服务器");
    EXPECT_EQ(ui.loginStates, (std::vector<std::pair<std::string, bool>>{{"远程登录失败", false}}));
    EXPECT_EQ(ui.balloons, (std::vector<std::string>{"鸥讯通|与短信服务器连接失败，请重新登录!"}));

    // Offline: no page, only the text.
    long long mark = Mark();
    EXPECT_EQ(keeper->KeepAlive(), KeepAliveOutcome::NotOnline);
    EXPECT_TRUE(PagesSince(mark).empty());
    EXPECT_EQ(ui.statusTexts.back(), "尚未连接到短信服务器");
    EXPECT_EQ(ui.balloons.size(), 1u);
}

TEST_F(SessionKeeperE2e, TimeOutCountsAsFailure) {
    ServiceClient quick(tmp.Dir(), 300, 300);
    SessionKeeper k(*ctx, quick, ui);
    Json delay;
    delay["delayMs"] = 1200;
    delay["times"] = 2;
    Fault("HeartBeat.asp", delay);
    EXPECT_EQ(k.KeepAlive(), KeepAliveOutcome::Failed);
    EXPECT_EQ(k.KeepAlive(), KeepAliveOutcome::WentOffline);
}

// A tick of timer 1 that arrives while another exchange waits is skipped, not counted.
TEST_F(SessionKeeperE2e, KeepAliveDuringAnotherExchangeIsSkipped) {
    std::vector<KeepAliveOutcome> nested;
    client->SetWhileWaiting([&] {
        if (nested.size() < 2) nested.push_back(keeper->KeepAlive());
    });
    Json delay;
    delay["delayMs"] = 400;
    delay["times"] = 1;
    Fault("GetSMSStock.asp", delay);
    keeper->RefreshBalance(true, 0);
    client->SetWhileWaiting(nullptr);
    EXPECT_EQ(nested, (std::vector<KeepAliveOutcome>{KeepAliveOutcome::Skipped, KeepAliveOutcome::Skipped}));
    EXPECT_EQ(keeper->KeepAliveFailures(), 0);
    EXPECT_TRUE(ctx->session.Online);
    EXPECT_EQ(Occurrences(Log(), "心跳失败"), 0);
}

// After going offline, a new login starts the count afresh: two failures take the session
// offline again (carrying the old count over, the third failure would not).
TEST_F(SessionKeeperE2e, NewLoginStartsTheCountAgain) {
    Fault("HeartBeat.asp", FaultOf("status", 2));
    keeper->KeepAlive();
    ASSERT_EQ(keeper->KeepAlive(), KeepAliveOutcome::WentOffline);
    Json cfg;
    cfg["rejectConcurrentLogin"] = false;
    Config(cfg);
    ASSERT_EQ(LoginAdmin(), LoginResult::Online);
    Fault("HeartBeat.asp", FaultOf("status", 2));
    EXPECT_EQ(keeper->KeepAlive(), KeepAliveOutcome::Failed);
    EXPECT_EQ(keeper->KeepAlive(), KeepAliveOutcome::WentOffline);
    EXPECT_EQ(ui.balloons.size(), 2u);
}

TEST_F(SessionKeeperE2e, BalanceFetchSubtractAndFailures) {
    Json bal;
    bal["account"] = "demo001";
    bal["user"] = "admin";
    bal["balance"] = 777;
    sim.Control("POST", "/control/balance", bal);
    EXPECT_EQ(keeper->RefreshBalance(true, 0).text, "剩余短信 777 条; " + ctx->session.UserType);
    EXPECT_EQ(keeper->RefreshBalance(true, 7).text, "剩余短信 770 条; " + ctx->session.UserType);
    EXPECT_EQ(ctx->session.SMSStock, 770);

    // A transport failure keeps the balance and shows nothing.
    Fault("GetSMSStock.asp", FaultOf("status"));
    EXPECT_EQ(keeper->RefreshBalance(true, 0).text, "剩余短信 770 条; " + ctx->session.UserType);
    EXPECT_TRUE(ui.boxes.empty());

    // A service error shows its box and keeps the balance.
    sim.Get("Logoff.asp", {{"ActiveID", ctx->session.ActiveID}});
    EXPECT_EQ(keeper->RefreshBalance(true, 0).text, "剩余短信 770 条; " + ctx->session.UserType);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.rfind("服务器操作失败，原因[", 0), 0u) << ui.boxes[0].text;

    ctx->session.Online = false;
    long long mark = Mark();
    EXPECT_EQ(keeper->RefreshBalance(true, 5).text, "");
    EXPECT_TRUE(PagesSince(mark).empty());
}

TEST_F(SessionKeeperE2e, CloseLogsOffAndWritesTheLogLine) {
    ctx->ini.AutoSaveDB = 1;
    int backups = 0;
    keeper->rotatingBackupOnExit = [&] { ++backups; };
    long long mark = Mark();
    EXPECT_EQ(keeper->CloseSession(), CloseOutcome::Close);
    EXPECT_EQ(PagesSince(mark), (std::vector<std::string>{"Logoff.asp"}));
    EXPECT_EQ(Occurrences(Log(), "demo001 admin 正常退出"), 1);
    EXPECT_EQ(backups, 1);
    EXPECT_FALSE(ctx->session.Online);
    // The service ended the session.
    auto r = sim.Get("HeartBeat.asp", {{"ActiveID", ctx->session.ActiveID}});
    EXPECT_NE(dovl::sim::test::Field(r.text, "ErrorNum"), "0");

    // Closing again (now offline) calls no page and writes no further line.
    mark = Mark();
    EXPECT_EQ(keeper->CloseSession(), CloseOutcome::Close);
    EXPECT_TRUE(PagesSince(mark).empty());
    EXPECT_EQ(Occurrences(Log(), "正常退出"), 1);
    EXPECT_EQ(backups, 1);
}

TEST_F(SessionKeeperE2e, WhiteListCloseAndTheAbnormalNumberQuestion) {
    // A white-list account with the abnormal-number check configured.
    Json acc;
    acc["id"] = "white01";
    acc["rsGroupId"] = 7;
    sim.Control("POST", "/control/account", acc);
    ASSERT_EQ(Login("white01", "admin", "white123"), LoginResult::Online);
    ASSERT_EQ(ctx->session.RsGroupid, 7);
    bool pending = true;
    keeper->abnormalCheckPending = [&] { return pending; };

    ui.answer = false;
    long long mark = Mark();
    EXPECT_EQ(keeper->CloseSession(), CloseOutcome::Cancelled);
    std::vector<Json> calls = EntriesSince(mark);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["page"].get<std::string>(), "TmContentKG.asp");
    EXPECT_NE(calls[0]["rawText"].get<std::string>().find("Endbled=0"), std::string::npos);
    EXPECT_EQ(ui.questions, (std::vector<std::string>{"正在检查是否有异常短信记录，你确定现在关闭软件吗？！"}));
    EXPECT_TRUE(ctx->session.Online);
    EXPECT_EQ(Occurrences(Log(), "正常退出"), 0);

    // The check came back empty since: no question.
    pending = false;
    mark = Mark();
    EXPECT_EQ(keeper->CloseSession(), CloseOutcome::Close);
    EXPECT_EQ(PagesSince(mark), (std::vector<std::string>{"TmContentKG.asp", "Logoff.asp"}));
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(Occurrences(Log(), "white01 admin 正常退出"), 1);
}

TEST_F(SessionKeeperE2e, OkInTheQuestionCloses) {
    ctx->session.RsGroupid = 3;
    keeper->abnormalCheckPending = [] { return true; };
    ui.answer = true;
    long long mark = Mark();
    EXPECT_EQ(keeper->CloseSession(), CloseOutcome::Close);
    EXPECT_EQ(ui.questions.size(), 1u);
    // Not a white-list account: no switch-off page.
    EXPECT_EQ(PagesSince(mark), (std::vector<std::string>{"Logoff.asp"}));
}

}  // namespace
}  // namespace dovl::test
