// User management and the own password change against dovl-sim: the service's account state
// follows every action, and names and passwords cross the wire only encoded and hashed.
#include <filesystem>
#include <fstream>

#include "CliRun.h"
#include "ClientFixture.h"
#include "admin/SubAccounts.h"
#include "app/IniSettings.h"
#include "platform/Hash.h"
#include "store/CADORecordset.h"

namespace dovl::test {
namespace {

using SubAccountsE2eTest = OnlineClientTest;

// A user's balance and signature as the simulator holds them; balance -1 when the user is gone.
struct SimUserView {
    long long balance = -1;
    std::string signNameId, passwordHash;
};
// Reads the whole demo001 account from the simulator's control endpoint and scans its users by
// exact name, so the first match wins. With no match the defaults come back, and a deleted user
// looks the same as one that was never added.
SimUserView SimUser(sim::test::SimProcess& sim, const std::string& name) {
    const sim::Json acc = sim.Control("GET", "/control/account/demo001");
    for (const sim::Json& u : sim::Items(acc["users"]))
        if (sim::AsString(u["name"]) == name)
            return {sim::AsInt(u["balance"]), sim::AsString(u["signNameId"]), sim::AsString(u["passwordHash"])};
    return {};
}

TEST_F(SubAccountsE2eTest, AddAllotTakeBackResetAndDelete) {
    sim.Control("POST", "/control/config", {{"rejectConcurrentLogin", false}});  // the sub-user logs in twice
    SubAccounts users(*ctx, *client, ui);
    // Open has to succeed before Details, Rows and Signs hold anything. The checks below read them
    // again after each action, so they depend on each action refreshing them.
    ASSERT_TRUE(users.Open());
    EXPECT_EQ(users.Details().account, "用户帐号：demo001");
    EXPECT_EQ(users.Details().total, "可授权用户数：10");
    // Adding below takes a place (9 to 8) and deleting gives it back (8 to 9).
    EXPECT_EQ(users.Details().unused, "未授权用户数：9");
    EXPECT_EQ(users.Details().contact, "联系人：王经理");
    ASSERT_EQ(users.Rows().size(), 2u);  // the administrator's own item is not listed twice
    EXPECT_EQ(users.Rows()[0].name, "admin");
    EXPECT_EQ(users.Rows()[1].name, "zhang01");
    EXPECT_EQ(users.Rows()[1].balance, 500);
    EXPECT_EQ(users.Rows()[1].signText, "【演示】");
    ASSERT_EQ(users.Signs().size(), 2u);

    // A name with "&" stays one parameter value.
    ASSERT_TRUE(users.Add({"wang&01", 1, "wang123", "wang123"}));
    EXPECT_EQ(users.Details().unused, "未授权用户数：8");
    EXPECT_EQ(users.Rows().back().signText, "【演示销售部】");
    SimUserView added = SimUser(sim, "wang&01");
    EXPECT_EQ(added.balance, 0);
    // Sign index 1 in the Add input arrives at the service as signNameId 2, and ChangeSign with
    // index 0 below gives "1". The wire value is the list index plus one.
    EXPECT_EQ(added.signNameId, "2");
    EXPECT_EQ(added.passwordHash, Sha1HexUpper("wang123"));
    // The service keeps only the upper-case SHA-1 hex of the password, and the raw AddAccount.asp
    // request must not contain the plain password anywhere.
    EXPECT_EQ(Requests("AddAccount.asp")[0]["rawText"].get<std::string>().find("wang123"), std::string::npos);
    EXPECT_FALSE(sim.Login("demo001", "wang&01", "wang123").empty());  // the sub-user logs in

    // 100 go to the user, 40 come back; more than the user holds is refused by the service.
    ASSERT_TRUE(users.Allot("wang&01", "100", true));
    EXPECT_EQ(SimUser(sim, "admin").balance, 99900);
    EXPECT_EQ(SimUser(sim, "wang&01").balance, 100);
    // The session's stock and the administrator's own row follow the service balance right after
    // the allot, with no new login: 100000 - 100 = 99900.
    EXPECT_EQ(ctx->session.SMSStock, 99900);
    EXPECT_EQ(users.Rows()[0].balance, 99900);
    // False takes back. The request carries a negative Count, so 40 move from the user to the
    // administrator: 99900 + 40 = 99940 and 100 - 40 = 60.
    ASSERT_TRUE(users.Allot("wang&01", "40", false));
    EXPECT_EQ(Param(Requests("AssignSMSs.asp").back(), "Count"), "-40");
    EXPECT_EQ(SimUser(sim, "admin").balance, 99940);
    EXPECT_EQ(SimUser(sim, "wang&01").balance, 60);
    ui.boxes.clear();
    // 61 is more than the user's 60. The service's reason is shown inside the client's failure
    // text, and no balance moves.
    EXPECT_FALSE(users.Allot("wang&01", "61", false));
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"服务器操作失败，原因[没有足够的短信数量可供分配]!"});
    EXPECT_EQ(SimUser(sim, "wang&01").balance, 60);

