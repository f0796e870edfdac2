// The balance pane and the offline paths of the keep-alive and the exit sequence (no service
// is needed for these; the exchanges are tested against the simulator).
#include <filesystem>

#include "SessionStoreFixture.h"
#include "session/SessionKeeper.h"

namespace dovl::test {
namespace {

struct StatusRecorder : HintRecorder {
    std::vector<std::string> texts;
    void SetStatusText(const std::string& t) override { texts.push_back(t); }
};

class SessionKeeperTest : public SessionStoreTest {
protected:
    StatusRecorder status;
};

TEST_F(SessionKeeperTest, BalancePaneTextsAndWidths) {
    SessionKeeper keeper(*ctx, *client, status);
    SessionInfo& s = ctx->session;
    s.Online = true;
    s.UserType = "正式用户";
    s.SMSStock = 3;
    // No lower bound: 3 - 5 shows -2; the short text takes the narrow pane.
    BalancePane p = keeper.RefreshBalance(false, 5);
    EXPECT_EQ(s.SMSStock, -2);
    EXPECT_EQ(p.text, "剩余短信 -2 条; 正式用户");
    EXPECT_EQ(p.width, 160);

    s.UserTimeOut = "2027-12-31";
    s.UserType = "试用用户";
    p = keeper.RefreshBalance(false, 0);
    EXPECT_EQ(p.text, "剩余短信 -2 条; 有效期至 2027-12-31; 试用用户");
    EXPECT_EQ(p.width, 320);

    // Offline: the pane is emptied and nothing is subtracted.
    s.Online = false;
    p = keeper.RefreshBalance(true, 5);
    EXPECT_EQ(p.text, "");
    EXPECT_EQ(s.SMSStock, -2);
}

TEST_F(SessionKeeperTest, OfflineKeepAliveAndCloseTouchNothing) {
    SessionKeeper keeper(*ctx, *client, status);
    ctx->session.Online = false;
    ctx->ini.AutoSaveDB = 1;
    int backups = 0, asked = 0;
    keeper.rotatingBackupOnExit = [&] { ++backups; };
    keeper.abnormalCheckPending = [&] { return ++asked > 0; };
    const std::string logBefore = ReadSysLogFile(tmp.Dir());  // the start's own notes, if any
    EXPECT_EQ(keeper.KeepAlive(), KeepAliveOutcome::NotOnline);
    EXPECT_EQ(status.texts, (std::vector<std::string>{"尚未连接到短信服务器"}));
    EXPECT_EQ(keeper.CloseSession(), CloseOutcome::Close);
    EXPECT_EQ(backups + asked, 0);
    // No exchange was tried and no log line written.
    EXPECT_EQ(ReadSysLogFile(tmp.Dir()), logBefore);
}

}  // namespace
}  // namespace dovl::test
