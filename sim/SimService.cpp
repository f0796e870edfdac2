/*
 * Keeps the simulated state (accounts, users, sessions, jobs, pending batches, timing tasks,
 * branding and config) in one SimState guarded by m_mutex. Each page is answered by a handler from
 * m_pages. HandlePage decodes the form text, locks, marks the state dirty, checks the session
 * where the table requires it and calls the handler with a PageContext. A send is first approved
 * as a job, then submitted with numbers. Submission charges and bills the user, then either
 * delivers at once (reports and automatic replies) or queues a PendingBatch for RunDueLocked. Save
 * writes the state as JSON, and HandleControl lets tests steer it.
 */
#include "SimService.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

#include "ReplyXml.h"
#include "ServiceRules.h"
#include "platform/DateTime.h"
#include "platform/Hash.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

namespace dovl::sim {

namespace {

// A limit counted in UTF-16 units. CheckContent applies it to a template without its placeholders;
// Submit applies it again to each expanded personalised message.
constexpr int kContentLimit = 300;

// Only the body is set; status and content type keep PageReply's defaults, which every XML reply
// here relies on.
PageReply Xml(const ReplyXml& r) {
    PageReply p;
    p.body = r.Text();
    return p;
}

// Empty items are skipped, so "A;;B;" gives ["A", "B"], and an empty text gives no numbers (which
// Submit refuses with 9004). The loop runs while pos <= size so the last item, after the final
// ";", is still taken.
std::vector<std::string> SplitNumbers(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t semi = text.find(';', pos);
        if (semi == std::string::npos) semi = text.size();
        if (semi > pos) out.push_back(text.substr(pos, semi - pos));
        pos = semi + 1;
    }
    return out;
}

// Splits a Custom text "{a}{b}..." into its values; false when anything stands outside braces.
bool SplitBraceGroups(const std::string& text, std::vector<std::string>& groups) {
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] != '{') return false;
        size_t close = text.find('}', pos + 1);
        if (close == std::string::npos) return false;
        groups.push_back(text.substr(pos + 1, close - pos - 1));
        pos = close + 1;
    }
    return true;
}

// Number of "{...}" placeholders of a template, and its text with them removed.
int CountPlaceholders(const std::string& tpl, std::string* outside = nullptr) {
    int n = 0;
    size_t pos = 0;
    while (pos < tpl.size()) {
        size_t open = tpl.find('{', pos);
        size_t close = open == std::string::npos ? std::string::npos : tpl.find('}', open + 1);
        if (close == std::string::npos) {
            if (outside) *outside += tpl.substr(pos);
            break;
        }
        if (outside) *outside += tpl.substr(pos, open - pos);
        ++n;
        pos = close + 1;
    }
    return n;
}

// Replaces the placeholders of a template, in text order, by the given values ("{z}:" becomes
// value + ":", "{zf}" becomes the value, a column placeholder the column's value).
std::string ExpandTemplate(const std::string& tpl, const std::vector<std::string>& groups, size_t first) {
    std::string out;
    size_t pos = 0, k = first;
    while (pos < tpl.size()) {
        size_t open = tpl.find('{', pos);
        size_t close = open == std::string::npos ? std::string::npos : tpl.find('}', open + 1);
        if (close == std::string::npos) {
            out += tpl.substr(pos);
            break;
        }
        out += tpl.substr(pos, open - pos);
        if (k < groups.size()) out += groups[k];
        ++k;
        pos = close + 1;
    }
    return out;
}

// Strips only spaces, tabs, CR and LF at both ends. Other whitespace stays, so AddAccount and
// ModifyAccountName accept a name that carries such characters.
std::string Trim(std::string s) {
    auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && ws(s.back())) s.pop_back();
    size_t i = 0;
    while (i < s.size() && ws(s[i])) ++i;
    return s.substr(i);
}

// Control errors carry a JSON object with an "error" member. HandleControl uses this for malformed
// requests and builds its 404 answers directly.
ControlReply BadRequest(const std::string& why) {
    ControlReply r;
    r.status = 400;
    r.body["error"] = why;
    return r;
}

}  // namespace

SimService::SimService(std::string statePath) : m_statePath(std::move(statePath)) {
    // Each page maps to its handler and to whether HandlePage must authenticate first. Pages
    // marked false either need no session or check it themselves, as WhitelistTx and TimingSms do.
    // "UploadDB.asp" has no handler because HandlePage sends its XML body straight to UploadDb.
    m_pages = {
        {"Login.asp", {&SimService::Login, false}},
        {"GetPara.asp", {&SimService::GetPara, true}},
        {"ValidationCode.asp", {&SimService::ValidationCode, true}},
        {"GetAgentSign.asp", {&SimService::GetAgentSign, true}},
        {"CheckTemplateClient.asp", {&SimService::CheckTemplateClient, true}},
        {"SoftwareInfo.asp", {&SimService::SoftwareInfo, false}},
        {"ADToolBarPage.asp", {&SimService::AdToolBarPage, false}},
        {"UpdateFileList.asp", {&SimService::UpdateFileList, false}},
        {"HeartBeat.asp", {&SimService::HeartBeat, true}},
        {"GetSMSStock.asp", {&SimService::GetSmsStock, true}},
        {"Logoff.asp", {&SimService::Logoff, true}},
        {"TmContentKG.asp", {&SimService::TmContentKg, true}},
        {"TmContent.asp", {&SimService::TmContent, true}},
        {"TmContentX.asp", {&SimService::TmContentX, true}},
        {"WhitelistTX.asp", {&SimService::WhitelistTx, false}},  // also by UserID and Account
        {"WhiteFile.asp", {&SimService::WhiteFile, true}},
        {"FetchSMS.asp", {&SimService::FetchSms, true}},
        {"FetchSendStat.asp", {&SimService::FetchSendStat, true}},
        {"MessSMSQuery.asp", {&SimService::MessSmsQuery, true}},
        {"CustomSMSQuery.asp", {&SimService::CustomSmsQuery, true}},
        {"SendMessSMS.asp", {&SimService::SendMessSms, true}},
        {"SendCustomSMS.asp", {&SimService::SendCustomSms, true}},
        {"GetSMSWaitID.asp", {&SimService::GetSmsWaitId, true}},
        {"TimingSMS.asp", {&SimService::TimingSms, false}},  // refuses with its own SerialNumber
        {"SendSMS.asp", {&SimService::SendSms, true}},
        {"CancelSMSTiming.asp", {&SimService::CancelSmsTiming, true}},
        {"CancelSMS.asp", {&SimService::CancelSms, true}},
        {"GetSMSRespond.asp", {&SimService::GetSmsRespond, true}},
        {"SetSMSRespond.asp", {&SimService::SetSmsRespond, true}},
        {"DownloadDB.asp", {&SimService::DownloadDb, true}},
        {"GetSMSBill.asp", {&SimService::GetSmsBill, true}},
        {"QueryPurchaseInfo.asp", {&SimService::QueryPurchaseInfo, true}},
        {"FanPurchaseInfo.asp", {&SimService::FanPurchaseInfo, true}},
        {"GetUserInfo.asp", {&SimService::GetUserInfo, true}},
        {"GetSignNames.asp", {&SimService::GetSignNames, true}},
        {"AddAccount.asp", {&SimService::AddAccount, true}},
        {"DelAccount.asp", {&SimService::DelAccount, true}},
        {"ModifyAccount.asp", {&SimService::ModifyAccount, true}},
        {"AssignSMSs.asp", {&SimService::AssignSmss, true}},
        {"ChangeSignName.asp", {&SimService::ChangeSignName, true}},
        {"ModifyAccountName.asp", {&SimService::ModifyAccountName, true}},
        {"UploadDB.asp", {nullptr, false}},
    };
}

// ---------------------------------------------------------------------------------------------
// State, clock, persistence

bool SimService::Open(std::string* error) {
    // The lock keeps page handling and saving away from a state that is only half loaded.
    std::lock_guard lock(m_mutex);
    struct stat st {};
    // A state file that stat cannot find starts a fresh demo state, marked dirty so the next
    // periodic save creates the file. A file that exists but cannot be read or parsed makes Open
    // fail, leaving the file as it is.
    if (::stat(m_statePath.c_str(), &st) != 0) {
        m_state = SimState{};
        SeedDemo();
        m_dirty = true;
    } else {
        std::string text;
        if (!ReadFile(m_statePath, text)) {
            if (error) *error = "cannot read " + m_statePath;
            return false;
        }
        std::string why;
        auto j = ParseJson(text, &why);
        if (!j || !m_state.FromJson(*j, &why)) {
            if (error) *error = m_statePath + ": " + why;
            return false;
        }
    }
    // Run on both paths, as after every config change in HandleControl, so the clock follows the
    // loaded or seeded configuration.
    ClockChanged();
    return true;
}

void SimService::SetFtpHost(std::string host) {
    // Stored for WhiteFile's FTPIP field. It is set under the lock because page handlers read it
    // while holding the same mutex.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ftpHost = std::move(host);
}

void SimService::SetOwnAddress(std::string hostPort) {
    // Used as "host:port" in GetPara's server fields, in the branding "{server}" replacement and
    // in DownloadDb's URL.
    std::lock_guard lock(m_mutex);
    m_ownAddress = std::move(hostPort);
}