    // The signature chosen in the list.
    const int row = static_cast<int>(users.Rows().size()) - 1;
    ASSERT_TRUE(users.ChangeSign(row, 0));
    EXPECT_EQ(SimUser(sim, "wang&01").signNameId, "1");
    EXPECT_EQ(users.Rows()[static_cast<size_t>(row)].signText, "【演示】");

    // A reset password works for the user's login.
    const std::string reset = users.ResetPassword(row);
    ASSERT_EQ(reset.size(), 6u);
    EXPECT_EQ(ui.BoxTexts().back(), "初始化密码成功,初始密码为[" + reset + "]!");
    EXPECT_FALSE(sim.Login("demo001", "wang&01", reset).empty());

    // Deleting gives the place and what the user held back.
    ui.boxes.clear();
    // The delete question is asked first and answered so that the delete goes ahead. The user's 60
    // return to the administrator: 99940 + 60 = 100000.
    ASSERT_TRUE(users.Delete(row));
    EXPECT_EQ(ui.questions.back(), "您确认要删除此该用户？");
    EXPECT_EQ(SimUser(sim, "wang&01").balance, -1);
    EXPECT_EQ(SimUser(sim, "admin").balance, 100000);
    EXPECT_EQ(ctx->session.SMSStock, 100000);
    EXPECT_EQ(users.Details().unused, "未授权用户数：9");
    EXPECT_EQ(users.Rows().size(), 2u);
}

TEST_F(SubAccountsE2eTest, NoPlaceLeftRefusesBeforeTheDialog) {
    // With totalAccounts set to 1, UnusedPlaces is 0 and CanAdd refuses with its box.
    sim.Control("POST", "/control/account", {{"id", "demo001"}, {"totalAccounts", 1}});
    SubAccounts users(*ctx, *client, ui);
    ASSERT_TRUE(users.Open());
    EXPECT_EQ(users.UnusedPlaces(), 0);
    EXPECT_FALSE(users.CanAdd());
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"授权给您的子用户数量已用完!"});
}

TEST_F(SubAccountsE2eTest, OwnPasswordChangeThenLoginWithTheNewOne) {
    // The login named the account row, so the local copy of the hash follows.
    bool changed = false;
    // The arguments are the old password, the new one and its confirmation. Close together with
    // changed set to true means the service accepted the change.
    EXPECT_EQ(ChangeOwnPassword(*ctx, *client, ui, "admin123", "admin456", "admin456", &changed), DialogOutcome::Close);
    EXPECT_TRUE(changed);
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"修改密码成功!"});
    CADORecordset rs(ctx->db);
    ASSERT_TRUE(rs.Open("SELECT 密码 FROM 帐号表 WHERE 帐号 = ? AND 用户 = ?", {std::string("demo001"), std::string("admin")}));
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.GetFieldText("密码"), Sha1HexUpper("admin456"));
    rs.Close();
    EXPECT_EQ(ctx->session.PasswordHash, Sha1HexUpper("admin456"));

    sim.Control("POST", "/control/config", {{"rejectConcurrentLogin", false}});
    // Logging in with the old password is tried only to see it refused; an empty result means the
    // login failed.
    EXPECT_TRUE(sim.Login("demo001", "admin", "admin123").empty());
    EXPECT_EQ(Login("demo001", "admin", "admin456"), LoginResult::Online);
}

