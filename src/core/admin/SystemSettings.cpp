/*
 * Loads and saves the settings pages. The system parameters and the birthday greeting live in the
 * 系统选项表 row plus setup-file keys, receive forwarding and the auto-answer are read and written at
 * the service, and the proxy lives in setup-file keys only. Each Load fills a page struct from
 * AppContext or the service. Each Save validates first (a message and false on a refusal), then
 * writes, and copies option values into ctx.options only after the database write succeeded.
 * Autostart is kept as a desktop-entry file alongside these.
 */
#include "admin/SystemSettings.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "UiPort.h"
#include "app/AppContext.h"
#include "app/LoginFlow.h"
#include "platform/IniFile.h"
#include "send/MessageRules.h"
#include "service/ServiceClient.h"
#include "service/ServiceConventions.h"
#include "service/XmlReply.h"

namespace dovl {

namespace {

constexpr const char* kCaption = "提示";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The text with the login's signature appended, unless it holds it already.
std::string WithSignature(const AppContext& ctx, const std::string& text) {
    // A text that already holds the signature anywhere is left as it is, so applying this twice
    // appends once. With signature "-s", "hi" becomes "hi-s" and stays that on a second pass.
    const std::string& sign = ctx.session.CurSign;
    return Contains(text, sign) ? text : text + sign;
}

// Counts UTF-16 code units in UTF-8 text: continuation bytes (10xxxxxx) are skipped, and a lead
// byte of 0xF0 or above counts 2 for its surrogate pair. Any other lead byte counts 1. Example:
// "a中" followed by one four-byte emoji gives 1 + 1 + 2 = 4.
int Utf16Length(const std::string& s) {
    int n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) == 0x80) continue;
        n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

// Always returns false after showing the database's last error, so a save can end with return
// DbFailed(...).
bool DbFailed(AppContext& ctx, UiPort& ui) {
    ui.MessageBox("数据库操作失败：" + ctx.db.GetLastErrorString(), kCaption, MsgIcon::Warning);
    return false;
}

// A desktop-entry value: the program path quoted as the Exec key requires.
std::string QuoteExec(const std::string& path) {
    // Backslash-escapes ", `, $ and \, which the desktop-entry format reserves inside a quoted
    // Exec argument, and wraps the path in double quotes. A path such as /opt/my app/dovl thus
    // stays one argument despite its space.
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

// ------------------------------------------------------------------------- system parameters

std::string DefaultAutostartFile() {
    // XDG_CONFIG_HOME is used only when it is an absolute path, and otherwise $HOME/.config. With
    // HOME unset the result is "/.config/autostart/dovl.desktop".
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && *config == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.config";
    }
    return base + "/autostart/dovl.desktop";
}

bool SetAutostart(const AutostartEntry& entry, bool on) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Turning autostart off removes the file. std::filesystem::remove with an error code reports a
    // missing file as no error, so disabling twice still returns true.
    if (!on) {
        fs::remove(entry.desktopFile, ec);
        return !ec;
    }
    // A failure to create the directory is not reported here; the write below then fails and
    // returns false.
    fs::create_directories(fs::path(entry.desktopFile).parent_path(), ec);
    const std::string text =
        "[Desktop Entry]\nType=Application\nName=鸥讯通\nExec=" + QuoteExec(entry.program) +
        "\nX-GNOME-Autostart-enabled=true\n";
    // The file is replaced atomically with owner-only permissions (0600).
    return WriteFileAtomic(entry.desktopFile, text, 0600);
}

SystemParamPage LoadSystemParamPage(const AppContext& ctx) {
    SystemParamPage p;
    const SystemOptions& o = ctx.options;
    p.backupBeforeClear = o.BackupBeforeClear != 0;
    p.autoRun = o.AutoRun != 0;
    p.insertSegmentInfo = o.InsertSegmentInfo != 0;
    p.keepDays = o.KeepDays;
    p.checkNewVersion = o.CheckNewVersion != 0;
    p.signature = o.Signature;
    // Any stored position other than 2 is shown as 1.
    p.signaturePosition = o.SignaturePosition == 2 ? 2 : 1;
    p.soundOnIncoming = ctx.ini.SoundOnIncoming != 0;
    p.autoSaveDb = ctx.ini.AutoSaveDB != 0;
    p.trayIcon = ctx.ini.TrayIcon != 0;
    p.useDomainName = ctx.ini.UseDomainName != 0;
    return p;
}