bool SimService::Save() {
    // m_saveMutex keeps two saves, from the background thread and from "/control/save", from
    // writing the file at the same time. m_mutex is held only while taking the snapshot, so pages
    // keep being served during the write.
    std::lock_guard saveLock(m_saveMutex);
    std::string text;
    {
        std::lock_guard lock(m_mutex);
        // Cleared before the snapshot: any change made after it sets the flag again, so that
        // change is saved next time. A failed write sets the flag back so the next SaveIfDirty
        // retries.
        m_dirty = false;
        text = DumpJson(m_state.ToJson());
    }
    bool ok = WriteFileAtomic(m_statePath, text, 0600);
    if (!ok) m_dirty = true;
    return ok;
}

bool SimService::SaveIfDirty() { return m_dirty ? Save() : true; }

// The simulated clock is the wall clock shifted by m_clockOffset. Every date shown, compared or
// billed here comes from it.
long long SimService::NowT() const { return static_cast<long long>(std::time(nullptr)) + m_clockOffset; }

// Times are compared elsewhere as these texts (send times, run times, bill months), so the code
// relies on ToString texts sorting in time order.
std::string SimService::NowText() const { return DateTime::FromTimeT(static_cast<std::time_t>(NowT())).ToString(); }

// Gives 32 upper-case hex characters from 16 random bytes. The fallback cuts a 40-character SHA-1
// hex string to the same length, so ids have one shape either way.
std::string SimService::NewActiveId() {
    unsigned char buf[16];
    if (RAND_bytes(buf, sizeof buf) != 1) {
        // RAND_bytes does not fail on a working system; fall back to a time-seeded hash.
        std::string seed = std::to_string(std::time(nullptr)) + std::to_string(m_state.sessions.size());
        return Sha1HexUpper(seed).substr(0, 32);
    }
    static const char* hex = "0123456789ABCDEF";
    std::string id;
    for (unsigned char b : buf) {
        id += hex[b >> 4];
        id += hex[b & 15];
    }
    return id;
}

void SimService::SeedBranding() {
    // Any "{server}" in these values is replaced with the simulator's own address when
    // SoftwareInfo answers, so the links point back to this process.
    auto& b = m_state.branding;
    b["Ini_Name"] = "Qorvsoft";
    b["Login_Intro1"] = "使用说明：";
    b["Login_Intro2"] = "1、请使用服务商提供的帐号、用户名和密码登录。";
    b["Login_Intro3"] = "2、郑重声明：本系统拒绝发送任何形式的非法短信和号码段垃圾短信。";
    b["Help_WebSite"] = "http://{server}/qorv/ADToolBarPage.asp?topic=web";
    b["Help_Email"] = "mailto:support@localhost";
    b["Software_Name"] = "http://{server}/qorv/ADToolBarPage.asp?topic=whitelist";
    b["Software_Title"] = "鸥讯通";
    b["Software_Ver"] = "7.0";  // equal to the client's CurVersion: no update is started
    b["Software_Copyright"] = "版权所有 鸥讯通演示服务";
    b["Software_Phone"] = "客服热线：400-000-0000";
    b["Online_BuyGuide"] = "http://{server}/qorv/ADToolBarPage.asp?topic=buy";
    b["Online_Purchase"] = "http://{server}/qorv/ADToolBarPage.asp?topic=purchase";
    b["Online_Example"] = "http://{server}/qorv/ADToolBarPage.asp?topic=example";
    b["Online_FAQ"] = "http://{server}/qorv/ADToolBarPage.asp?topic=faq";
    b["Online_ContactUs"] = "http://{server}/qorv/ADToolBarPage.asp?topic=contact";
    b["Online_QQ_Page"] = "http://{server}/qorv/ADToolBarPage.asp?topic=im";
    b["TrilSMS"] = "【鸥讯通】这是一条测试短信，收到请勿回复。";
    b["TrilSMSKG"] = "1";
    b["RemoveLTPhone"] = "130131132145155156185186";
    b["RemoveDXhone"] = "133153180181189";
    b["RemoveYDPhone"] = "134135136137138139147150151152157158159182183184187188";
    b["Urgent_notice"] = "";
}

// Creates three accounts: a normal one with an administrator and a sub-user, a trial one, and a
// white-list one whose delivery depends on its white list. Branding is seeded first.
void SimService::SeedDemo() {
    SeedBranding();
    auto user = [](const char* name, const char* password, int rightType, int curRight, long long balance) {
        SimUser u;
        u.name = name;
        // Passwords are stored as the upper-hex SHA-1 of their GBK bytes; Login compares the
        // client's Password parameter with this text directly.
        u.passwordHash = Sha1HexUpper(Utf8ToGbk(password));
        u.rightType = rightType;
        u.curRight = curRight;
        u.balance = balance;
        return u;
    };
    SimAccount demo;
    demo.id = "demo001";
    demo.signName = "【演示】";
    demo.agentLines = {"欢迎使用鸥讯通演示服务", "本服务为本机模拟", "", "", ""};
    demo.users["admin"] = user("admin", "admin123", 1, 4, 100000);
    demo.users["zhang01"] = user("zhang01", "zhang123", 0, 2, 500);
    // A few recharges in the last months, so the recharge query has something to show.
    auto daysAgo = [this](int days) {
        // Dates are counted back from the simulated clock, with 86400LL keeping the product in 64
        // bits. A clock offset set before a reset therefore moves these recharges too.
        return DateTime::FromTimeT(static_cast<std::time_t>(NowT() - days * 86400LL)).Format("%Y-%m-%d 10:00:00");
    };
    demo.purchases = {{daysAgo(95), 50000, "3500.00", "客服 李明", "银行转帐"},
                      {daysAgo(40), 30000, "2100.00", "客服 李明", "银行转帐"},
                      {daysAgo(8), 20000, "1400.00", "在线充值", "支付宝"}};
    // Points at ID "1" of this account's signature list, which ChangeSignName and AddAccount check
    // IDs against.
    demo.users["zhang01"].signNameId = "1";
    demo.companyName = "演示科技有限公司";
    demo.addr = "北京市海淀区演示路1号";
    demo.contact = "王经理";
    demo.phone = "010-12345678";
    demo.email = "demo@example.com";
    demo.signNames = {{"1", "【演示】"}, {"2", "【演示销售部】"}};
    m_state.accounts[demo.id] = demo;

    SimAccount trial;
    trial.id = "trial01";
    trial.userType = "试用用户";
    trial.signName = "【试用】";
    trial.userTimeOut = "2027-12-31";
    trial.users["admin"] = user("admin", "trial123", 1, 4, 20);
    trial.purchases = {{daysAgo(3), 20, "0.00", "系统", "试用赠送"}};
    m_state.accounts[trial.id] = trial;

    SimAccount white;
    white.id = "white01";
    white.userType = "白名单用户";
    white.signName = "【白名单】";
    white.rsGroupId = 1;
    white.whiteList = {"13800138000", "13900139000", "13700137088"};
    white.whiteListSwitch = 0;
    white.authorisationText = "尊敬的客户，我司将通过本号码向您发送业务通知，同意请回复“是”，不同意请回复“否”。";
    white.users["admin"] = user("admin", "white123", 1, 4, 1000);
    white.purchases = {{daysAgo(20), 1000, "80.00", "客服 王芳", "银行转帐"}};
    m_state.accounts[white.id] = white;
}

// ---------------------------------------------------------------------------------------------
// Page dispatch

bool SimService::HasPage(const std::string& page) const { return m_pages.count(page) != 0; }

// "Login.asp" gives "Login", which every reply uses as its top element; a name without a dot is
// kept whole.
std::string SimService::TopName(const std::string& page) {
    auto dot = page.find('.');
    return page.substr(0, dot);
}

// Builds a reply holding only ErrorNum. Handlers also use it for plain success with code "0".
PageReply SimService::Error(const PageContext& c, const std::string& code) {
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", code);
    return Xml(r);
}

// Returns "" on success, after filling the context's session, account and user pointers; otherwise
// it returns the code to send. A missing ActiveID gives 9004. An unknown or expired session, a
// vanished account, or a missing or disabled user gives 1001. An expired session is erased on the
// spot.
std::string SimService::Authenticate(PageContext& c) {
    const std::string* id = c.params.Find("ActiveID");
    if (!id) return "9004";
    auto it = m_state.sessions.find(*id);
    if (it == m_state.sessions.end()) return "1001";
    SimSession& s = it->second;
    if (NowT() - s.lastSeen > m_state.config.sessionTimeoutSeconds) {
        m_state.sessions.erase(it);
        return "1001";
    }
    auto acc = m_state.accounts.find(s.account);
    if (acc == m_state.accounts.end()) return "1001";
    auto user = acc->second.users.find(s.user);
    if (user == acc->second.users.end() || !user->second.enabled) return "1001";
    // Each authenticated request renews the session, so the timeout counts from the last request,
    // not from login.
    s.lastSeen = NowT();
    c.session = &s;
    c.account = &acc->second;
    c.user = &user->second;
    return "";
}

