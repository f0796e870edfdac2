// The login against the service stand-in: online, offline with local data, refusals, the first
// login's database, remembered passwords.
#include <filesystem>
#include <fstream>

#include "ClientFixture.h"
#include "platform/Hash.h"
#include "store/CADORecordset.h"

using namespace dovl;
using namespace dovl::test;
using dovl::sim::Json;

namespace {

// The open database has the template's tables and an account row.
bool HasTemplateTablesAndAccountRow(CADODatabase& db) {
    CADORecordset rs(db);
    return rs.Open("SELECT COUNT(*) FROM 发送记录表") && rs.Open("SELECT * FROM 帐号表") && !rs.IsEOF();
}

}  // namespace

TEST_F(ClientTest, OnlineFirstLoginCreatesAccountDatabase) {
    ASSERT_EQ(LoginAdmin(), LoginResult::Online);
    const SessionInfo& s = ctx->session;
    EXPECT_TRUE(s.Online);
    EXPECT_FALSE(s.ActiveID.empty());
    EXPECT_EQ(s.SMSStock, 100000);
    EXPECT_EQ(s.RightType, 1);
    EXPECT_EQ(s.SMSSvr, "127.0.0.1:" + std::to_string(sim.Port()) + "/qorv/");
    EXPECT_EQ(s.DbFileName, "demo001.mdb");
    EXPECT_EQ(s.PasswordHash, Sha1HexUpper("admin123"));
    EXPECT_TRUE(std::filesystem::exists(tmp.File("demo001.mdb")));
    EXPECT_EQ(ctx->db.FilePath(), tmp.File("demo001.mdb"));
    // The account row, the last-login keys, the state texts; the failed-number table exists.
    CADORecordset rs(ctx->db);
    ASSERT_TRUE(rs.Open("SELECT * FROM 帐号表"));
    ASSERT_EQ(rs.GetRecordCount(), 1);
    EXPECT_EQ(rs.GetFieldText("密码"), Sha1HexUpper("admin123"));
    EXPECT_TRUE(rs.Open("SELECT * FROM 失败号码表"));
    EXPECT_EQ(ctx->SetupIni().GetString("section", "LastAccunt"), "demo001");
    EXPECT_EQ(ctx->SetupIni().GetString("section", "LastUser"), "admin");
    ASSERT_FALSE(ui.loginStates.empty());
    EXPECT_EQ(ui.loginStates.back(), std::make_pair(std::string("在线登录成功"), true));
    EXPECT_EQ(ui.statusTexts.back(), "与服务器保持连接成功");
    // The admin-name warning for a non-trial account.
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"管理员admin的用户名称存在安全风险，请在用户管理模块中立即修改成其他名称！"});
    // The password went out hashed; the clear text never crossed the wire.
    EXPECT_EQ(Requests("Login.asp").size(), 1u);
    Json j = sim.Control("GET", "/control/journal");
    for (const Json& e : j["entries"]) EXPECT_EQ(e["rawText"].get<std::string>().find("admin123"), std::string::npos);
}

TEST_F(ClientTest, InputRefusalsBeforeAnyRequest) {
    struct Case { const char* account; const char* user; const char* password; const char* message; } cases[] = {
        {"", "admin", "admin123", "登录帐号不能为空!"},
        {"demo001", "  ", "admin123", "登录用户名不能为空,默认为[admin]!"},
        {"demo001", "admin", "12345", "登录密码不能少于6位!"},
        {"../x", "admin", "admin123", "登录帐号不能包含路径字符!"},
        // The program's own database files, in any case.
        {"QorvDB", "admin", "admin123", kReservedAccountText},
        {"offlinedb", "admin", "admin123", kReservedAccountText},
    };
    for (const auto& c : cases) {
        ui.boxes.clear();
        EXPECT_EQ(Login(c.account, c.user, c.password), LoginResult::Refused) << c.message;
        EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{c.message});
    }
    EXPECT_EQ(Requests("Login.asp").size(), 0u);
}

