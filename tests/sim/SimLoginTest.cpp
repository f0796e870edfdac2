// Login and session start pages, the branding page and the pages that need no session.
#include "SimFixture.h"

namespace dovl::sim::test {
namespace {

// Builds the five login parameters in the order they go out on the query. UserID carries the
// account id and Account carries the user name. Password is expected to be an already hashed
// value, not the plain password.
Params LoginParams(const std::string& account, const std::string& user, const std::string& hash) {
    return {{"ProductName", "QORVSMS3"}, {"UserID", account}, {"Account", user}, {"Password", hash}, {"UpdateTag", "1"}};
}

// The raw bytes are checked as well as the decoded text. rfind(..., 0) == 0 is a starts-with test,
// so the XML declaration must be the very first bytes of the reply.
TEST_F(SimTest, LoginGivesSessionFieldsInOrder) {
    auto r = sim.Get("Login.asp", LoginParams("demo001", "admin", PasswordHash("admin123")));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.bytes.rfind("<?xml version=\"1.0\" encoding=\"gb2312\"?>", 0), 0u);
    EXPECT_EQ(r.bytes.find('\n'), std::string::npos) << "the client reads one line only";
    EXPECT_EQ(Field(r.text, "ErrorNum"), "0");
    EXPECT_EQ(Field(r.text, "ActiveID").size(), 32u);
    EXPECT_EQ(Field(r.text, "SignName"), "【演示】");
    EXPECT_EQ(Field(r.text, "UserType"), "正式用户");
    EXPECT_EQ(Field(r.text, "CurRight"), "4");
    EXPECT_EQ(Field(r.text, "RightType"), "1");
    // The client reads forward only: ErrorNum, ActiveID, SignName, UserType, Version, CurRight, RightType.
    size_t last = 0;
    // last starts at 0 and each tag must be found strictly after the previous one. A reordered or
    // missing element fails at that name. Version is only checked for presence and position, never
    // for its value.
    for (const char* name : {"ErrorNum", "ActiveID", "SignName", "UserType", "Version", "CurRight", "RightType"}) {
        size_t at = r.text.find(std::string("<") + name + ">");
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_GT(at, last) << name;
        last = at;
    }
    // The reply is GBK on the wire.
    EXPECT_NE(r.bytes.find(Utf8ToGbk("【演示】")), std::string::npos);
}

// Adds a disabled user, gone01, to demo001 so the last case can log in with a correct password
// that is still refused.
TEST_F(SimTest, LoginRefusals) {
    sim.Control("POST", "/control/account",
                Json::parse(R"({"id":"demo001","users":[{"name":"gone01","password":"gone123","enabled":false}]})"));
    struct Case {
        const char* account;
        const char* user;
        std::string hash;
        const char* code;
    } cases[] = {
        {"demo001", "admin", PasswordHash("wrong1"), "1002"},
        {"demo001", "admin", PasswordHash("admin123").substr(0, 39) + "0", "1002"},
        {"nosuch", "admin", PasswordHash("admin123"), "1002"},
        {"demo001", "nobody", PasswordHash("admin123"), "1002"},
        {"demo001", "gone01", PasswordHash("gone123"), "1002"},
    };
    for (const auto& c : cases) {
        auto r = sim.Get("Login.asp", LoginParams(c.account, c.user, c.hash));
        EXPECT_EQ(Field(r.text, "ErrorNum"), c.code) << c.account << "/" << c.user;
        EXPECT_FALSE(HasElement(r.text, "ActiveID"));
    }
    // ProductName, Password and UpdateTag are left out entirely, and that is expected to give 9004
    // rather than 1002.
    auto missing = sim.Get("Login.asp", {{"UserID", "demo001"}, {"Account", "admin"}});
    EXPECT_EQ(Field(missing.text, "ErrorNum"), "9004");
}

// A second login by the same account and user is refused with 1000 while the first session lives.
// A different user of the same account logs in normally. After Logoff on the first ActiveID, the
// admin login succeeds again.
TEST_F(SimTest, SecondLoginOfALoggedInUserIs1000UntilLogoff) {
    std::string id = LoginAdmin();
    ASSERT_FALSE(id.empty());
    auto again = sim.Get("Login.asp", LoginParams("demo001", "admin", PasswordHash("admin123")));
    EXPECT_EQ(Field(again.text, "ErrorNum"), "1000");
    // Another user of the same account is not affected.
    EXPECT_FALSE(sim.Login("demo001", "zhang01", "zhang123").empty());
    EXPECT_EQ(Field(sim.Get("Logoff.asp", {{"ActiveID", id}}).text, "ErrorNum"), "0");
    EXPECT_FALSE(LoginAdmin().empty());
}

// Creates an account whose password has non-ASCII characters. This only logs in if the simulator
// hashes the same GBK bytes that PasswordHash hashes.
TEST_F(SimTest, PasswordHashIsOfTheGbkBytes) {
    sim.Control("POST", "/control/account",
                Json::parse(R"({"id":"cn0001","users":[{"name":"admin","password":"密码abc12","rightType":1,"curRight":4}]})"));
    EXPECT_FALSE(sim.Login("cn0001", "admin", "密码abc12").empty());
    // The state keeps the hash only.
    std::string state;
    // /control/save is called first so the state file on disk reflects the new account before it
    // is read back.
    ASSERT_EQ(sim.Control("POST", "/control/save")["saved"].get<bool>(), true);
    ASSERT_TRUE(ReadFile(sim.StatePath(), state));
    EXPECT_EQ(state.find("密码abc12"), std::string::npos);
    EXPECT_NE(state.find(PasswordHash("密码abc12")), std::string::npos);
}

// The expected server address is loopback with the simulator's own port and the /qorv prefix that
// GetRaw puts before each page. Both SMSSvr and SMSSvr2 must point back at the simulator.
TEST_F(SimTest, GetParaNamesTheSimulatorAsServer) {
    std::string id = LoginAdmin();
    auto r = sim.Get("GetPara.asp", {{"ActiveID", id}});
    std::string own = "127.0.0.1:" + std::to_string(sim.Port()) + "/qorv";
    EXPECT_EQ(Field(r.text, "ErrorNum"), "0");
    EXPECT_EQ(Field(r.text, "SMSSvr"), own);
    EXPECT_EQ(Field(r.text, "SMSSvr2"), own);
    EXPECT_EQ(Field(r.text, "LongSMSLen"), "69");
    EXPECT_EQ(Field(r.text, "ShortSMSLen"), "40");
    EXPECT_EQ(Field(r.text, "SMSStock"), "100000");
    EXPECT_EQ(Field(r.text, "FetchSendStat"), "1");
    for (const char* f : {"SegmentUpperLimit", "UserTimeOut", "RsGroupid"}) EXPECT_TRUE(HasElement(r.text, f)) << f;
    // An ActiveID that was never issued gives 1001.
    EXPECT_EQ(Field(sim.Get("GetPara.asp", {{"ActiveID", "0123"}}).text, "ErrorNum"), "1001");
}

// The trial01 and white01 accounts must already exist with these passwords. The test adds neither
// of them.
TEST_F(SimTest, AccountTypesAndSessionPages) {
    std::string trial = sim.Login("trial01", "admin", "trial123");
    std::string white = sim.Login("white01", "admin", "white123");
    ASSERT_FALSE(trial.empty());
    ASSERT_FALSE(white.empty());
    // The account's user type is read through the JSON control interface, not through a client
    // page.
    auto trialLogin = sim.Control("GET", "/control/account/trial01");
    EXPECT_EQ(trialLogin["userType"].get<std::string>(), "试用用户");
    auto ct = sim.Get("CheckTemplateClient.asp", {{"ActiveID", white}});
    EXPECT_EQ(Field(ct.text, "ErrorNum"), "0");
    EXPECT_TRUE(HasElement(ct.text, "Template"));
    auto agent = sim.Get("GetAgentSign.asp", {{"ActiveID", LoginAdmin()}});
    EXPECT_EQ(Field(agent.text, "Line1"), "欢迎使用鸥讯通演示服务");
    EXPECT_TRUE(HasElement(agent.text, "Line5"));
}

// The validationCode setting is changed after login, and the same session is reused for all three
// values. ValidationCode.asp is expected to report the current setting as its ErrorNum: 0, 1, then
// 2.
TEST_F(SimTest, ValidationCodeFollowsTheAccountSetting) {
    std::string id = LoginAdmin();
    for (int code : {0, 1, 2}) {
        Json set;
        set["id"] = "demo001";
        set["validationCode"] = code;
        sim.Control("POST", "/control/account", set);
        EXPECT_EQ(Field(sim.Get("ValidationCode.asp", {{"ActiveID", id}}).text, "ErrorNum"), std::to_string(code));
    }
}

// SoftwareInfo.asp is posted with no session. Only the SoftwareName parameter is sent.
TEST_F(SimTest, SoftwareInfoGivesTheFullBrandingRecord) {
    auto r = sim.Post("SoftwareInfo.asp", {{"SoftwareName", "Qorvsoft"}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(Field(r.text, "Ini_Name"), "Qorvsoft");
    // Not above the client's own version 7.0, so no update is started.
    EXPECT_LE(std::atof(Field(r.text, "Software_Ver").c_str()), 7.0);
    size_t last = 0;
    // Same forward-only order check as the login reply: every branding element must appear, each
    // one after the previous.
    for (const char* f : {"Ini_Name", "Login_Intro1", "Login_Intro2", "Login_Intro3", "Help_WebSite", "Help_Email",
                          "Software_Name", "Software_Title", "Software_Ver", "Software_Copyright", "Software_Phone",
                          "Online_BuyGuide", "Online_Purchase", "Online_Example", "Online_FAQ", "Online_ContactUs",
                          "Online_QQ_Page", "TrilSMS", "TrilSMSKG", "RemoveLTPhone", "RemoveDXhone", "RemoveYDPhone",
                          "Urgent_notice"}) {
        size_t at = r.text.find(std::string("<") + f + ">");
        ASSERT_NE(at, std::string::npos) << f;
        EXPECT_GT(at, last) << f;
        last = at;
    }
    // Links point back at the simulator, never beyond loopback.
    EXPECT_EQ(Field(r.text, "Online_FAQ").rfind("http://127.0.0.1:" + std::to_string(sim.Port()) + "/", 0), 0u);
    // An empty POST body, with no SoftwareName, gives 5001.
    EXPECT_EQ(Field(sim.Post("SoftwareInfo.asp", {}).text, "ErrorNum"), "5001");
}

// GetRaw and PostRaw send the given string untouched. Empty strings mean no query and no body.
TEST_F(SimTest, PagesWithoutSession) {
    auto page = sim.GetRaw("ADToolBarPage.asp", "");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.text.find("<html>"), std::string::npos);
    auto probe = sim.PostRaw("UpdateFileList.asp", "");  // the proxy test posts no body at all
    EXPECT_EQ(probe.status, 200);
    EXPECT_EQ(Field(probe.text, "ErrorNum"), "0");
    EXPECT_EQ(sim.GetRaw("NoSuchPage.asp", "").status, 404);
    // Page lookup is case-sensitive, so lower-case login.asp gives 404 although Login.asp exists.
    EXPECT_EQ(sim.GetRaw("login.asp", "").status, 404) << "page names are exact";
}

}  // namespace
}  // namespace dovl::sim::test