PageReply SimService::HandlePage(const std::string& page, const std::string& verb, const std::string& raw,
                                 Json& decoded) {
    auto entry = m_pages.find(page);
    // HasPage has normally been checked already; this keeps direct callers from reaching a null
    // handler.
    if (entry == m_pages.end()) return PageReply{404, "not found", "text/plain", Json()};
    // The upload's body is GBK XML, not form text, so it skips form decoding. Its journal
    // parameters stay null.
    if (page == "UploadDB.asp") {
        decoded = Json();
        std::lock_guard lock(m_mutex);
        m_dirty = true;
        return UploadDb(raw);
    }
    PageContext c;
    c.page = page;
    c.verb = verb;
    std::string why;
    // The decoded pairs are handed back for the journal as [[name, value], ...]. When decoding
    // fails, the caller gets null instead.
    bool ok = DecodeFormText(raw, c.params, &why);
    decoded = Json();
    if (ok) {
        decoded = Json::array();
        for (const auto& [n, v] : c.params.pairs) decoded.push_back(Json::array({n, v}));
    }
    std::lock_guard lock(m_mutex);
    // Every page marks the state dirty, reads included, since authentication alone changes the
    // session's lastSeen.
    m_dirty = true;
    if (!ok) {
        // Undecodable input is refused per page: TimingSMS.asp keeps its refusal shape with
        // SerialNumber -1001, and three pages answer with no parameters at all. SoftwareInfo then
        // refuses for the missing name with 5001.
        if (page == "TimingSMS.asp") {
            ReplyXml r(TopName(page));
            r.Field("ErrorNum", "9004").Field("SerialNumber", "-1001");
            return Xml(r);
        }
        if (page == "ADToolBarPage.asp" || page == "UpdateFileList.asp" || page == "SoftwareInfo.asp") {
            c.params.pairs.clear();  // the branding and update-list pages answer even so
        } else {
            return Error(c, "9004");
        }
    }
    if (entry->second.needsSession) {
        std::string code = Authenticate(c);
        if (!code.empty()) return Error(c, code);
    }
    // Handlers run with m_mutex held and may change m_state freely. The context's pointers stay in
    // use only within this call.
    return (this->*entry->second.handler)(c);
}

// ---------------------------------------------------------------------------------------------
// Login and session start

PageReply SimService::Login(PageContext& c) {
    // Login checks the account and user name before the password hash. An unknown account, unknown
    // user, disabled user or wrong hash all give the same 1002.
    const std::string* acc = c.params.Find("UserID");
    const std::string* userName = c.params.Find("Account");
    const std::string* hash = c.params.Find("Password");
    if (!acc || !userName || !hash) return Error(c, "9004");
    auto a = m_state.accounts.find(*acc);
    if (a == m_state.accounts.end()) return Error(c, "1002");
    auto u = a->second.users.find(*userName);
    if (u == a->second.users.end() || !u->second.enabled || u->second.passwordHash != *hash) return Error(c, "1002");

    long long now = NowT();
    // Expired sessions of every account are removed first, so a session that timed out does not
    // count as a concurrent login below.
    for (auto it = m_state.sessions.begin(); it != m_state.sessions.end();) {
        if (now - it->second.lastSeen > m_state.config.sessionTimeoutSeconds) it = m_state.sessions.erase(it);
        else ++it;
    }
    // With rejectConcurrentLogin, a second login of the same user while a live session exists is
    // refused with 1000. Otherwise each login adds another session.
    if (m_state.config.rejectConcurrentLogin) {
        for (const auto& [id, s] : m_state.sessions)
            if (s.account == *acc && s.user == *userName) return Error(c, "1000");
    }
    SimSession s{NewActiveId(), *acc, *userName, now};
    m_state.sessions[s.activeId] = s;
    const SimAccount& account = a->second;
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", "0")
        .Field("ActiveID", s.activeId)
        .Field("SignName", account.signName)
        .Field("UserType", account.userType)
        .Field("Version", account.version)
        .Field("CurRight", u->second.curRight)
        .Field("RightType", u->second.rightType);
    return Xml(r);
}

PageReply SimService::GetPara(PageContext& c) {
    const SimAccount& a = *c.account;
    // SMSSvr points the client back at this process. SMSSvr2 repeats it unless the config names
    // another server.
    std::string own = m_ownAddress + "/qorv";  // the client appends "/"
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", "0")
        .Field("SegmentUpperLimit", a.segmentUpperLimit)
        .Field("LongSMSLen", a.longSmsLen)
        .Field("ShortSMSLen", a.shortSmsLen)
        .Field("FetchSendStat", a.fetchSendStat)
        .Field("SMSSvr", own)
        .Field("SMSSvr2", m_state.config.smsSvr2.empty() ? own : m_state.config.smsSvr2)
        .Field("SMSStock", c.user->balance)
        .Field("UserTimeOut", a.userTimeOut)
        .Field("RsGroupid", a.rsGroupId);
    return Xml(r);
}

PageReply SimService::ValidationCode(PageContext& c) {
    // The account's validation code is returned as the ErrorNum itself, not in a field of its own.
    return Error(c, std::to_string(c.account->validationCode));
}

PageReply SimService::GetAgentSign(PageContext& c) {
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", "0");
    // Always five lines: entries beyond the account's list are sent empty, and extra entries are
    // ignored.
    for (size_t i = 0; i < 5; ++i)
        r.Field("Line" + std::to_string(i + 1), i < c.account->agentLines.size() ? c.account->agentLines[i] : "");
    return Xml(r);
}

PageReply SimService::CheckTemplateClient(PageContext& c) {
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", "0").Field("Template", c.account->templateText);
    return Xml(r);
}

PageReply SimService::SoftwareInfo(PageContext& c) {
    // The name only has to be present and non-empty; its value does not change the answer.
    const std::string* name = c.params.Find("SoftwareName");
    if (!name || name->empty()) return Error(c, "5001");
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", "0");
    // Fields come in BrandingFieldNames order. A name missing from the branding map is sent empty,
    // and every "{server}" in a value is replaced.
    for (const std::string& field : BrandingFieldNames()) {
        std::string v = m_state.branding.count(field) ? m_state.branding.at(field) : "";
        for (size_t p; (p = v.find("{server}")) != std::string::npos;) v.replace(p, 8, m_ownAddress);
        r.Field(field, v);
    }
    return Xml(r);
}

PageReply SimService::AdToolBarPage(PageContext&) {
    PageReply p;
    p.contentType = "text/html; charset=gb2312";
    // The text is UTF-8 here; SimServer converts the body to GBK to match the gb2312 content type
    // declared.
    p.body =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
        "<title>岚拓公告</title></head><body style=\"margin:0;font-size:12px\">"
        "<marquee scrollamount=\"3\">欢迎使用鸥讯通演示服务：本页由本机模拟服务提供。</marquee>"
        "</body></html>";
    return p;
}

PageReply SimService::UpdateFileList(PageContext& c) {
    ReplyXml r(TopName(c.page));
    // The list is always empty, so the client finds no files to update.
    r.Field("ErrorNum", "0").BeginList("rsFile").EndList();
    return Xml(r);
}

// ---------------------------------------------------------------------------------------------
// Keep-alive, balance, log-off

PageReply SimService::HeartBeat(PageContext& c) { return Error(c, "0"); }

PageReply SimService::GetSmsStock(PageContext& c) {
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", "0").Field("Stock", c.user->balance);
    return Xml(r);
}

PageReply SimService::Logoff(PageContext& c) {
    // Only this session ends; other sessions of the same user stay.
    m_state.sessions.erase(c.session->activeId);
    return Error(c, "0");
}

// The enterprise's white-list file information: a white-list account gets its enterprise
// fields, the upload's base name and the FTP host; any other account an empty ECCode.
PageReply SimService::WhiteFile(PageContext& c) {
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", "0");
    // The fields shown are fixed or derived from the account id; JobID comes from whiteJobId when
    // set.
    if (c.account->userType == "白名单用户") {
        r.Field("ECCode", "EC" + c.account->id)
            .Field("ECName", "鸥讯演示企业")
            .Field("PrdOrdNum", "PRD-" + c.account->id)
            .Field("ServiceCode", "SVC1001")
            .Field("ServiceName", "企业短信白名单")
            .Field("JobID", c.account->whiteJobId.empty() ? "WL_" + c.account->id : c.account->whiteJobId)
            .Field("FTPIP", m_ftpHost);
    } else {
        r.Field("ECCode", "");
    }
    return Xml(r);
}

PageReply SimService::TmContentKg(PageContext& c) {
    // The parameter name is matched exactly as "Endbled". TextToInt gives the switch value stored
    // for TmContent's "enabled".
    const std::string* v = c.params.Find("Endbled");
    if (!v) return Error(c, "9004");
    c.account->whiteListSwitch = TextToInt(*v);
    return Error(c, "0");
}

// ---------------------------------------------------------------------------------------------
// White lists

namespace {
// Each number is followed by "*", including the last: {A, B} gives "A*B*" in the set's sorted
// order, and an empty set gives "".
std::string StarList(const std::set<std::string>& numbers) {
    std::string out;
    for (const std::string& n : numbers) out += n + "*";
    return out;
}
}  // namespace

PageReply SimService::TmContent(PageContext& c) {
    const SimAccount& acc = *c.account;
    ReplyXml r(TopName(c.page));
    // IcountPs counts the numbers in the phone field.
    r.Field("ErrorNum", "0")
        .Field("phone", StarList(acc.whiteList))
        .Field("IcountPs", static_cast<long long>(acc.whiteList.size()))
        .Field("enabled", acc.whiteListSwitch)
        .Field("WContent", acc.authorisationText);
    return Xml(r);
}

PageReply SimService::TmContentX(PageContext& c) {
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", "0").Field("phone", StarList(c.account->whiteList));
    return Xml(r);
}