TEST_F(ClientTest, RefusedFirstLoginLeavesNoDatabase) {
    EXPECT_EQ(Login("demo001", "admin", "wrong-password"), LoginResult::NotLoggedIn);
    EXPECT_FALSE(std::filesystem::exists(tmp.File("demo001.mdb")));
    EXPECT_FALSE(ctx->session.Online);
    // The service answered (1002): a refusal, not a network failure.
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"登录失败,请核实账号密码是否正确!"});
    EXPECT_EQ(ui.statusTexts.back(), "登录失败,请核实账号密码是否正确!");
}

// The service granted a session but the account database cannot be made (no template): the
// login stops, the session is logged off at the service and nothing runs as online.
TEST_F(ClientTest, FirstLoginWithoutDatabaseEndsTheSession) {
    ASSERT_TRUE(std::filesystem::remove(tmp.File(kTemplateDbName)));
    EXPECT_EQ(LoginAdmin(), LoginResult::NotLoggedIn);
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"帐号第一次登录时创建数据库失败!"});
    EXPECT_FALSE(ctx->session.Online);
    EXPECT_TRUE(ctx->session.ActiveID.empty());
    EXPECT_EQ(Requests("Logoff.asp").size(), 1u);
    EXPECT_EQ(ctx->db.FilePath(), tmp.File(kOfflineDbName));
    EXPECT_FALSE(std::filesystem::exists(tmp.File("demo001.mdb")));
    // Logged off: with the template back, the same user logs in at once (no code 1000).
    ASSERT_TRUE(ctx->EnsureDatabases());
    EXPECT_EQ(LoginAdmin(), LoginResult::Online);
}

// An account database that opens but lacks the account tables (an empty file, or one that only
// gained the failed-number table) is kept aside and made anew from the template.
TEST_F(ClientTest, SchemaLessAccountDatabaseIsMovedAsideAndRecreated) {
    for (bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "zero bytes" : "only 失败号码表");
        ASSERT_TRUE(ctx->OpenAppDatabase(kOfflineDbName, ui));
        for (const auto& e : std::filesystem::directory_iterator(tmp.Dir()))
            if (e.path().filename().string().rfind("demo001.mdb", 0) == 0) std::filesystem::remove(e.path());
        if (empty) {
            std::ofstream(tmp.File("demo001.mdb")).flush();
        } else {
            CADODatabase db;
            ASSERT_TRUE(db.Create(CADODatabase::CompactDestination(tmp.File("demo001.mdb"), ctx->DbPassword())));
            ASSERT_TRUE(EnsureFailedNumberTable(db));
        }
        sim.Control("POST", "/control/config", Json::parse(R"({"rejectConcurrentLogin":false})"));
        ui = RecordingUi{};
        ASSERT_EQ(LoginAdmin(), LoginResult::Online);
        std::string aside;
        for (const auto& e : std::filesystem::directory_iterator(tmp.Dir()))
            if (e.path().filename().string().rfind("demo001.mdb.broken-", 0) == 0) aside = e.path().filename().string();
        ASSERT_FALSE(aside.empty());
        ASSERT_EQ(ui.boxes.size(), 2u);  // the notice, then the admin-name warning
        EXPECT_EQ(ui.boxes[0].text, "帐号数据库 " + tmp.File("demo001.mdb") + " 缺少数据表，已改名为 " + aside + " 保存，将从模板重新创建。");
        EXPECT_TRUE(HasTemplateTablesAndAccountRow(ctx->db));
        EXPECT_EQ(ctx->session.Account, "demo001");
    }
}

// A file that does not open as a database is left alone; the message says where it is.
TEST_F(ClientTest, UnopenableAccountDatabaseNamesItsFile) {
    { std::ofstream(tmp.File("demo001.mdb")) << std::string(4096, 'x'); }
    EXPECT_EQ(LoginAdmin(), LoginResult::NotLoggedIn);
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"打开数据库失败！\n" + tmp.File("demo001.mdb")});
    EXPECT_EQ(std::filesystem::file_size(tmp.File("demo001.mdb")), 4096u);
    EXPECT_FALSE(ctx->session.Online);
    EXPECT_EQ(Requests("Logoff.asp").size(), 1u);
}

