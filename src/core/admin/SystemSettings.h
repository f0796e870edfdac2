#pragma once
// The four pages of the settings dialog, without a window: what each page shows, and the
// save of each page with its checks and messages. Every save writes the in-memory value only
// after its store succeeded.
#include <string>

namespace dovl {

class AppContext;
class ServiceClient;
class UiPort;

// "系统参数设置".
struct SystemParamPage {
    bool backupBeforeClear = false;  // 清除前备份
    bool autoRun = false;            // 开机自动运行
    bool insertSegmentInfo = false;  // 插入分段信息
    int keepDays = 0;                // 记录保存期限
    bool checkNewVersion = false;    // 检查新版本
    std::string signature;           // 短信落款
    int signaturePosition = 1;       // 落款位置: 1 at the end, 2 at the front
    bool soundOnIncoming = false;    // setup.ini SMSSoundIncome
    bool autoSaveDb = false;         // setup.ini AutoSaveDB
    bool trayIcon = false;           // setupNew.ini NOTIFYICON
    bool useDomainName = false;      // setupNew.ini YuName
};

inline constexpr int kSignatureMaxChars = 40;
inline constexpr int kKeepDaysMin = 7;
inline constexpr int kKeepDaysSpinMax = 100;

// Where start-with-the-system is kept: an XDG autostart entry naming the program.
struct AutostartEntry {
    std::string desktopFile;  // e.g. ~/.config/autostart/dovl.desktop
    std::string program;      // the full path of the running program
};
// $XDG_CONFIG_HOME/autostart/dovl.desktop, else $HOME/.config/autostart/dovl.desktop.
std::string DefaultAutostartFile();
// Writes (on) or removes (off) the entry; false when that failed.
bool SetAutostart(const AutostartEntry& entry, bool on);

SystemParamPage LoadSystemParamPage(const AppContext& ctx);
// The checks, the UPDATE of 系统选项表, the ini keys (written even when the UPDATE failed) and
// the autostart entry; false with the message shown when a check fails or the UPDATE failed.
bool SaveSystemParamPage(AppContext& ctx, UiPort& ui, const SystemParamPage& page, const AutostartEntry& autostart);

// "生日祝福设置".
struct BirthdayPage {
    bool send = false;         // 发送生日祝福
    int hour = 8, minute = 0, second = 0;  // 发送时间 (-1 where the picker holds no time)
    bool salutation = false;   // 插入称呼
    std::string text;          // 生日祝福内容
    bool confirm = false;      // setup.ini BirthDaySMSConfirm
};
// The stored values; the text gets the signature appended when it does not contain it.
BirthdayPage LoadBirthdayPage(const AppContext& ctx);
bool SaveBirthdayPage(AppContext& ctx, UiPort& ui, const BirthdayPage& page);

// "接收短信设置": kept by the service.
struct ReceivePage {
    bool enabled = false;       // false: every control of the page is disabled
    int forwardType = 0;        // 0 off, 1 all ("全部转发"), 2 only while offline ("离线转发")
    std::string forwardPhone;
    bool respond = false;       // automatic answer on
    std::string content;
};
inline constexpr const char* kNoForwardPhone = "13800000000";
inline constexpr const char* kDefaultAnswer = "您的短信回复已收到,谢谢!";
// Online with a right (CurRight) of 2 or 4: the rights that receive replies.
bool ReceivePageAvailable(const AppContext& ctx);
// "GetSMSRespond.asp" when available; a disabled page otherwise or when the reply is refused.
ReceivePage LoadReceivePage(AppContext& ctx, ServiceClient& client);
// The checks, then "SetSMSRespond.asp" when available; succeeds without a request otherwise.
bool SaveReceivePage(AppContext& ctx, ServiceClient& client, UiPort& ui, const ReceivePage& page);

// "代理服务设置": setup.ini IsProxy, ProxyServer, ProxyPort, ProxyUser, ProxyPwd.
struct ProxySettings {
    bool use = false;
    std::string server, port, user, password;
    // "host:port" as the transport takes it.
    std::string HostPort() const { return port.empty() ? server : server + ":" + port; }
};
ProxySettings LoadProxySettings(const AppContext& ctx);
// Writes the five keys; setup.ini stays readable by its owner only (it holds the password).
bool SaveProxySettings(const AppContext& ctx, const ProxySettings& proxy);
// Puts the proxy on `client` for every later request, or takes it off when not in use; false
// when the proxy is in use but names no host and port.
bool ApplyProxySettings(const ProxySettings& proxy, ServiceClient& client);
// The proxy test: "UpdateFileList.asp" of the default service host through the proxy, on a
// client of its own (the program's client keeps its settings); shows the outcome.
bool TestProxy(const AppContext& ctx, UiPort& ui, const ProxySettings& proxy, int limitMs = 30000);

}  // namespace dovl