// The numbers refused for lack of authorisation since the last call, reported once. The
// account is the session's when an ActiveID comes (a UserID given beside it must match), else
// the one UserID and Account name.
PageReply SimService::WhitelistTx(PageContext& c) {
    const std::string* id = c.params.Find("UserID");
    const std::string* user = c.params.Find("Account");
    SimAccount* acc = nullptr;
    // With an ActiveID, the session decides the account, and a UserID or Account given beside it
    // must agree or the answer is 1001. Without one, both UserID and Account are required, and the
    // user only has to exist, with no password.
    if (c.params.Find("ActiveID")) {
        if (std::string code = Authenticate(c); !code.empty()) return Error(c, code);
        if ((id && *id != c.account->id) || (user && *user != c.user->name)) return Error(c, "1001");
        acc = c.account;
    } else {
        if (!id || !user) return Error(c, "9004");
        auto it = m_state.accounts.find(*id);
        if (it == m_state.accounts.end() || !it->second.users.count(*user)) return Error(c, "1001");
        acc = &it->second;
    }
    long long total = 0;
    std::string items;
    // Example: failures {A: 2, B: 1} give SMSBuyW 3 and WhitelistT "A*2;B*1;". The map is then
    // cleared, so each failure is reported once.
    for (const auto& [phone, parts] : acc->whiteFailures) {
        total += parts;
        items += phone + "*" + std::to_string(parts) + ";";
    }
    acc->whiteFailures.clear();
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", "0").Field("SMSBuyW", total).Field("WhitelistT", items);
    return Xml(r);
}

// ---------------------------------------------------------------------------------------------
// Incoming replies and delivery reports

PageReply SimService::FetchSms(PageContext& c) {
    auto& q = c.account->replies;
    // An empty queue answers 3001 with no list.
    if (q.empty()) return Error(c, "3001");
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", "0").BeginList("rsSMS");
    // Gives at most replyBatch replies per call, oldest first, each removed once sent. The client
    // calls again for the rest.
    for (int n = 0; n < m_state.config.replyBatch && !q.empty(); ++n) {
        const ReplyItem& m = q.front();
        r.Item("MsgItem", {{"Phone", m.phone}, {"RecDate", m.recDate}, {"RecTime", m.recTime}, {"PostFixNum", m.postFixNum}},
               m.content);
        q.pop_front();
    }
    r.EndList();
    return Xml(r);
}

PageReply SimService::FetchSendStat(PageContext& c) {
    auto& q = c.account->reports;
    // Works like FetchSms, with code 3002 and reportBatch. Each report's JobID carries the part
    // character that Deliver appended.
    if (q.empty()) return Error(c, "3002");
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", "0").BeginList("rsResult");
    for (int n = 0; n < m_state.config.reportBatch && !q.empty(); ++n) {
        const ReportItem& m = q.front();
        r.Item("ResultItem", {{"JobID", m.jobId}, {"Stat", m.stat}}, m.phone);
        q.pop_front();
    }
    r.EndList();
    return Xml(r);
}

// ---------------------------------------------------------------------------------------------
// Approval and submission

std::string SimService::CheckContent(const std::string& content, bool custom, const std::string* date,
                                     const std::string* time, std::string& sendAt) {
    // Checks run in a fixed order: empty content (9004), length (9003), forbidden words (2004),
    // then the send time (9002). The first failure is returned.
    if (content.empty()) return "9004";
    // A personalised template is measured without its placeholders; each expanded message is
    // checked again when the numbers come in.
    std::string measured = content;
    if (custom) {
        measured.clear();
        CountPlaceholders(content, &measured);
    }
    if (Utf16Length(measured) > static_cast<size_t>(kContentLimit)) return "9003";
    // Forbidden words are searched in the whole template, placeholders included, though the length
    // check above leaves them out.
    for (const std::string& w : m_state.config.forbiddenWords)
        if (!w.empty() && content.find(w) != std::string::npos) return "2004";
    sendAt.clear();
    std::string d = date ? Trim(*date) : "", t = time ? Trim(*time) : "";
    // With no date and no time, the send is immediate and sendAt stays empty. A date without a
    // time, an unparseable pair, or a time earlier than the simulated now gives 9002. A time equal
    // to now is accepted.
    if (!d.empty() || !t.empty()) {
        auto when = (d.empty() || t.empty()) ? std::nullopt : ParseDateTime(d + " " + t);
        if (!when || when->ToString() < NowText()) return "9002";
        sendAt = when->ToString();
    }
    return "";
}

PageReply SimService::ContentRefused(const PageContext& c, const std::string& code) {
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", code);
    // SvrTime lets the client show the service's own time, which differs from its own when the
    // clock is offset.
    if (code == "9002") r.Field("SvrTime", NowText());  // the service's clock, for the client's message
    return Xml(r);
}

PageReply SimService::Approve(PageContext& c, bool custom) {
    // SMSType must be "1" or "2". Submit later requires each number to start with "1" or "0"
    // respectively.
    const std::string* content = c.params.Find("Content");
    const std::string* type = c.params.Find("SMSType");
    if (!content || !type || (*type != "1" && *type != "2")) return Error(c, "9004");
    std::string sendAt;
    std::string refused = CheckContent(*content, custom, c.params.Find("SendDate"), c.params.Find("SendTime"), sendAt);
    if (!refused.empty()) return ContentRefused(c, refused);
    // Approval only records the job and hands out its id; nothing is charged until numbers are
    // submitted.
    SimJob job{std::to_string(m_state.nextJobId++), c.account->id, c.user->name, *content, TextToInt(*type), custom, sendAt};
    m_state.jobs[job.id] = job;
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", "0").Field("JobID", job.id);
    return Xml(r);
}

PageReply SimService::MessSmsQuery(PageContext& c) { return Approve(c, false); }
PageReply SimService::CustomSmsQuery(PageContext& c) { return Approve(c, true); }

int SimService::PartLength(const SimAccount& acc, const std::string& phone) const {
    // Numbers starting with "0" are counted against shortSmsLen and all others against longSmsLen;
    // an empty number uses longSmsLen.
    return !phone.empty() && phone[0] == '0' ? acc.shortSmsLen : acc.longSmsLen;
}

PageReply SimService::Submit(PageContext& c, bool custom) {
    const std::string* jobId = c.params.Find("JobID");
    const std::string* phones = c.params.Find("Phones");
    const std::string* customText = c.params.Find("Custom");
    // The job must exist, belong to the session's account, and not be a personalised job sent
    // through the plain page; any of these failing gives 9001.
    if (!jobId || !phones || (custom && !customText)) return Error(c, "9004");
    auto jit = m_state.jobs.find(*jobId);
    // A job approved as personalised goes only to the personalised page; that page also takes a
    // plain approval (the client approves a name-only send on "MessSMSQuery.asp").
    if (jit == m_state.jobs.end() || jit->second.account != c.account->id || (jit->second.custom && !custom))
        return Error(c, "9001");
    // The job is copied because the batch and the reply below use it after more state changes.
    const SimJob job = jit->second;
    std::vector<std::string> numbers = SplitNumbers(*phones);
    if (numbers.empty() || numbers.size() > static_cast<size_t>(m_state.config.maxNumbersPerRequest))
        return Error(c, "9004");

    std::vector<std::string> groups;
    size_t perNumber = 0;
    // Each number takes as many brace groups as the template has placeholders, in order. Example:
    // a template with 2 placeholders and 3 numbers needs exactly 6 groups, or the whole request is
    // refused with 2007.
    if (custom) {
        perNumber = static_cast<size_t>(CountPlaceholders(job.content));
        if (!SplitBraceGroups(*customText, groups) || groups.size() != perNumber * numbers.size())
            return Error(c, "2007");
    }

    std::vector<Recipient> accepted;
    std::vector<std::string> refused;
    Json expanded = Json::array();  // [phone, text] of every accepted personalised message
    long long total = 0;
    const char wantFirst = job.smsType == 2 ? '0' : '1';
    // The number-segment rule: a request may not hold SegmentUpperLimit or more numbers that
    // share their first seven digits; the ones beyond are refused.
    const int segmentLimit = std::max(2, c.account->segmentUpperLimit);
    std::map<std::string, int> segments;
    for (size_t i = 0; i < numbers.size(); ++i) {
        const std::string& n = numbers[i];
        // Each personalised message is expanded from its own slice of the groups and measured
        // separately.
        std::string text = custom ? ExpandTemplate(job.content, groups, i * perNumber) : job.content;
        size_t len = Utf16Length(text);
        // A number is refused when it is invalid, has the wrong first digit for the type, its text
        // is too long, or it breaks the segment rule. The segment count rises only for numbers
        // that pass the earlier tests. Example: with limit 3, the first two numbers sharing a
        // 7-digit prefix pass (counts 1 and 2), and the third reaches 3 and is refused. The limit
        // of at least 2 lets the first number of a prefix always pass.
        if (!IsValidPhoneNumber(n) || n[0] != wantFirst || len > static_cast<size_t>(kContentLimit) ||
            ++segments[n.substr(0, 7)] >= segmentLimit) {
            refused.push_back(n);
            continue;
        }
        // Each accepted number costs at least one part, even when CountParts gives 0.
        int parts = std::max(1, CountParts(len, PartLength(*c.account, n)));
        total += parts;
        accepted.push_back({n, job.id, parts});
        if (custom) expanded.push_back(Json::array({n, text}));
    }
    // The charge is all or nothing: if the accepted numbers cost more than the balance, nothing is
    // charged, sent or queued.
    if (total > c.user->balance) return Error(c, "2002");
    c.user->balance -= total;
    if (total > 0) Bill(*c.account, c.user->name, total, "发送扣费", job.id);
    if (custom)
        for (auto& r : accepted) r.smid = "P" + std::to_string(m_state.nextJobId++);

    ReplyXml r(TopName(c.page));
    // Refused numbers turn the whole answer into 2003, though the accepted ones are still charged
    // and sent.
    r.Field("ErrorNum", refused.empty() ? "0" : "2003").Field("PhonesSend", static_cast<long long>(accepted.size()));
    std::string err;
    for (size_t i = 0; i < refused.size(); ++i) err += (i ? ";" : "") + refused[i];
    r.Field("ErrPhones", err);
    if (custom) {
        r.BeginList("rsJobID");
        for (const auto& a : accepted) r.Item("JobIDItem", {{"Phone", a.phone}, {"JobID", a.smid}});
        r.EndList();
    }
    DeliverOrQueue(*c.account, job, c.user->name, std::move(accepted));
    PageReply reply = Xml(r);
    // The expanded texts go only into the journal notes, not into the reply the client sees.
    if (custom) reply.notes = std::move(expanded);
    return reply;
}