bool SaveSystemParamPage(AppContext& ctx, UiPort& ui, const SystemParamPage& p, const AutostartEntry& autostart) {
    // The checks run in order and stop at the first refusal: a quote in the signature, fewer than
    // kKeepDaysMin days, then a signature longer than kSignatureMaxChars UTF-16 units or more days
    // than kKeepDaysSpinMax.
    if (Contains(p.signature, "'")) {
        ui.MessageBox("落款内容不能包含[']符号!", kCaption, MsgIcon::None);
        return false;
    }
    if (p.keepDays < kKeepDaysMin) {
        ui.MessageBox("历史记录的保存期限不能少于 7 天!", kCaption, MsgIcon::None);
        return false;
    }
    if (Utf16Length(p.signature) > kSignatureMaxChars || p.keepDays > kKeepDaysSpinMax) {
        ui.MessageBox("输入的内容超出允许的范围!", kCaption, MsgIcon::None);
        return false;
    }
    // Normalized as in the load, so only 1 or 2 reaches the table.
    const int position = p.signaturePosition == 2 ? 2 : 1;
    const bool stored = ctx.db.Execute(
        "UPDATE 系统选项表 SET 清除前备份=?, 开机自动运行=?, 插入分段信息=?, 记录保存期限=?, 检查新版本=?, 短信落款=?, 落款位置=?",
        {p.backupBeforeClear ? 1 : 0, p.autoRun ? 1 : 0, p.insertSegmentInfo ? 1 : 0, p.keepDays,
         p.checkNewVersion ? 1 : 0, p.signature, position});
    // The in-memory options and the session's SignName change only when the row was written, so
    // they stay equal to the database.
    if (stored) {
        SystemOptions& o = ctx.options;
        o.BackupBeforeClear = p.backupBeforeClear;
        o.AutoRun = p.autoRun;
        o.InsertSegmentInfo = p.insertSegmentInfo;
        o.KeepDays = p.keepDays;
        o.CheckNewVersion = p.checkNewVersion;
        o.Signature = p.signature;
        o.SignaturePosition = position;
        ctx.session.SignName = p.signature;
    }
    // The file keys are written whatever became of the option row.
    ctx.SetupIni().WriteString(kIniSection, "SMSSoundIncome", p.soundOnIncoming ? "1" : "0");
    ctx.SetupIni().WriteString(kIniSection, "AutoSaveDB", p.autoSaveDb ? "1" : "0");
    ctx.SetupNewIni().WriteString(kIniSection, "NOTIFYICON", p.trayIcon ? "1" : "0");
    ctx.SetupNewIni().WriteString(kIniSection, "YuName", p.useDomainName ? "1" : "0");
    ctx.ini.SoundOnIncoming = p.soundOnIncoming;
    ctx.ini.AutoSaveDB = p.autoSaveDb;
    ctx.ini.TrayIcon = p.trayIcon;
    ctx.ini.UseDomainName = p.useDomainName;
    // With no desktop file named, autostart is left untouched. The result of SetAutostart does not
    // affect the return value.
    if (!autostart.desktopFile.empty()) SetAutostart(autostart, p.autoRun);
    // True only when the option row was stored; otherwise the database error is shown and false
    // returned, even though the file keys were already saved.
    return stored ? true : DbFailed(ctx, ui);
}

// ------------------------------------------------------------------------- birthday greetings

BirthdayPage LoadBirthdayPage(const AppContext& ctx) {
    BirthdayPage p;
    const SystemOptions& o = ctx.options;
    p.send = o.SendBirthday != 0;
    p.salutation = o.InsertSalutation != 0;
    p.text = WithSignature(ctx, o.BirthdayText);
    // With no stored time, the page keeps its default time fields.
    if (o.BirthdaySendTime) {
        p.hour = o.BirthdaySendTime->hour;
        p.minute = o.BirthdaySendTime->minute;
        p.second = o.BirthdaySendTime->second;
    }
    p.confirm = ctx.ini.BirthdayConfirm != 0;
    return p;
}

