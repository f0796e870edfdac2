/*
 * Carries out the login and the account-level service calls around it. LoginFlow::Run does the
 * steps in order: input checks, a check and upgrade of the local account database, the exchanges
 * with the main and backup hosts, creation of the account database from the template on a first
 * online login, and the switch of the shared connection. Along the way it writes the session held
 * in AppContext. ReadLoginReply and ReadParaReply fill the session from replies, OnlineStart
 * finishes an online login, and AbandonSession logs off and resets the session when a later step
 * fails. The free functions read the host settings, fetch the agent signature and branding, and
 * empty an account by replacing its file with a fresh template copy.
 */
#include "app/LoginFlow.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "UiPort.h"
#include "app/AppContext.h"
#include "platform/DateTime.h"
#include "platform/Hash.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "records/WhiteListAuth.h"
#include "records/WhiteListUpload.h"
#include "service/ServiceClient.h"
#include "service/ServiceConventions.h"
#include "service/SysLog.h"
#include "service/XmlReply.h"
#include "store/CADORecordset.h"
#include "store/Schema.h"

namespace dovl {
namespace {

// Strips only space, tab, CR and LF; a string made only of these gives empty text.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Upper-cases byte by byte through unsigned char, which keeps negative bytes of multi-byte
// characters out of toupper's undefined range.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Any filesystem error is swallowed and counts as not existing.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Copies a file whole or not at all, replacing the destination.
bool CopyReplacing(const std::string& from, const std::string& to) {
    // The copy is written with mode 0600, so the new file is readable only by its owner.
    std::string data;
    return ReadFile(from, data) && WriteFileAtomic(to, data, 0600);
}

bool EqualNoCase(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

// A free name beside `path` for a file moved aside: "<path>.broken-YYYYMMDD-HHMMSS", with a
// counter when that exists already.
std::string BrokenName(const std::string& path) {
    const std::string base = path + ".broken-" + SystemClock().Now().Format("%Y%m%d-%H%M%S");
    std::string name = base;
    // If the stamped name exists, "-2", "-3" and so on are appended until a free name is found.
    for (int n = 2; FileExists(name); ++n) name = base + "-" + std::to_string(n);
    return name;
}

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

// The name plus ".mdb" is compared case-insensitively with both program database names, so any
// casing of either name is reserved.
bool IsReservedAccountName(const std::string& account) {
    const std::string file = account + ".mdb";
    return EqualNoCase(file, kTemplateDbName) || EqualNoCase(file, kOfflineDbName);
}

// Only schema entries of type TABLE are collected. All eight account tables must be present; false
// also when the schema cannot be read.
bool HasAccountTables(CADODatabase& db) {
    static const char* const kTables[] = {"帐号表", "系统选项表", "用户表", "目录表", "发送记录表", "发送记录明细表", "回复记录表", "状态回复表"};
    CADORecordset rs(db);
    if (!rs.OpenSchema()) return false;
    std::vector<std::string> found;
    for (; !rs.IsEOF(); rs.MoveNext())
        if (rs.GetFieldText("TABLE_TYPE") == "TABLE") found.push_back(rs.GetFieldText("TABLE_NAME"));
    for (const char* t : kTables)
        if (std::find(found.begin(), found.end(), t) == found.end()) return false;
    return true;
}

std::string ServiceHostByAddress(const AppContext& ctx) {
    return ctx.SetupIni().GetString(kIniSection, "ServiceHost", kDefaultServiceHost);
}

std::string ServiceHostByDomain(const AppContext& ctx) {
    return ctx.SetupIni().GetString(kIniSection, "ServiceDomain", kDefaultServiceDomain);
}

// A YuName of exactly 1 chooses the domain setting and any other value the address. Each setting
// falls back to its built-in default.
std::string DefaultServiceHost(const AppContext& ctx) {
    return ctx.ini.UseDomainName == 1 ? ServiceHostByDomain(ctx) : ServiceHostByAddress(ctx);
}

LoginFlow::LoginFlow(AppContext& ctx, ServiceClient& client, UiPort& ui) : m_ctx(ctx), m_client(client), m_ui(ui) {}

// Yields the stored hash only when the file exists, opens, and its first account row has 记住密码 set.
// A reserved name or one with path characters gives false without any file being opened.
bool LoginFlow::RememberedPassword(const std::string& account, std::string& hash) {
    std::string fileName;
    if (!AccountDatabaseFileName(Trim(account), fileName) || IsReservedAccountName(Trim(account)) ||
        !FileExists(m_ctx.InstallDir() + fileName))
        return false;
    CADODatabase db;
    if (!db.Open(m_ctx.ConnectionString(fileName))) return false;
    CADORecordset rs(db);
    if (!rs.Open("SELECT * FROM 帐号表") || rs.IsEOF()) return false;
    int remember = 0;
    rs.GetFieldValue("记住密码", remember);
    if (remember == 0) return false;
    rs.GetFieldValue("密码", hash);
    return true;
}

bool LoginFlow::CheckLocalDatabase(const std::string& account) {
    SessionInfo& s = m_ctx.session;
    // On every attempt the main server is reset to the default host before any reply can replace
    // it. CurServer follows it until a backup login succeeds.
    s.SMSSvr = DefaultServiceHost(m_ctx) + "/qorv/";
    s.CurServer = s.SMSSvr;
    std::string fileName;
    // A missing file is not an error here; step 13 of Run creates it.
    if (!AccountDatabaseFileName(account, fileName) || !FileExists(m_ctx.InstallDir() + fileName)) return true;
    const std::string path = m_ctx.InstallDir() + fileName;
    {
        // A file that does not open (wrong key, not a database) is left as it is: opening it
        // for the session says so, with its path.
        CADODatabase db;
        if (!db.Open(m_ctx.ConnectionString(fileName))) return true;
        // The enclosing block closes this connection, so the file is no longer held open when it
        // is renamed below.
        if (HasAccountTables(db)) {
            UpgradeAccountDatabase(db);
            return true;
        }
    }
    // It opens but lacks the account's tables (an empty or cut-off file): every statement
    // would fail on it. It is kept under another name and made anew.
    const std::string aside = BrokenName(path);
    std::error_code ec;
    // Renaming keeps the old contents. Run then finds no file and recreates it, but only when the
    // login is online.
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        std::string text = "帐号数据库 " + path + " 缺少数据表，且无法改名保存(" + ec.message() + ")，请移走该文件后再登录!";
        m_ui.MessageBox(text, "错误", MsgIcon::Error);
        WriteSysLog(m_ctx.InstallDir(), text);
        // false makes Run end as NotLoggedIn, since the unusable file would otherwise stay where
        // the account database is expected.
        return false;
    }
    std::string text = "帐号数据库 " + path + " 缺少数据表，已改名为 " + FileNameOf(aside) + " 保存，将从模板重新创建。";
    m_ui.MessageBox(text, "提示", MsgIcon::Information);
    WriteSysLog(m_ctx.InstallDir(), text);
    return true;
}

// Logoff is sent only for an online session with an ID, and its reply is ignored. The local state
// is reset in every case, so any failure point can call this.
void LoginFlow::AbandonSession() {
    SessionInfo& s = m_ctx.session;
    if (s.Online && !s.ActiveID.empty()) {
        std::string reply;
        m_client.Get(s.CurServer + "Logoff.asp", "ActiveID=" + s.ActiveID, reply);
    }
    s.Online = false;
    s.ActiveID.clear();
    s.SMSStock = 0;
}

bool LoginFlow::ReadLoginReply(const std::string& reply) {
    SessionInfo& s = m_ctx.session;
    s.ActiveID = ReplyField(reply, "ActiveID");
    s.SignName = ReplyField(reply, "SignName");
    // The current signature starts as the one the service named.
    s.CurSign = s.SignName;
    s.UserType = ReplyField(reply, "UserType");
    s.Version = ReplyField(reply, "Version");
    s.CurRight = TextToInt(ReplyField(reply, "CurRight"));
    s.RightType = TextToInt(ReplyField(reply, "RightType"));
    return true;
}

// Each server name gets a trailing slash, so an absent SMSSvr2 becomes "/", which Run treats as no
// backup. Reading this reply is what marks the session online.
bool LoginFlow::ReadParaReply(const std::string& reply) {
    SessionInfo& s = m_ctx.session;
    s.SMSSvr = ReplyField(reply, "SMSSvr") + "/";
    s.SMSSvr2 = ReplyField(reply, "SMSSvr2") + "/";
    s.SMSStock = TextToInt(ReplyField(reply, "SMSStock"));
    s.UserTimeOut = ReplyField(reply, "UserTimeOut");
    s.SegmentUpperLimit = TextToInt(ReplyField(reply, "SegmentUpperLimit"));
    s.LongSMSLen = TextToInt(ReplyField(reply, "LongSMSLen"));
    s.ShortSMSLen = TextToInt(ReplyField(reply, "ShortSMSLen"));
    s.FetchSendStat = static_cast<short>(TextToInt(ReplyField(reply, "FetchSendStat")));
    s.RsGroupid = TextToInt(ReplyField(reply, "RsGroupid"));
    s.Online = true;
    return true;
}

// withExchanges is false when the account row was just inserted into an empty table. The template
// check, the white-list sync and the file-information fetch are then skipped.
void LoginFlow::OnlineStart(bool withExchanges, const LoginInput& input) {
    SessionInfo& s = m_ctx.session;
    // The authorisation data of an earlier login does not carry over to this one.
    m_ctx.authorisation = AuthorisationData{};
    s.AskAuthorisation = false;
    if (withExchanges) {
        std::string reply;
        m_client.Get(s.CurServer + "CheckTemplateClient.asp", "ActiveID=" + s.ActiveID, reply);
        s.Template = ReplyField(reply, "Template");
    }
    m_ui.SetLoginState("在线登录成功", true);
    m_ui.SetStatusText("与服务器保持连接成功");
    // The name is compared after upper-casing, so "admin" in any casing triggers the warning,
    // except for the trial user type.
    if (Upper(input.user) == "ADMIN" && s.UserType != kTrialUserType)
        m_ui.MessageBox("管理员admin的用户名称存在安全风险，请在用户管理模块中立即修改成其他名称！", "提示", MsgIcon::Information);
    WriteSysLog(m_ctx.InstallDir(), input.account + " " + input.user + " 在线登录成功");
    if (withExchanges && s.UserType == kWhiteListUserType) {
        m_ui.SetLoginState("在线登录成功", true);
        m_ui.SetStatusText("正在更新白名单号码，请稍后...");
        SyncAuthorisedNumbers(m_ctx, m_client, m_ui);
        m_ui.SetStatusText("与服务器保持连接成功");
    }
    // The enterprise's white-list file information (empty for other accounts).
    if (withExchanges) FetchWhiteFileInfo(m_ctx, m_client);
}

LoginResult LoginFlow::Run(LoginInput& input) {
    SessionInfo& s = m_ctx.session;
    // Both are reset so that nothing from a previous attempt carries into this one.
    m_loginCode.clear();
    m_created = false;

    // 1. Input checks.
    input.account = Trim(input.account);
    input.user = Trim(input.user);
    if (input.account.empty()) {
        m_ui.MessageBox("登录帐号不能为空!", "提示", MsgIcon::Information);
        return LoginResult::Refused;
    }
    if (input.user.empty()) {
        m_ui.MessageBox("登录用户名不能为空,默认为[admin]!", "提示", MsgIcon::Information);
        return LoginResult::Refused;
    }
    // The length is counted in UTF-16 units, so six Chinese characters pass just as six ASCII ones
    // do.
    if (Utf16Length(input.password) < 6) {
        m_ui.MessageBox("登录密码不能少于6位!", "提示", MsgIcon::Information);
        return LoginResult::Refused;
    }
    std::string fileName;
    if (!AccountDatabaseFileName(input.account, fileName)) {
        m_ui.MessageBox("登录帐号不能包含路径字符!", "提示", MsgIcon::Information);
        return LoginResult::Refused;
    }
    // The template and the off-line database are the program's own: an account of that name
    // would write into them, and every later first login would copy its records.
    if (IsReservedAccountName(input.account)) {
        m_ui.MessageBox(kReservedAccountText, "提示", MsgIcon::Information);
        return LoginResult::Refused;
    }
    // 2. The urgent notice, before each attempt.
    if (!m_ctx.Branding().Urgent_notice.empty()) m_ui.UrgentNotice(m_ctx.Branding().Urgent_notice);
    // 3. The local table check and the main server.
    if (!CheckLocalDatabase(input.account)) return LoginResult::NotLoggedIn;
    // 4. The hash, unless a remembered hash is in the field.
    if (!(input.remember && Utf16Length(input.password) == 40)) {
        std::string hash;
        if (!PasswordHash(input.password, hash)) {
            m_ui.MessageBox("登录密码包含无法识别的字符!", "提示", MsgIcon::Information);
            return LoginResult::Refused;
        }
        input.password = hash;
    }
    // 5. Free text never changes the parameter list: account and user go encoded.
    std::string params = "ProductName=QORVSMS3&UserID=" + EncodeParamValue(input.account) +
                         "&Account=" + EncodeParamValue(input.user) + "&Password=" + EncodeParamValue(input.password) +
                         "&UpdateTag=1";
    m_ui.SetStatusText("系统正在登录,请稍候......");
    s.Online = false;
    const std::string path = m_ctx.InstallDir() + fileName;

    // 7.-12. The exchanges, unless there is no route to the service.
    if (m_client.IsInternetConnected(s.SMSSvr)) {
        std::string reply;
        m_client.Get(s.SMSSvr + "Login.asp", params, reply);
        m_loginCode = ReplyField(reply, "ErrorNum");
        // Any code other than "0", including an empty one when the reply lacks ErrorNum, tries the
        // backup host when one is known.
        if (m_loginCode != "0") {
            WriteSysLog(m_ctx.InstallDir(), " 登录返回数据：" + reply);
            if (!s.SMSSvr2.empty() && s.SMSSvr2 != "/") {
                std::string reply2;
                m_client.Get(s.SMSSvr2 + "Login.asp", params, reply2);
                // The backup's reply replaces the main one even when the backup also refuses, so
                // the fields read below come from it. m_loginCode and CurServer change only when
                // the backup accepted.
                reply = reply2;
                std::string code2 = ReplyField(reply2, "ErrorNum");
                if (code2 == "0") {
                    s.CurServer = s.SMSSvr2;
                    m_loginCode = code2;
                }
            }
        }
        s.RightType = 0;
        ReadLoginReply(reply);
        // Trial accounts skip this check. A reply that fails CheckReply carries the warning code:
        // 1 asks for a password change, 2 reports that sending is restricted. A passing reply
        // clears the code.
        if (s.UserType != kTrialUserType) {
            std::string vreply;
            m_client.Get(s.CurServer + "ValidationCode.asp", "ActiveID=" + s.ActiveID, vreply);
            if (!CheckReply(vreply, false, &s.LastErrorText, nullptr)) {
                s.SecurityCode = ReplyField(vreply, "ErrorNum");
                if (s.SecurityCode == "1")
                    m_ui.MessageBox("您的帐号可能存在安全风险，请及时修改密码。\n若多次提醒后仍未修改密码，将被限制发送功能。", "提示",
                                    MsgIcon::Information);
                else if (s.SecurityCode == "2")
                    m_ui.MessageBox("因您的帐号可能存在安全风险，为保障信息安全，短信发送功能已被系统自动限制。\n请立即修改密码，重新登录后解除限制。",
                                    "提示", MsgIcon::Information);
            } else {
                s.SecurityCode.clear();
            }
        }
        std::string preply;
        m_client.Get(s.CurServer + "GetPara.asp", "ActiveID=" + s.ActiveID, preply);
        // Only an accepted parameter reply sets Online, so a refused login leaves the session
        // offline even though replies arrived.
        if (CheckReply(preply, false, &s.LastErrorText, nullptr)) ReadParaReply(preply);
    }

    // 13. The account database, created on the first (online) login.
    if (!FileExists(path)) {
        if (s.Online) {
            std::string tmpl = m_ctx.InstallDir() + kTemplateDbName;
            CADODatabase maker;
            // Compaction of the template into the new path is tried first, and a whole-file copy
            // is the fallback.
            bool made = maker.CompactDatabase(CADODatabase::CompactSource(tmpl, m_ctx.DbPassword()),
                                              CADODatabase::CompactDestination(path, m_ctx.DbPassword()), nullptr);
            if (!made) made = CopyReplacing(tmpl, path);
            if (!made) {
                m_ui.MessageBox("帐号第一次登录时创建数据库失败!", "错误", MsgIcon::Error);
                AbandonSession();
                return LoginResult::NotLoggedIn;
            }
            m_created = true;
            // The template lacks the run-time table.
            CADODatabase fresh;
            if (fresh.Open(m_ctx.ConnectionString(fileName))) UpgradeAccountDatabase(fresh);
        } else {
            // Whether the service answered at all decides the text: a refusal (1002, 1000, ...)
            // is not a network failure.
            std::string text = m_loginCode.empty() ? "网络连接失败,帐号第一次登录时需要连通互联网!" : "登录失败,请核实账号密码是否正确!";
            m_ui.MessageBox(text, "提示", MsgIcon::Information);
            m_ui.SetStatusText(text);
            return LoginResult::NotLoggedIn;
        }
    }

    // 14. Switch the shared connection to the account database.
    s.DbFileName = fileName;
    if (!m_ctx.OpenAppDatabase(fileName, m_ui)) {
        AbandonSession();
        return LoginResult::NotLoggedIn;
    }
    CADODatabase& db = m_ctx.db;
    // Only a database created in this call gets its row here. If the insert fails, the online
    // session is abandoned so that a half-made account is not used.
    if (m_created &&
        !db.Execute("INSERT INTO 帐号表 ( 帐号, 用户, 密码,记住密码, 主服务器, 备份服务器,权限类型) VALUES (?,?,?,?, ?, ?,?)",
                    {input.account, input.user, input.password, input.remember ? 1 : 0, s.SMSSvr, s.SMSSvr2, s.RightType})) {
        m_ui.MessageBox("本地数据库操作失败!", "错误", MsgIcon::Error);
        AbandonSession();
        return LoginResult::NotLoggedIn;
    }

    // 15.-17. The account row.
    CADORecordset rs(db);
    // The table is read only to learn whether it has a row. The recordset is closed before the
    // statements below run on the same connection.
    bool opened = rs.Open("SELECT * FROM 帐号表");
    bool hasRows = opened && !rs.IsEOF();
    rs.Close();
    auto copyCredentials = [&] {
        s.Account = input.account;
        s.UserName = input.user;
        s.PasswordHash = input.password;
        LoadSystemOptions(db, m_ctx.options);
    };
    auto writeLast = [&] {
        m_ctx.SetupIni().WriteString(kIniSection, "LastAccunt", input.account);
        m_ctx.SetupIni().WriteString(kIniSection, "LastUser", input.user);
    };
    // If the account table cannot be read, the login ends here with the state reached so far and
    // no credentials copied.
    if (!opened) return s.Online ? LoginResult::Online : LoginResult::OfflineLocal;
    if (hasRows) {
        copyCredentials();
        writeLast();
        // An online login also names the row's account and user, which the password change and
        // the rename look the row up by.
        if (s.Online)
            db.Execute("UPDATE 帐号表 SET 帐号 = ?, 用户 = ?, 记住密码 = ?, 主服务器 =?, 备份服务器=?, 密码=? WHERE 权限类型 = ?",
                       {input.account, input.user, input.remember ? 1 : 0, s.SMSSvr, s.SMSSvr2, input.password, s.RightType});
        else
            db.Execute("UPDATE 帐号表 SET 记住密码 = ?, 密码=? WHERE 权限类型 = ?", {input.remember ? 1 : 0, input.password, s.RightType});
        if (s.Online) {
            OnlineStart(true, input);
            return LoginResult::Online;
        }
        // An offline login with a local row still succeeds, as OfflineLocal. The status text
        // follows the code: 1002 is a refusal, 1000 means already logged in, and anything else,
        // including no code, is shown as a connection failure.
        m_ui.SetLoginState("远程登录失败", false);
        if (m_loginCode == "1002") m_ui.SetStatusText("登录被拒绝,请与管理员或本公司客服联系!");
        else if (m_loginCode == "1000") m_ui.SetStatusText("该帐号处于登录状态,请确保没有他人在使用,或等5分钟后再重新登录!");
        else m_ui.SetStatusText("无法连接到服务器,请检查您的网络是否连通互联网!");
        s.SMSStock = 0;
        return LoginResult::OfflineLocal;
    }
    if (s.Online) {
        copyCredentials();
        // An empty account table gains its row (an update alone would change nothing).
        db.Execute("INSERT INTO 帐号表 ( 帐号, 用户, 密码,记住密码, 主服务器, 备份服务器,权限类型) VALUES (?,?,?,?,?,?,?)",
                   {input.account, input.user, input.password, input.remember ? 1 : 0, s.SMSSvr, s.SMSSvr2, s.RightType});
        OnlineStart(false, input);
        writeLast();
        return LoginResult::Online;
    }
    // With neither a row nor a session, the shared connection falls back to the off-line database
    // and the login fails.
    s.DbFileName = kOfflineDbName;
    m_ctx.OpenAppDatabase(kOfflineDbName, m_ui);
    std::string text = m_loginCode == "1000" ? "该帐号已登录,请5分钟后再试!" : "登录失败,帐号不存在或密码错误!";
    m_ui.SetStatusText(text);
    m_ui.MessageBox(text, "提示", MsgIcon::Information);
    return LoginResult::NotLoggedIn;
}

// Joins Line1 to Line5 with newlines and trims the whole, so empty trailing lines vanish. A
// refused reply gives empty text.
std::string FetchAgentSign(AppContext& ctx, ServiceClient& client) {
    std::string reply;
    client.Get(ctx.session.CurServer + "GetAgentSign.asp", "ActiveID=" + ctx.session.ActiveID, reply);
    if (!CheckReply(reply, false, &ctx.session.LastErrorText, nullptr)) return {};
    std::string text;
    for (int i = 1; i <= 5; ++i) {
        text += ReplyField(reply, "Line" + std::to_string(i));
        if (i < 5) text += "\n";
    }
    return Trim(text);
}

void FetchSoftwareInfo(AppContext& ctx, ServiceClient& client, UiPort& ui) {
    std::string reply;
    client.Post(DefaultServiceHost(ctx) + "/qorv/SoftwareInfo.asp", "SoftwareName=" + EncodeParamValue(ctx.Branding().Ini_Name), reply);
    // A reply without an Ini_Name element counts as no connection and leaves the branding and the
    // ini file untouched.
    if (reply.find("<Ini_Name>") == std::string::npos) {
        ui.MessageBox("无法连接到短信服务器，请检查您的网络是否稳定，并确保防火墙设置正常！", "提示", MsgIcon::Information);
        return;
    }
    BrandingInfo& b = ctx.Branding();
    // Ini_Name is set first so that the AppName choice below sees the service's value. The loop
    // then starts at index 1 to skip it, and every other field takes what ReplyField gives, cut to
    // its capacity.
    SetBrandingField(b, "Ini_Name", ReplyField(reply, "Ini_Name"));
    const IniFile& setup = ctx.SetupIni();
    setup.WriteString(kIniSection, "AppExeName", "鸥讯通.exe");
    setup.WriteString(kIniSection, "AppName", b.Ini_Name == "Qorvsoft" ? "QorvSMS.exe" : "鸥讯通.exe");
    setup.WriteString(kIniSection, "SoftwareName", "Qorvsoft");
    const auto& fields = BrandingFields();
    for (size_t k = 1; k < fields.size(); ++k) SetBrandingField(b, fields[k].name, ReplyField(reply, fields[k].name));
}

void ClearLocalData(AppContext& ctx, UiPort& ui) {
    SessionInfo& s = ctx.session;
    if (!s.Online) {
        ui.MessageBox("您尚未在线登录!", "提示", MsgIcon::Information);
        return;
    }
    // Nothing is cleared before the user confirms, and nothing is cleared offline.
    if (!ui.DestructiveQuestion("您是否确定要清空所有数据？", "询问")) return;
    std::string fileName;
    // Nothing happens, and no message is shown, unless the session's account maps to the file that
    // is currently open.
    if (!AccountDatabaseFileName(s.Account, fileName) || fileName != s.DbFileName) return;
    const std::string path = ctx.InstallDir() + fileName;
    // The fresh copy is made first and moved over the old file only when it is whole.
    const std::string fresh = path + ".clear";
    std::error_code ec;
    std::filesystem::remove(fresh, ec);
    CADODatabase maker;
    if (!maker.CompactDatabase(CADODatabase::CompactSource(ctx.InstallDir() + kTemplateDbName, ctx.DbPassword()),
                               CADODatabase::CompactDestination(fresh, ctx.DbPassword()), &ui))
        return;
    {
        CADODatabase db;
        // The fresh file is addressed by its full path, with an empty folder part, and gets the
        // run-time table the template lacks.
        if (db.Open(CADODatabase::ConnectionString("", fresh, ctx.DbPassword()))) UpgradeAccountDatabase(db);
    }
    // The shared connection is closed before the rename so the old file is not held open. If the
    // rename fails, the fresh copy is deleted and the old file reopened.
    ctx.db.Close();
    std::filesystem::rename(fresh, path, ec);
    if (ec) {
        std::filesystem::remove(fresh, ec);
        ctx.OpenAppDatabase(fileName, ui);
        ui.MessageBox("清空数据失败!", "提示", MsgIcon::Information);
        return;
    }
    if (!ctx.OpenAppDatabase(fileName, ui)) return;
    // The emptied file gets the session's account row back, with remember off, so the next login
    // finds its row.
    ctx.db.Execute("INSERT INTO 帐号表 ( 帐号, 密码, 用户,  记住密码, 主服务器, 备份服务器 ) VALUES (?,?,?,?, ?, ?)",
                   {s.Account, s.PasswordHash, s.UserName, 0, s.SMSSvr, s.SMSSvr2});
    // The address-book views are refreshed because their contacts are gone.
    ui.UpdateViews(kHintAddressBook);
    ui.MessageBox("清空所有数据成功!", "提示", MsgIcon::Information);
}

}  // namespace dovl