PageReply SimService::SendMessSms(PageContext& c) { return Submit(c, false); }
PageReply SimService::SendCustomSms(PageContext& c) { return Submit(c, true); }

PageReply SimService::SendSms(PageContext& c) {
    const std::string* phone = c.params.Find("Phone");
    const std::string* content = c.params.Find("Content");
    const std::string* type = c.params.Find("SMSType");
    // A single send skips approval: content is checked, the number validated, and the job created
    // here.
    if (!phone || !content || !type || (*type != "1" && *type != "2")) return Error(c, "9004");
    std::string sendAt;
    std::string refused = CheckContent(*content, false, c.params.Find("SendDate"), c.params.Find("SendTime"), sendAt);
    if (!refused.empty()) return ContentRefused(c, refused);
    // An invalid number or one whose first digit does not match the type is answered with 2003 and
    // the number, with nothing charged.
    if (!IsValidPhoneNumber(*phone) || (*phone)[0] != (*type == "2" ? '0' : '1')) {
        ReplyXml r(TopName(c.page));
        r.Field("ErrorNum", "2003").Field("ErrPhones", *phone);
        return Xml(r);
    }
    int parts = std::max(1, CountParts(Utf16Length(*content), PartLength(*c.account, *phone)));
    // The balance is checked before a job id is taken, so a refused send uses no id.
    if (parts > c.user->balance) return Error(c, "2002");
    c.user->balance -= parts;
    SimJob job{std::to_string(m_state.nextJobId++), c.account->id, c.user->name, *content, TextToInt(*type), false, sendAt};
    m_state.jobs[job.id] = job;
    Bill(*c.account, c.user->name, parts, "发送扣费", job.id);
    DeliverOrQueue(*c.account, job, c.user->name, {{*phone, job.id, parts}});
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", "0").Field("JobID", job.id);
    return Xml(r);
}

// Cancels whole jobs that have not run yet: every recipient still waiting under one of the
// ";"-separated JobIDs leaves its batch and its parts go back to the user who sent it. The
// request is all or nothing: an empty item (9001) or a job with nothing waiting, because it
// ran, was cancelled before or is not this account's (2005), refuses the whole list.
PageReply SimService::CancelSms(PageContext& c) {
    const std::string* ids = c.params.Find("JobID");
    if (!ids) return Error(c, "9004");
    std::vector<std::string> jobs;
    size_t start = 0;
    // Items are trimmed and duplicates dropped, so "7; 7" cancels job 7 once.
    while (start <= ids->size()) {
        size_t end = ids->find(';', start);
        if (end == std::string::npos) end = ids->size();
        std::string id = Trim(ids->substr(start, end - start));
        if (id.empty()) return Error(c, "9001");  // "a;;b", a leading or trailing ";"
        if (std::find(jobs.begin(), jobs.end(), id) == jobs.end()) jobs.push_back(id);
        start = end + 1;
    }
    // Every id is checked before anything changes, which makes the request all or nothing. Only
    // batches still queued count; sends delivered at once never became batches.
    for (const std::string& id : jobs) {
        bool waiting = false;
        for (const PendingBatch& b : m_state.batches)
            if (b.account == c.account->id)
                for (const Recipient& r : b.recipients) waiting = waiting || r.smid == id;
        if (!waiting) return Error(c, "2005");
    }
    long long refunded = 0;
    for (PendingBatch& b : m_state.batches) {
        if (b.account != c.account->id) continue;
        auto& users = c.account->users;
        std::vector<Recipient> keep;
        long long back = 0;
        for (Recipient& r : b.recipients) {
            if (std::find(jobs.begin(), jobs.end(), r.smid) == jobs.end()) {
                keep.push_back(std::move(r));
                continue;
            }
            back += r.parts;
            // The parts go back to the batch's sender, not to the cancelling user. A sender
            // deleted in the meantime gets nothing, but the bill still records the refund.
            if (auto u = users.find(b.user); u != users.end()) u->second.balance += r.parts;
        }
        if (back > 0) Bill(*c.account, b.user, -back, "取消退还", b.jobId);
        refunded += back;
        b.recipients = std::move(keep);
    }
    // Batches left empty by the cancellation are removed, so RunDueLocked does not deliver them.
    std::erase_if(m_state.batches, [](const PendingBatch& b) { return b.recipients.empty(); });
    m_dirty = true;
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", "0").Field("CancelSMSs", refunded);
    return Xml(r);
}

PageReply SimService::GetSmsWaitId(PageContext& c) {
    ReplyXml r(TopName(c.page));
    // Each call hands out the next serial of the account. Batches queued afterwards record the
    // current serial, which TimingSms later uses to find them.
    r.Field("ErrorNum", "0").Field("SerialNumber", ++c.account->waitSerial);
    return Xml(r);
}

PageReply SimService::TimingSms(PageContext& c) {
    // Every refusal of this page, including authentication failures, carries SerialNumber -1001.
    // That is why the table marks this page as needing no session and it authenticates here.
    auto refuse = [&](const char* code) {
        ReplyXml r(TopName(c.page));
        r.Field("ErrorNum", code).Field("SerialNumber", "-1001");
        return Xml(r);
    };
    std::string code = Authenticate(c);
    if (!code.empty()) return refuse(code.c_str());
    const std::string* smss = c.params.Find("SMSs");
    const std::string* date = c.params.Find("SendTime");  // this page takes the date as SendTime
    const std::string* time = c.params.Find("SendDate");  // and the time as SendDate
    const std::string* content = c.params.Find("Content");
    const std::string* begin = c.params.Find("SerialNumberBegin");
    const std::string* end = c.params.Find("SerialNumberEnd");
    if (!smss || !date || !time || !content || !begin || !end) return refuse("9004");
    long long b = TextToInt(*begin), e = TextToInt(*end);
    // The serial range is half-open, [begin, end), and end may not exceed the last serial handed
    // out. Example: with serials up to 6 given, begin 3 and end 5 picks batches with serials 3 and
    // 4.
    if (b < 1 || e < b || e > c.account->waitSerial) return refuse("9004");
    // The date and time pair is parsed as one text. Together they must not lie before the
    // simulated now.
    auto when = ParseDateTime(Trim(*date) + " " + Trim(*time));
    if (!when || when->ToString() < NowText()) return refuse("9002");
    std::vector<PendingBatch*> range;
    for (auto& batch : m_state.batches)
        if (batch.account == c.account->id && batch.serial >= b && batch.serial < e) range.push_back(&batch);
    // Only batches already queued with a future time exist to reschedule; if none falls in the
    // range, the answer is 3003.
    if (range.empty()) return refuse("3003");
    TimingTask t{std::to_string(m_state.nextTaskId++), c.account->id, b, e, when->ToString(), *content,
                 TextToInt(*smss)};
    // Each batch in the range takes the task's time, replacing its own. The task is kept under its
    // SerialNumber for CancelSmsTiming.
    for (PendingBatch* batch : range) batch->runAt = t.runAt;
    m_state.timing[t.serialNumber] = t;
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", "0").Field("SerialNumber", t.serialNumber);
    return Xml(r);
}

// Cancels a scheduled send before it runs: JobID is the task's SerialNumber from "TimingSMS.asp"
// (or, for a send whose timing request was refused, the job identifier of its batches). The
// parts of the cancelled numbers go back to the balance of the user who sent them. Once the
// batches have run there is nothing left to cancel (2005).
PageReply SimService::CancelSmsTiming(PageContext& c) {
    const std::string* job = c.params.Find("JobID");
    // The JobID must be non-empty and all digits, or the answer is 9001.
    if (!job || job->empty() || job->find_first_not_of("0123456789") != std::string::npos) return Error(c, "9001");
    auto task = m_state.timing.find(*job);
    // A task of another account is not used; the id is then matched against batch job ids of this
    // account instead.
    const bool byTask = task != m_state.timing.end() && task->second.account == c.account->id;
    auto mine = [&](const PendingBatch& b) {
        if (b.account != c.account->id) return false;
        return byTask ? b.serial >= task->second.begin && b.serial < task->second.end : b.jobId == *job;
    };
    std::vector<PendingBatch> keep;
    bool any = false;
    for (auto& b : m_state.batches) {
        if (!mine(b)) {
            keep.push_back(std::move(b));
            continue;
        }
        any = true;
        auto user = c.account->users.find(b.user);
        long long back = 0;
        // All parts still in the batch go back to its sender's balance, and a negative bill line
        // records the refund.
        for (const Recipient& r : b.recipients) back += r.parts;
        if (user != c.account->users.end()) user->second.balance += back;
        if (back > 0) Bill(*c.account, b.user, -back, "取消退还", b.jobId);
    }
    if (!any) return Error(c, "2005");
    m_state.batches = std::move(keep);
    if (byTask) m_state.timing.erase(task);
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", "0");
    return Xml(r);
}