bool SaveBirthdayPage(AppContext& ctx, UiPort& ui, const BirthdayPage& p) {
    // The text rules apply only when sending is on, so with sending off an empty text or one with
    // a quote is stored.
    if (p.send) {
        if (p.text.empty()) {
            ui.MessageBox("生日祝福内容不能为空!", kCaption, MsgIcon::None);
            return false;
        }
        if (Contains(p.text, "'")) {
            ui.MessageBox("生日祝福内容不能包含[']符号!", kCaption, MsgIcon::None);
            return false;
        }
    }
    // A time the picker does not hold is refused rather than stored as "-1:-1:-1".
    if (p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59) {
        ui.MessageBox("生日祝福的发送时间无效，请重新选择!", kCaption, MsgIcon::None);
        return false;
    }
    // Only the time matters; it is stored as a date value on 1900-01-01.
    DateTime time{1900, 1, 1, p.hour, p.minute, p.second};
    // The signature is appended if missing, and that same text goes both to the table and to
    // ctx.options.
    const std::string text = WithSignature(ctx, p.text);
    if (!ctx.db.Execute("UPDATE 系统选项表 SET 发送生日祝福=?, 插入称呼=?,  发送时间=?, 生日祝福内容=?",
                        {p.send ? 1 : 0, p.salutation ? 1 : 0, SqlDate{time}, text}))
        return DbFailed(ctx, ui);
    SystemOptions& o = ctx.options;
    o.SendBirthday = p.send;
    o.InsertSalutation = p.salutation;
    o.BirthdaySendTime = time;
    o.BirthdayText = text;
    ctx.SetupIni().WriteString(kIniSection, "BirthDaySMSConfirm", p.confirm ? "1" : "0");
    ctx.ini.BirthdayConfirm = p.confirm;
    return true;
}

// ------------------------------------------------------------------------- receive settings

bool ReceivePageAvailable(const AppContext& ctx) {
    // Only online sessions with right 2 or 4 load or send this page.
    return ctx.session.Online && (ctx.session.CurRight == 2 || ctx.session.CurRight == 4);
}

ReceivePage LoadReceivePage(AppContext& ctx, ServiceClient& client) {
    ReceivePage p;
    if (!ReceivePageAvailable(ctx)) return p;
    std::string reply;
    client.Get(ctx.session.CurServer + "GetSMSRespond.asp", "ActiveID=" + ctx.session.ActiveID, reply);
    XmlReply x(reply);
    // Without an ErrorNum, or with a code other than 0 or 2006, the page comes back as
    // constructed, with enabled at its default.
    if (!x.FindChild("ErrorNum")) return p;
    const std::string code = x.ChildText();
    if (code != "0" && code != "2006") return p;
    p.enabled = true;
    auto field = [&](const char* name) { return x.FindChild(name) ? x.ChildText() : std::string(); };
    p.forwardType = TextToInt(field("ForwardType"));
    // A ForwardType outside 0..2 falls back to 0.
    if (p.forwardType < 0 || p.forwardType > 2) p.forwardType = 0;
    p.forwardPhone = field("ForwardPhone");
    // The service's no-forwarding placeholder is shown as an empty field; SaveReceivePage puts it
    // back.
    if (p.forwardPhone == kNoForwardPhone) p.forwardPhone.clear();
    p.respond = TextToInt(field("RespondType")) != 0;
    const std::string content = field("Content");
    // An empty stored answer shows kDefaultAnswer without the signature. A stored answer gets the
    // signature appended if missing.
    p.content = content.empty() ? std::string(kDefaultAnswer) : WithSignature(ctx, content);
    return p;
}