TEST_F(SubAccountsE2eTest, RenameAdministratorKeepsTheSessionAndTheRow) {
    ui.boxes.clear();
    // Admin differs from admin only in letter case. It is refused locally with kRenameAdmin, no
    // ModifyAccountName.asp request goes out, and the dialog stays open.
    EXPECT_EQ(RenameAdminUser(*ctx, *client, ui, "admin", "Admin"), DialogOutcome::StayOpen);
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{kRenameAdmin});
    EXPECT_TRUE(Requests("ModifyAccountName.asp").empty());

    ui.boxes.clear();
    std::string now;
    // On success the new name reaches the out parameter and the local 帐号表 row as well as the
    // session.
    EXPECT_EQ(RenameAdminUser(*ctx, *client, ui, "admin", "boss01", &now), DialogOutcome::Close);
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"修改帐户名成功!"});
    EXPECT_EQ(now, "boss01");
    EXPECT_EQ(ctx->session.UserName, "boss01");
    CADORecordset rs(ctx->db);
    ASSERT_TRUE(rs.Open("SELECT 用户 FROM 帐号表 WHERE 帐号 = ?", {std::string("demo001")}));
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.GetFieldText("用户"), "boss01");
    rs.Close();
    // The login view will offer the new name.
    EXPECT_EQ(ctx->SetupIni().GetString(kIniSection, "LastUser"), "boss01");
    // The session goes on under the new name.
    SubAccounts users(*ctx, *client, ui);
    ASSERT_TRUE(users.Open());
    EXPECT_EQ(users.Rows()[0].name, "boss01");
    EXPECT_EQ(users.Rows().size(), 2u);

    // A refused rename closes with its message and changes nothing.
    ui.boxes.clear();
    // A refusal by the service still returns Close, unlike the local refusal above, which returns
    // StayOpen.
    EXPECT_EQ(RenameAdminUser(*ctx, *client, ui, "boss01", "zhang01"), DialogOutcome::Close);  // taken
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"修改帐户名失败!"});
    EXPECT_EQ(ctx->session.UserName, "boss01");
}

TEST_F(SubAccountsE2eTest, SubUserIsRefusedByTheService) {
    sim.Control("POST", "/control/config", {{"rejectConcurrentLogin", false}});
    ASSERT_EQ(Login("demo001", "zhang01", "zhang123"), LoginResult::Online);
    // The user has RightType 0. Open still asks the service, and the service's refusal text is
    // what the box shows.
    EXPECT_EQ(ctx->session.RightType, 0);
    SubAccounts users(*ctx, *client, ui);
    ui.boxes.clear();
    EXPECT_FALSE(users.Open());
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"服务器操作失败，原因[当前用户不是管理员]!"});
}

TEST_F(SubAccountsE2eTest, CliAddAllotListDelete) {
    if (!CliBuilt()) GTEST_SKIP() << "dovl-cli is not built";
    const std::string pw = tmp.File("pw"), newPw = tmp.File("newpw");
    std::ofstream(pw) << "admin123\n";
    std::ofstream(newPw) << "li12345\n";
    sim.Control("POST", "/control/config", {{"rejectConcurrentLogin", false}});
    const std::string login = "--account demo001 --user admin --password-file '" + pw + "'";
    // --sign takes the signature text, which maps to signNameId 2, the same as index 1 in the
    // dialog.
    CliRun add = RunCli(tmp.Dir(), "users add li0001 --new-password-file '" + newPw + "' --sign 【演示销售部】 " + login);
    EXPECT_EQ(add.code, 0) << add.output;
    EXPECT_EQ(SimUser(sim, "li0001").signNameId, "2");
    CliRun allot = RunCli(tmp.Dir(), "users allot li0001 100 " + login);
    EXPECT_EQ(allot.code, 0) << allot.output;
    // A negative count on the command line takes back: 100 - 30 = 70.
    CliRun back = RunCli(tmp.Dir(), "users allot li0001 -30 " + login);
    EXPECT_EQ(back.code, 0) << back.output;
    EXPECT_EQ(SimUser(sim, "li0001").balance, 70);
    // A count of zero exits with code 1 and kBadAllotCount.
    CliRun zero = RunCli(tmp.Dir(), "users allot li0001 0 " + login);
    EXPECT_EQ(zero.code, 1);
    EXPECT_TRUE(zero.Has(kBadAllotCount)) << zero.output;
    CliRun list = RunCli(tmp.Dir(), "users list " + login);
    EXPECT_EQ(list.code, 0) << list.output;
    // Each listed user is one tab-separated line: name, role, balance and signature text.
    EXPECT_TRUE(list.Has("li0001\t普通用户\t70\t【演示销售部】")) << list.output;
    // --yes answers the delete question. The user's 70 return, putting the administrator back at
    // 100000 (100000 - 100 + 30 + 70).
    CliRun del = RunCli(tmp.Dir(), "--yes users delete li0001 " + login);
    EXPECT_EQ(del.code, 0) << del.output;
    EXPECT_EQ(SimUser(sim, "li0001").balance, -1);
    EXPECT_EQ(SimUser(sim, "admin").balance, 100000);
}

}  // namespace
}  // namespace dovl::test
