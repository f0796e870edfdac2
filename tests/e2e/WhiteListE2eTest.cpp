// A white-list account against dovl-sim: the login fetches the authorised numbers and the
// request switch, a send to a number not on the list comes back through the abnormal-number
// check into 失败号码表, the switch is kept by the service, and the authorised numbers download.
#include <gtest/gtest.h>

#include "SessionE2eFixture.h"
#include "platform/DateTime.h"
#include "records/FailedNumbers.h"
#include "records/WhiteListAuth.h"
#include "send/NormalSend.h"

namespace dovl::test {
namespace {

class WhiteListE2e : public SessionE2eTest {
protected:
    std::string Q(const std::string& sql) { return QueryText(ctx->db, sql, {}); }
};

TEST_F(WhiteListE2e, LoginFetchesTheAuthorisedNumbersAndTheSwitch) {
    ASSERT_EQ(Login("white01", "admin", "white123"), LoginResult::Online);
    ASSERT_EQ(Requests("TmContent.asp").size(), 1u);
    EXPECT_TRUE(ctx->authorisation.loaded);
    EXPECT_EQ(ctx->authorisation.IcountPs, 3);
    EXPECT_FALSE(ctx->authorisation.WContent.empty());
    EXPECT_FALSE(ctx->session.AskAuthorisation);  // the demo account starts with the switch off
    // The update is announced and the connection text comes back after it.
    const auto& st = ui.statusTexts;
    const auto at = std::find(st.begin(), st.end(), "正在更新白名单号码，请稍后...");
    ASSERT_NE(at, st.end());
    ASSERT_NE(at + 1, st.end());
    EXPECT_EQ(*(at + 1), "与服务器保持连接成功");

    // The contacts on the list become 已授权; the others keep their status.
    ExecOrFail(ctx->db, "INSERT INTO 用户表 (组别, 手机号码, 状态) VALUES (1, '13800138000', '新号码')", {});
    ExecOrFail(ctx->db, "INSERT INTO 用户表 (组别, 手机号码, 状态) VALUES (1, '13600136000', '新号码')", {});
    const AuthorisedSyncResult r = SyncAuthorisedNumbers(*ctx, *client, ui);
    EXPECT_EQ(r.numbers, 3u);
    EXPECT_EQ(Q("SELECT 状态 FROM 用户表 WHERE 手机号码 = '13800138000'"), "已授权");
    EXPECT_EQ(Q("SELECT 状态 FROM 用户表 WHERE 手机号码 = '13600136000'"), "新号码");

    // The switch turned on is what the next fetch reports; an ordinary login clears it.
    SetAuthorisationRequestMode(*ctx, *client, true);
    EXPECT_EQ(Param(Requests("TmContentKG.asp").back(), "Endbled"), "1");
    ctx->session.AskAuthorisation = false;
    SyncAuthorisedNumbers(*ctx, *client, ui);
    EXPECT_TRUE(ctx->session.AskAuthorisation);
}

TEST_F(WhiteListE2e, AnUnlistedNumberComesBackAsFailedOnce) {
    ASSERT_EQ(Login("white01", "admin", "white123"), LoginResult::Online);
    ASSERT_GT(ctx->session.RsGroupid, 0);
    NormalSendInput in;
    in.content = "月底盘点通知";
    in.numbers = {"13800138000", "13900139000", "13700137088", "13600136000"};
    in.authorisationMode = ctx->session.AskAuthorisation;
    in.authorisationText = ctx->authorisation.WContent;
    in.authorisedCount = ctx->authorisation.IcountPs;
    const NormalSendOutcome out = NormalSend(*ctx, *client, ui, in, SystemClock());
    ASSERT_EQ(out.result, NormalSendResult::Sent);
    // Four numbers against three authorised: the warning was asked (and answered OK).
    EXPECT_EQ(ui.questions, (std::vector<std::string>{
                                "本次发送的号码数量已经能够超过了已授权号码的数量，未授权的号码将无法接收到信息，确定是否还要发送 "}));

    AbnormalCheckState state;
    state.OnSendCompleted(out.totalParts);
    SystemClock clock;
    const AbnormalCheckResult r = CheckAbnormalNumbers(*ctx, *client, ui, state, clock);
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(Q("SELECT group_concat(手机号码 || '=' || 数量 || '/' || 状态) FROM 失败号码表"), "13600136000=1/非白名单号码");
    // The service reports a failure once: the next check comes back empty.
    const AbnormalCheckResult again = CheckAbnormalNumbers(*ctx, *client, ui, state, clock);
    EXPECT_EQ(again.count, 0);
    EXPECT_EQ(state.emptyPasses, 1);
    EXPECT_EQ(Q("SELECT count(*) FROM 失败号码表"), "1");
}

TEST_F(WhiteListE2e, TheReportPageKnowsTheAccountBySessionOrByName) {
    ASSERT_EQ(Login("white01", "admin", "white123"), LoginResult::Online);
    using dovl::sim::test::Field;
    // By account and user name, as the page was first asked.
    auto r = sim.Get("WhitelistTX.asp", {{"UserID", "white01"}, {"Account", "admin"}});
    EXPECT_EQ(Field(r.text, "SMSBuyW"), "0");
    // A session id that is not the account's, or a name beside it that does not match, is refused.
    r = sim.Get("WhitelistTX.asp", {{"UserID", "white01"}, {"Account", "admin"}, {"ActiveID", "0000"}});
    EXPECT_EQ(Field(r.text, "ErrorNum"), "1001");
    r = sim.Get("WhitelistTX.asp", {{"UserID", "demo001"}, {"Account", "admin"}, {"ActiveID", ctx->session.ActiveID}});
    EXPECT_EQ(Field(r.text, "ErrorNum"), "1001");
    r = sim.Get("WhitelistTX.asp", {{"UserID", "nobody"}, {"Account", "admin"}});
    EXPECT_EQ(Field(r.text, "ErrorNum"), "1001");
}

TEST_F(WhiteListE2e, DownloadWritesTheNumbersOneALine) {
    ASSERT_EQ(Login("white01", "admin", "white123"), LoginResult::Online);
    const std::string path = tmp.File("已授权.xls");
    ASSERT_TRUE(DownloadAuthorisedNumbers(*ctx, *client, ui, [&] { return path; }));
    std::string text;
    ASSERT_TRUE(ReadFile(path, text));
    EXPECT_EQ(text, "13700137088\n13800138000\n13900139000\n\n\n");
    EXPECT_EQ(ui.boxes.back().text, "下载已授权号码资料到[" + path + "]完成！");

    // A service that does not answer writes nothing and says so.
    const std::string other = tmp.File("none.xls");
    Fault("TmContentX.asp", Json{{"kind", "drop"}, {"times", 1}});
    EXPECT_FALSE(DownloadAuthorisedNumbers(*ctx, *client, ui, [&] { return other; }));
    EXPECT_FALSE(ReadFile(other, text));
    EXPECT_EQ(ui.boxes.back().text.rfind("下载已授权号码失败，原因[", 0), 0u);
}

}  // namespace
}  // namespace dovl::test