TEST_F(ClientTest, NoNetworkFirstLoginLeavesNoDatabase) {
    sim.Stop();
    EXPECT_EQ(LoginAdmin(), LoginResult::NotLoggedIn);
    EXPECT_FALSE(std::filesystem::exists(tmp.File("demo001.mdb")));
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"网络连接失败,帐号第一次登录时需要连通互联网!"});
}

TEST_F(ClientTest, RefusedLoginWithLocalDataContinuesOffline) {
    ASSERT_EQ(LoginAdmin(), LoginResult::Online);
    // The simulator still holds the first session: a second login of the same user is 1000.
    ui = RecordingUi{};
    EXPECT_EQ(LoginAdmin(), LoginResult::OfflineLocal);
    EXPECT_FALSE(ctx->session.Online);
    EXPECT_EQ(ctx->session.SMSStock, 0);
    EXPECT_EQ(ui.loginStates.back(), std::make_pair(std::string("远程登录失败"), false));
    EXPECT_EQ(ui.statusTexts.back(), "该帐号处于登录状态,请确保没有他人在使用,或等5分钟后再重新登录!");
    EXPECT_EQ(ctx->db.FilePath(), tmp.File("demo001.mdb"));
    // A wrong password against existing local data: code 1002's text.
    ui = RecordingUi{};
    EXPECT_EQ(Login("demo001", "admin", "wrong-password"), LoginResult::OfflineLocal);
    EXPECT_EQ(ui.statusTexts.back(), "登录被拒绝,请与管理员或本公司客服联系!");
}

TEST_F(ClientTest, RememberedHashIsSentUnchanged) {
    ASSERT_EQ(Login("demo001", "admin", "admin123", true), LoginResult::Online);
    LoginFlow flow(*ctx, *client, ui);
    std::string hash;
    ASSERT_TRUE(flow.RememberedPassword("demo001", hash));
    EXPECT_EQ(hash, Sha1HexUpper("admin123"));
    sim.Control("POST", "/control/config", Json::parse(R"({"rejectConcurrentLogin":false})"));
    EXPECT_EQ(Login("demo001", "admin", hash, true), LoginResult::Online);
    // Without the box the same 40 characters are hashed again and refused.
    EXPECT_EQ(Login("demo001", "admin", hash, false), LoginResult::OfflineLocal);
    // Not remembered: nothing to put back.
    EXPECT_EQ(Login("demo001", "admin", "admin123", false), LoginResult::Online);
    EXPECT_FALSE(flow.RememberedPassword("demo001", hash));
}

TEST_F(ClientTest, MissingFailedNumberTableIsCreatedBeforeAnyRequest) {
    ASSERT_EQ(LoginAdmin(), LoginResult::Online);
    ASSERT_TRUE(ctx->db.Execute("DROP TABLE 失败号码表"));
    ctx->OpenAppDatabase(kOfflineDbName, ui);
    sim.Stop();  // no service at all
    LoginFlow flow(*ctx, *client, ui);
    flow.CheckLocalDatabase("demo001");
    CADODatabase db;
    ASSERT_TRUE(db.Open(ctx->ConnectionString("demo001.mdb")));
    CADORecordset rs(db);
    EXPECT_TRUE(rs.Open("SELECT * FROM 失败号码表"));
}

TEST_F(ClientTest, SoftwareInfoRefreshesBranding) {
    FetchSoftwareInfo(*ctx, *client, ui);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(ctx->SetupIni().GetString("section", "SoftwareName"), "Qorvsoft");
    EXPECT_EQ(ctx->SetupIni().GetString("section", "AppExeName"), "鸥讯通.exe");
    EXPECT_FALSE(ctx->Branding().Ini_Name.empty());
    sim.Stop();
    FetchSoftwareInfo(*ctx, *client, ui);
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"无法连接到短信服务器，请检查您的网络是否稳定，并确保防火墙设置正常！"});
}