// ---------------------------------------------------------------------------------------------
// Delivery

void SimService::DeliverOrQueue(SimAccount& acc, const SimJob& job, const std::string& user, std::vector<Recipient> rs) {
    // A submission with no accepted numbers leaves no batch and no report.
    if (rs.empty()) return;
    // A send time still ahead of the simulated now queues a batch, tagged with the account's
    // current wait serial. A send time reached or passed delivers at once.
    if (!job.sendAt.empty() && job.sendAt > NowText()) {
        PendingBatch b;
        b.id = m_state.nextBatchId++;
        b.account = acc.id;
        b.user = user;
        b.jobId = job.id;
        b.serial = acc.waitSerial;
        b.runAt = job.sendAt;
        b.recipients = std::move(rs);
        m_state.batches.push_back(std::move(b));
        return;
    }
    Deliver(acc, rs);
}

std::string SimService::Outcome(const SimAccount& acc, const std::string& phone, const std::string& smid, int part) {
    // The outcome is decided in order. First comes a stat queued for this number through
    // "/control/outcomes", one used per part in order. Then the first fail rule whose suffix the
    // number ends with, then NOWHITE for a white-list account's unlisted number, then a failure
    // share, else "0".
    auto q = m_state.queuedOutcomes.find(phone);
    if (q != m_state.queuedOutcomes.end() && !q->second.empty()) {
        std::string stat = q->second.front();
        q->second.pop_front();
        if (q->second.empty()) m_state.queuedOutcomes.erase(q);
        return stat;
    }
    for (const FailRule& r : m_state.config.failRules)
        if (EndsWith(phone, r.suffix)) return r.stat;
    if (acc.userType == "白名单用户" && !acc.whiteList.count(phone)) return "NOWHITE";
    if (m_state.config.failureShare > 0) {
        // Hashing the id, number and part with the seed makes the outcome repeatable. Example:
        // with failureShare 0.05, a key whose hash modulo 1000000 is below 50000 gets EXPIRED
        // every time.
        std::string key = smid + "|" + phone + "|" + std::to_string(part);
        double x = static_cast<double>(StableHash(key, m_state.config.seed) % 1000000) / 1e6;
        if (x < m_state.config.failureShare) return "EXPIRED";
    }
    return "0";
}

void SimService::Deliver(SimAccount& acc, const std::vector<Recipient>& rs) {
    std::string now = NowText();
    for (const Recipient& r : rs) {
        for (int p = 1; p <= r.parts; ++p) {
            // Each part gets its own outcome and its own report, with the part character added to
            // the recipient's id.
            std::string stat = Outcome(acc, r.phone, r.smid, p);
            // A part a white-list account may not send waits for "WhitelistTX.asp".
            if (stat == "NOWHITE") ++acc.whiteFailures[r.phone];
            acc.reports.push_back({r.phone, r.smid + PartCharacter(p), std::move(stat)});
        }
        // At most one automatic reply per recipient, not per part, from the first rule whose
        // suffix matches.
        for (const AutoReply& a : m_state.config.autoReplies) {
            if (EndsWith(r.phone, a.suffix)) {
                QueueReply(acc, r.phone, a.content, now, "0");
                break;
            }
        }
    }
}

void SimService::QueueReply(SimAccount& acc, const std::string& phone, const std::string& content,
                            const std::string& when, const std::string& postFixNum) {
    // RecDate is the first 10 characters of the time text and RecTime the whole text.
    acc.replies.push_back({phone, content, when.substr(0, 10), when, postFixNum});
    // A recipient's yes or no also decides whether a white-list account may reach it.
    std::string word;
    // Spaces, CR and LF are removed before the word is compared; tabs are not.
    for (char ch : content)
        if (ch != ' ' && ch != '\r' && ch != '\n') word += ch;
    if (word == "是" || word == "y" || word == "Y") acc.whiteList.insert(phone);
    else if (word == "否" || word == "n" || word == "N") acc.whiteList.erase(phone);
}

// Must run with m_mutex held; RunDueBatches and the tick control operation both call it that way.
int SimService::RunDueLocked() {
    std::string now = NowText();
    int ran = 0;
    std::vector<PendingBatch> keep;
    for (auto& b : m_state.batches) {
        auto acc = m_state.accounts.find(b.account);
        // A batch is kept only while its time is ahead and its account exists. A batch whose
        // account is gone is dropped undelivered, but still counted in the return value.
        if (b.runAt > now && acc != m_state.accounts.end()) {
            keep.push_back(std::move(b));
            continue;
        }
        if (acc != m_state.accounts.end()) Deliver(acc->second, b.recipients);
        ++ran;
    }
    m_state.batches = std::move(keep);
    if (ran) m_dirty = true;
    return ran;
}

int SimService::RunDueBatches() {
    std::lock_guard lock(m_mutex);
    return RunDueLocked();
}

// ---------------------------------------------------------------------------------------------
// Control operations

ControlReply SimService::HandleControl(const std::string& method, const std::string& path, const std::string& body) {
    Json in = Json::object();
    // The body is parsed before the lock is taken. An empty POST body counts as an empty object,
    // and a GET body is ignored.
    if (method == "POST" && !body.empty()) {
        std::string why;
        auto parsed = ParseJson(body, &why);
        if (!parsed || !parsed->is_object()) return BadRequest("body is not a JSON object: " + why);
        in = *parsed;
    }
    std::lock_guard lock(m_mutex);
    ControlReply out;
    out.body = Json::object();
    auto findAccount = [&](const std::string& id) -> SimAccount* {
        auto it = m_state.accounts.find(id);
        return it == m_state.accounts.end() ? nullptr : &it->second;
    };

    if (method == "POST" && path == "/control/reset") {
        // The whole state is replaced. "demo" defaults to true; with false, only the branding is
        // seeded, so the service starts with no accounts.
        m_state = SimState{};
        if (AsBool(Member(in, "demo"), true)) SeedDemo();
        else SeedBranding();
        ClockChanged();
        m_dirty = true;
        out.body["ok"] = true;
        return out;
    }
    if (method == "GET" && path == "/control/state") {
        out.body = m_state.ToJson();
        return out;
    }
    if (method == "POST" && path == "/control/account") {
        std::string id = AsString(Member(in, "id"));
        if (id.empty()) return BadRequest("id missing");
        // An unknown id creates a new account. The id is set after AccountFromJson so the body
        // cannot give the account another id than its key.
        SimAccount& a = m_state.accounts[id];
        AccountFromJson(in, a);
        a.id = id;
        m_dirty = true;
        out.body = AccountToJson(a);
        return out;
    }
    if (method == "GET" && path.rfind("/control/account/", 0) == 0) {
        // The account id is the rest of the path after "/control/account/" (17 characters).
        SimAccount* a = findAccount(path.substr(17));
        if (!a) return ControlReply{404, Json{{"error", "no such account"}}};
        out.body = AccountToJson(*a);
        return out;
    }
    if (method == "POST" && path == "/control/balance") {
        SimAccount* a = findAccount(AsString(Member(in, "account")));
        // The user must already exist and the balance must be numeric; this sets the balance
        // outright rather than adding to it.
        if (!a || !a->users.count(AsString(Member(in, "user"))) || !Member(in, "balance").is_number())
            return BadRequest("account, user and balance required");
        a->users[AsString(Member(in, "user"))].balance = AsInt(Member(in, "balance"));
        m_dirty = true;
        out.body["balance"] = AsInt(Member(in, "balance"));
        return out;
    }
    if (method == "POST" && path == "/control/replies") {
        SimAccount* a = findAccount(AsString(Member(in, "account")));
        if (!a || AsString(Member(in, "phone")).empty()) return BadRequest("account and phone required");
        // Without a string "time", the reply is stamped with the simulated now. QueueReply also
        // applies the yes or no rule to the white list.
        std::string when = Member(in, "time").is_string() ? AsString(Member(in, "time")) : NowText();
        QueueReply(*a, AsString(Member(in, "phone")), AsString(Member(in, "content")), when, AsString(Member(in, "postFixNum"), "0"));
        m_dirty = true;
        out.body["queued"] = static_cast<long long>(a->replies.size());
        return out;
    }
    if (method == "POST" && path == "/control/reports") {
        // Queues delivery reports as the carriers would hand them over, for reports that no
        // send through this stand-in produced (unknown numbers, odd JobIDs, new Stat values).
        SimAccount* a = findAccount(AsString(Member(in, "account")));
        if (!a || !Member(in, "items").is_array()) return BadRequest("account and items required");
        for (const Json& r : Items(Member(in, "items")))
            a->reports.push_back({AsString(Member(r, "phone")), AsString(Member(r, "jobId")), AsString(Member(r, "stat"))});
        m_dirty = true;
        out.body["queued"] = static_cast<long long>(a->reports.size());
        return out;
    }
    if (method == "POST" && path == "/control/outcomes") {
        std::string phone = AsString(Member(in, "phone"));
        if (phone.empty() || !Member(in, "stats").is_array()) return BadRequest("phone and stats required");
        // Stats are appended to the number's queue, and Outcome uses one per delivered part before
        // any other rule.
        for (const Json& s : Items(Member(in, "stats"))) m_state.queuedOutcomes[phone].push_back(AsString(s));
        m_dirty = true;
        out.body["queued"] = static_cast<long long>(m_state.queuedOutcomes[phone].size());
        return out;
    }
    if (path == "/control/config") {
        if (method == "POST") {
            // The posted config is merged into the current one, and the clock follows any offset
            // change it carries.
            ConfigFromJson(in, m_state.config);
            ClockChanged();
            m_dirty = true;
        }
        out.body = ConfigToJson(m_state.config);
        return out;
    }
    if (method == "POST" && path == "/control/branding") {
        // Only string members are copied; other members are ignored, and existing keys are
        // overwritten.
        for (auto it = in.begin(); it != in.end(); ++it)
            if (it->is_string()) m_state.branding[it.key()] = it->get<std::string>();
        m_dirty = true;
        out.body["ok"] = true;
        return out;
    }
    if (path == "/control/clock") {
        if (method == "POST") {
            // The three inputs apply in order: an absolute offset, then an added number of
            // seconds, then a target date that overrides both. Example: offset 0 plus
            // advanceSeconds 3600 moves the clock one hour forward. A "now" gives the offset as
            // that time minus the real clock.
            if (Member(in, "offsetSeconds").is_number()) m_state.config.clockOffsetSeconds = AsInt(Member(in, "offsetSeconds"));
            if (Member(in, "advanceSeconds").is_number()) m_state.config.clockOffsetSeconds += AsInt(Member(in, "advanceSeconds"));
            if (Member(in, "now").is_string()) {
                auto t = ParseDateTime(AsString(Member(in, "now")));
                if (!t) return BadRequest("now is not a date");
                m_state.config.clockOffsetSeconds = static_cast<long long>(t->ToTimeT()) - std::time(nullptr);
            }
            ClockChanged();
            m_dirty = true;
        }
        out.body["now"] = NowText();
        out.body["offsetSeconds"] = m_state.config.clockOffsetSeconds;
        return out;
    }
    if (method == "POST" && path == "/control/tick") {
        // Runs due batches at once instead of waiting for the background tick.
        out.body["ran"] = RunDueLocked();
        return out;
    }
    return ControlReply{404, Json{{"error", "unknown control operation"}}};
}

}  // namespace dovl::sim