bool SaveReceivePage(AppContext& ctx, ServiceClient& client, UiPort& ui, const ReceivePage& p) {
    // Validation runs before the availability check, so bad input is refused even when nothing
    // would be sent.
    if (p.forwardType != 0 && !IsValidPhoneNumber(p.forwardPhone)) {
        ui.MessageBox("手机号码格式不正确(小灵通为11或12位0开头,手机为11位1开头)，请重新输入!", kCaption, MsgIcon::None);
        return false;
    }
    if (p.respond && p.content.empty()) {
        ui.MessageBox("接收短信自动应答内容不能空!", kCaption, MsgIcon::None);
        return false;
    }
    // Unavailable (offline or another right) counts as saved: true, with no request.
    if (!ReceivePageAvailable(ctx)) return true;
    const int forwardType = p.forwardType >= 0 && p.forwardType <= 2 ? p.forwardType : 0;
    std::string phone = p.forwardPhone;
    // Forwarding off with no phone sends kNoForwardPhone instead of an empty value. A phone typed
    // while forwarding is off is still sent as typed.
    if (forwardType == 0 && phone.empty()) phone = kNoForwardPhone;
    // An empty answer is replaced by kDefaultAnswer before the signature is appended if missing.
    const std::string content = WithSignature(ctx, p.content.empty() ? std::string(kDefaultAnswer) : p.content);
    std::string encodedPhone, encodedContent, why;
    if (!TryEncodeParamValue(phone, encodedPhone, &why) || !TryEncodeParamValue(content, encodedContent, &why)) {
        ui.MessageBox("设置短信转发和自动应答参数服务器失败!", kCaption, MsgIcon::None);
        return false;
    }
    const std::string query = "ActiveID=" + ctx.session.ActiveID + "&ForwardType=" + std::to_string(forwardType) +
                              "&ForwardPhone=" + encodedPhone + "&RespondType=" + (p.respond ? "1" : "0") +
                              "&Content=" + encodedContent;
    std::string reply;
    client.Get(ctx.session.CurServer + "SetSMSRespond.asp", query, reply);
    XmlReply x(reply);
    // Here only ErrorNum "0" counts as success, while the load also accepts 2006.
    if (!x.FindChild("ErrorNum") || x.ChildText() != "0") {
        ui.MessageBox("设置短信转发和自动应答参数服务器失败!", kCaption, MsgIcon::None);
        return false;
    }
    return true;
}

// ------------------------------------------------------------------------- proxy

ProxySettings LoadProxySettings(const AppContext& ctx) {
    const IniFile& ini = ctx.SetupIni();
    ProxySettings p;
    p.server = ini.GetString(kIniSection, "ProxyServer", "");
    p.port = ini.GetString(kIniSection, "ProxyPort", "");
    p.user = ini.GetString(kIniSection, "ProxyUser", "");
    p.password = ini.GetString(kIniSection, "ProxyPwd", "");
    // IsProxy defaults to "0", so a file without the key means no proxy.
    p.use = TextToInt(ini.GetString(kIniSection, "IsProxy", "0")) != 0;
    return p;
}

bool SaveProxySettings(const AppContext& ctx, const ProxySettings& p) {
    const IniFile& ini = ctx.SetupIni();
    // Each write stands before && ok, so every key is attempted even after one fails. The result
    // is true only when all five writes succeeded.
    bool ok = ini.WriteString(kIniSection, "ProxyServer", p.server);
    ok = ini.WriteString(kIniSection, "ProxyPort", p.port) && ok;
    ok = ini.WriteString(kIniSection, "ProxyUser", p.user) && ok;
    ok = ini.WriteString(kIniSection, "ProxyPwd", p.password) && ok;
    ok = ini.WriteInt(kIniSection, "IsProxy", p.use ? 1 : 0) && ok;
    return ok;
}

bool ApplyProxySettings(const ProxySettings& p, ServiceClient& client) {
    // The result of clearing the proxy is not used, so turning it off always reports true.
    if (!p.use) {
        client.SetProxy("", "", "");  // names no host: the client goes direct
        return true;
    }
    return client.SetProxy(p.HostPort(), p.user, p.password);
}

bool TestProxy(const AppContext& ctx, UiPort& ui, const ProxySettings& p, int limitMs) {
    // A separate client with limitMs for both of its limits, so the test leaves the main client's
    // limits and proxy unchanged.
    ServiceClient probe(ctx.InstallDir(), limitMs, limitMs);
    std::string reply;
    // The probe goes through the proxy named on the page whether or not p.use is set. It passes
    // only when SetProxy succeeds and the POST returns kOk.
    const bool ok = probe.SetProxy(p.HostPort(), p.user, p.password) &&
                    probe.ProbePost(DefaultServiceHost(ctx) + "/qorv/UpdateFileList.asp", reply) == ServiceClient::kOk;
    if (ok)
        ui.MessageBox("测试HTTP代理服务成功！", kCaption, MsgIcon::Information);
    else
        ui.MessageBox("测试HTTP代理服务失败！", "测试失败", MsgIcon::Warning);
    return ok;
}

}  // namespace dovl