namespace dovl::sim {

// ---------------------------------------------------------------------------------------------
// Forwarding and automatic answer; database copies

PageReply SimService::GetSmsRespond(PageContext& c) {
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", "0")
        .Field("ForwardType", c.account->forwardType)
        .Field("ForwardPhone", c.account->forwardPhone)
        .Field("RespondType", c.account->respondType)
        .Field("Content", c.account->respondContent);
    return Xml(r);
}

PageReply SimService::SetSmsRespond(PageContext& c) {
    const std::string* type = c.params.Find("ForwardType");
    const std::string* phone = c.params.Find("ForwardPhone");
    const std::string* respond = c.params.Find("RespondType");
    const std::string* content = c.params.Find("Content");
    if (!type || !phone || !respond || !content) return Error(c, "9004");
    const int t = TextToInt(*type);
    // ForwardType must be 0, 1 or 2 and ForwardPhone non-empty, or the answer is 9001. Any
    // non-zero RespondType turns the automatic answer on.
    if (t < 0 || t > 2 || phone->empty()) return Error(c, "9001");
    c.account->forwardType = t;
    c.account->forwardPhone = *phone;
    c.account->respondType = TextToInt(*respond) != 0;
    c.account->respondContent = *content;
    return Error(c, "0");
}

namespace {
std::string Between(const std::string& doc, const std::string& tag) {
    const std::string open = "<" + tag;
    size_t p = doc.find(open);
    while (p != std::string::npos && doc[p + open.size()] != '>' && doc[p + open.size()] != ' ') p = doc.find(open, p + 1);
    // A missing tag or close tag yields an empty text, which fails the comparisons in UploadDb.
    if (p == std::string::npos) return {};
    p = doc.find('>', p);
    const size_t e = doc.find("</" + tag + ">", p);
    if (p == std::string::npos || e == std::string::npos) return {};
    std::string v = doc.substr(p + 1, e - p - 1);
    // "&amp;" is replaced last, so "&amp;lt;" becomes "&lt;" and not "<".
    for (auto [from, to] : {std::pair<const char*, const char*>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
        for (size_t q; (q = v.find(from)) != std::string::npos;) v.replace(q, std::strlen(from), to);
    return v;
}
}  // namespace

PageReply SimService::UploadDb(const std::string& raw) {
    PageContext c;
    c.page = "UploadDB.asp";
    std::string doc;
    // The body is GBK XML, converted as a whole before anything is read. Its ActiveID is placed in
    // the parameters so Authenticate can check it as for any page.
    if (!TryGbkToUtf8(raw, doc)) return Error(c, "9004");
    c.params.pairs.emplace_back("ActiveID", Between(doc, "ActiveID"));
    if (std::string code = Authenticate(c); !code.empty()) return Error(c, code);
    // Besides the session, the document must name the session's account and user and carry the
    // stored password hash; any mismatch gives 1001.
    if (Between(doc, "UserID") != c.account->id || Between(doc, "Account") != c.session->user ||
        Between(doc, "Password") != c.user->passwordHash)
        return Error(c, "1001");
    std::string bytes;
    if (!Base64Decode(Between(doc, "update"), bytes) || bytes.empty()) return Error(c, "9004");
    std::error_code ec;
    std::filesystem::create_directories(BackupFolder(), ec);
    // The token is 40 upper-case hex characters from a fresh random id and the account, which is
    // the only shape BackupFile accepts.
    const std::string token = Sha1HexUpper(NewActiveId() + c.account->id);
    if (!WriteFileAtomic(BackupFolder() + token, bytes)) return Error(c, "9999");
    // The old copy is removed only after the new one is written, so a failed write (9999) leaves
    // the previous backup reachable.
    if (!c.account->backupToken.empty()) std::filesystem::remove(BackupFolder() + c.account->backupToken, ec);
    c.account->backupToken = token;
    return Error(c, "0");
}

PageReply SimService::DownloadDb(PageContext& c) {
    // An account that never uploaded a backup gets 2005.
    if (c.account->backupToken.empty()) return Error(c, "2005");
    ReplyXml r(TopName(c.page));
    // The URL points at the "/files/backup/" route of SimServer, which serves the file through
    // BackupFile.
    r.Field("ErrorNum", "0").Field("URL", "http://" + m_ownAddress + "/files/backup/" + c.account->backupToken);
    return Xml(r);
}

// ---------------------------------------------------------------------------------------------
// Bill and recharges

void SimService::Bill(SimAccount& acc, const std::string& user, long long count, const std::string& kind,
                      const std::string& remark) {
    // Charges are positive counts and refunds negative ones; FanPurchaseInfo lists the negative
    // lines.
    acc.bill.push_back({NowText(), user, count, kind, remark});
}

// The month's bill lines: the whole account's for its administrator, a sub-user's own otherwise.
PageReply SimService::GetSmsBill(PageContext& c) {
    const std::string* month = c.params.Find("Month");
    // Month must be "YYYY-MM" naming a real month, checked by parsing its first day. Lines match
    // by the first 7 characters of their date.
    if (!month || month->size() != 7 || (*month)[4] != '-' || !ParseDateTime(*month + "-01")) return Error(c, "9004");
    // An administrator sees every user's lines; other users see only their own.
    const bool admin = c.user->rightType == 1;
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", "0").Field("Month", *month).BeginList("rsBillDetail");
    for (const BillLine& b : c.account->bill) {
        if (b.date.compare(0, 7, *month) != 0 || (!admin && b.user != c.user->name)) continue;
        r.Item("BillItem", {{"Date", b.date},
                            {"User", b.user},
                            {"Count", std::to_string(b.count)},
                            {"Kind", b.kind},
                            {"Remark", b.remark}});
    }
    r.EndList();
    return Xml(r);
}

PageReply SimService::PurchaseList(PageContext& c, const std::vector<PurchaseLine>& lines) {
    // Only an administrator may list recharges (4001 otherwise).
    if (c.user->rightType != 1) return Error(c, "4001");
    const std::string* from = c.params.Find("BeginDate");
    const std::string* to = c.params.Find("EndDate");
    auto begin = from ? ParseDateTime(*from) : std::nullopt;
    auto end = to ? ParseDateTime(*to) : std::nullopt;
    // Both dates must parse, and an end before the beginning gives 9004. Lines are compared by
    // their first 10 characters, so both end days count.
    if (!begin || !end || *end < *begin) return Error(c, "9004");
    const std::string first = begin->DateString(), last = end->DateString();
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", "0").BeginList("rsPurchase");
    for (const PurchaseLine& p : lines) {
        const std::string day = p.date.substr(0, 10);
        if (day < first || day > last) continue;
        r.Item("PurchaseItem", {{"Date", p.date},
                                {"Count", std::to_string(p.count)},
                                {"Amount", p.amount},
                                {"Operator", p.operatorName},
                                {"Remark", p.remark}});
    }
    r.EndList();
    return Xml(r);
}

PageReply SimService::QueryPurchaseInfo(PageContext& c) { return PurchaseList(c, c.account->purchases); }

// The messages given back to the account: its bill's negative lines, as recharges of no price.
PageReply SimService::FanPurchaseInfo(PageContext& c) {
    std::vector<PurchaseLine> back;
    for (const BillLine& b : c.account->bill)
        if (b.count < 0) back.push_back({b.date, -b.count, "0.00", b.user, b.kind + " " + b.remark});
    return PurchaseList(c, back);
}

bool SimService::BackupFile(const std::string& token, std::string& bytes) {
    // Only upper-case hex tokens are looked up. The file is read only when some account currently
    // holds the token, so a replaced backup cannot be fetched.
    if (token.empty() || token.find_first_not_of("0123456789ABCDEF") != std::string::npos) return false;
    std::lock_guard lock(m_mutex);
    for (const auto& [id, acc] : m_state.accounts)
        if (acc.backupToken == token) return ReadFile(BackupFolder() + token, bytes);
    return false;
}

}  // namespace dovl::sim

namespace dovl::sim {

// ---------------------------------------------------------------------------------------------
// User management: the administrator's view of the account's users, balances moved between
// the administrator and a sub-user, passwords and names.

namespace {

// The account's signatures: its list, or its signName under ID "1" when it has none.
std::vector<SimSignName> SignsOf(const SimAccount& a) {
    // An account without a signature list still offers its signName under ID "1", so ID "1" is
    // always valid for HasSign.
    if (!a.signNames.empty()) return a.signNames;
    return {{"1", a.signName}};
}

bool HasSign(const SimAccount& a, const std::string& id) {
    for (const SimSignName& s : SignsOf(a))
        if (s.id == id) return true;
    return false;
}

int SubUserCount(const SimAccount& a) {
    // Counts every user that is not an administrator; these are the ones that use up
    // TotalAccounts.
    int n = 0;
    for (const auto& [name, u] : a.users)
        if (u.rightType != 1) ++n;
    return n;
}

bool IsHash(const std::string& s) {
    // Accepts exactly 40 characters of digits and upper-case A to F, the shape of the stored
    // password hashes.
    if (s.size() != 40) return false;
    for (char ch : s)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'))) return false;
    return true;
}

// A whole number in the int range, with an optional leading "-".
bool ParseCount(const std::string& text, long long& out) {
    // A lone "-" is not taken as a sign, so it fails as a non-digit. At most 10 digits are read,
    // and the value must not exceed 2147483647. Example: "-15" gives -15; "12345678901" is refused
    // for its length.
    size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
    if (i == text.size() || text.size() - i > 10) return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    if (v > 2147483647LL) return false;
    out = text[0] == '-' ? -v : v;
    return true;
}

}  // namespace

PageReply SimService::GetUserInfo(PageContext& c) {
    if (c.user->rightType != 1) return Error(c, "4001");
    const SimAccount& a = *c.account;
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", "0")
        .Field("TotalAccounts", a.totalAccounts)
        .Field("UnusedAccounts", std::max(0, a.totalAccounts - SubUserCount(a)))
        .Field("UserName", a.companyName)
        .Field("Addr", a.addr)
        .Field("Contact", a.contact)
        .Field("Phone", a.phone)
        .Field("Email", a.email)
        .BeginList("rsAccount");
    for (const auto& [name, u] : a.users)
        r.Item("AccountItem", {{"CurRemain", std::to_string(u.balance)}, {"SignNameID", u.signNameId}}, name);
    r.EndList();
    return Xml(r);
}

PageReply SimService::GetSignNames(PageContext& c) {
    ReplyXml r(TopName(c.page));
    r.Field("ErrorNum", "0").BeginList("rsSignName");
    for (const SimSignName& s : SignsOf(*c.account)) r.Item("SignNameItem", {{"ID", s.id}}, s.text);
    r.EndList();
    return Xml(r);
}

PageReply SimService::AddAccount(PageContext& c) {
    if (c.user->rightType != 1) return Error(c, "4001");
    SimAccount& a = *c.account;
    const std::string* name = c.params.Find("Account");
    const std::string* hash = c.params.Find("Password");
    const std::string* sign = c.params.Find("SignNameID");
    // The name may not be blank or carry surrounding whitespace, and the password must already be
    // a hash.
    if (!name || !hash || Trim(*name).empty() || *name != Trim(*name) || !IsHash(*hash)) return Error(c, "9004");
    // Refusals come in order: an existing name (4006), no free place (4003), then an unknown
    // signature ID (4005). An empty signature ID is allowed.
    if (a.users.count(*name)) return Error(c, "4006");
    if (SubUserCount(a) >= a.totalAccounts) return Error(c, "4003");
    if (sign && !sign->empty() && !HasSign(a, *sign)) return Error(c, "4005");
    SimUser u;
    u.name = *name;
    u.passwordHash = *hash;
    u.rightType = 0;
    u.curRight = 2;
    u.signNameId = sign ? *sign : std::string();
    a.users[*name] = u;
    return Error(c, "0");
}

PageReply SimService::DelAccount(PageContext& c) {
    if (c.user->rightType != 1) return Error(c, "4001");
    SimAccount& a = *c.account;
    const std::string* name = c.params.Find("Account");
    if (!name) return Error(c, "9004");
    auto it = a.users.find(*name);
    // An administrator cannot be deleted this way; an unknown user or an administrator both give
    // 4004.
    if (it == a.users.end() || it->second.rightType == 1) return Error(c, "4004");
    // What the user still held goes back to the administrator who deletes him.
    c.user->balance += it->second.balance;
    // The deleted user's sessions go too, so none is left pointing at a user that no longer
    // exists.
    for (auto s = m_state.sessions.begin(); s != m_state.sessions.end();) {
        if (s->second.account == a.id && s->second.user == *name) s = m_state.sessions.erase(s);
        else ++s;
    }
    a.users.erase(it);
    return Error(c, "0");
}

PageReply SimService::ModifyAccount(PageContext& c) {
    const std::string* hash = c.params.Find("NewPassword");
    if (!hash || !IsHash(*hash)) return Error(c, "9004");
    const std::string* name = c.params.Find("Account");
    // Without an Account parameter, the caller changes its own password, which any user may do
    // except on a trial account.
    if (!name) {
        // A user's own password; a trial account may not change it.
        if (c.account->userType == "试用用户") return Error(c, "6001");
        c.user->passwordHash = *hash;
        return Error(c, "0");
    }
    if (c.user->rightType != 1) return Error(c, "4001");
    auto it = c.account->users.find(*name);
    if (it == c.account->users.end()) return Error(c, "4004");
    it->second.passwordHash = *hash;
    return Error(c, "0");
}

PageReply SimService::AssignSmss(PageContext& c) {
    if (c.user->rightType != 1) return Error(c, "4001");
    const std::string* name = c.params.Find("Account");
    const std::string* countText = c.params.Find("Count");
    long long count = 0;
    if (!name || !countText || !ParseCount(*countText, count) || count == 0) return Error(c, "9004");
    auto it = c.account->users.find(*name);
    // An administrator cannot assign to itself (4004).
    if (it == c.account->users.end() || &it->second == c.user) return Error(c, "4004");
    // A positive count moves messages from the administrator to the user, a negative one back.
    SimUser& from = count > 0 ? *c.user : it->second;
    SimUser& to = count > 0 ? it->second : *c.user;
    const long long n = count > 0 ? count : -count;
    if (from.balance < n) return Error(c, "4002");
    from.balance -= n;
    to.balance += n;
    return Error(c, "0");
}

PageReply SimService::ChangeSignName(PageContext& c) {
    if (c.user->rightType != 1) return Error(c, "4001");
    const std::string* name = c.params.Find("Account");
    const std::string* sign = c.params.Find("SignNameID");
    if (!name || !sign) return Error(c, "9004");
    auto it = c.account->users.find(*name);
    if (it == c.account->users.end()) return Error(c, "4004");
    if (!HasSign(*c.account, *sign)) return Error(c, "4005");
    it->second.signNameId = *sign;
    return Error(c, "0");
}

PageReply SimService::ModifyAccountName(PageContext& c) {
    if (c.user->rightType != 1) return Error(c, "4001");
    SimAccount& a = *c.account;
    const std::string* oldName = c.params.Find("AccountOld");
    const std::string* newName = c.params.Find("AccountNew");
    const std::string* account = c.params.Find("UserID");
    // UserID must name the session's own account, and the new name may not be blank or padded with
    // whitespace.
    if (!oldName || !newName || !account || *account != a.id || Trim(*newName).empty() || *newName != Trim(*newName))
        return Error(c, "9004");
    auto it = a.users.find(*oldName);
    if (it == a.users.end()) return Error(c, "4004");
    // Renaming to the same name succeeds without any change.
    if (*newName == *oldName) return Error(c, "0");
    if (a.users.count(*newName)) return Error(c, "4006");
    // The user is copied under the new key and the old entry removed, so its balance, hash and
    // signature move with it.
    SimUser u = it->second;
    u.name = *newName;
    a.users.erase(it);
    a.users[*newName] = u;
    // Sessions of the renamed user stay valid under the new name.
    for (auto& [id, s] : m_state.sessions)
        if (s.account == a.id && s.user == *oldName) s.user = *newName;
    return Error(c, "0");
}

}  // namespace dovl::sim
