#pragma once
// Keeps the service session alive (timer 1), shows the balance, and ends the session when the
// program closes. The window calls KeepAlive on each tick of timer 1, RefreshBalance after
// every operation that changes the balance, and CloseSession from its close request.
#include <functional>
#include <string>

namespace dovl {

class AppContext;
class ServiceClient;
class UiPort;

// The texts of the keep-alive and the exit sequence.
inline constexpr const char* kTextNotConnected = "尚未连接到短信服务器";
inline constexpr const char* kTextCheckingLink = "正在检测与服务器的连接......";
inline constexpr const char* kTextLinkKept = "与服务器保持连接成功";
inline constexpr const char* kTextRemoteLoginFailed = "远程登录失败";
inline constexpr const char* kTextLinkLostBalloon = "与短信服务器连接失败，请重新登录!";
inline constexpr const char* kBalloonTitle = "鸥讯通";
inline constexpr int kBalloonMs = 10000;
inline constexpr const char* kLogHeartbeatFailed = "心跳失败";
inline constexpr const char* kCloseQuestion = "正在检查是否有异常短信记录，你确定现在关闭软件吗？！";
inline constexpr const char* kCloseQuestionCaption = "温馨提示！！！";

// The balance pane of the status bar (pane 3): its text and width in pixels.
struct BalancePane {
    std::string text;
    int width = 160;
};

enum class KeepAliveOutcome {
    NotOnline,    // offline: only the connection text was set
    Alive,        // the service answered; failures back to 0
    Failed,       // one failure, still online
    WentOffline,  // the second failure in a row: now offline
    Skipped,      // another exchange was running: nothing counted, nothing shown
};

enum class CloseOutcome {
    Close,      // the window destroys the abnormal-number reminder and closes
    Cancelled,  // the user cancelled: the program keeps running, still online
};

class SessionKeeper {
public:
    SessionKeeper(AppContext& ctx, ServiceClient& client, UiPort& ui);

    // Timer 1 ("HeartBeat.asp"). Two failures in a row take the session offline.
    KeepAliveOutcome KeepAlive();
    // Consecutive failed keep-alives of the current login.
    int KeepAliveFailures() const { return m_failures; }
    // Starts the count afresh; KeepAlive also does this by itself on the first tick after a
    // new login (a new ActiveID), so the window need not call it.
    void ResetKeepAliveFailures() { m_failures = 0; }

    // Reloads the balance from "GetSMSStock.asp" when `fetch`, subtracts `used` (no lower
    // bound) and returns the balance pane to show; offline the pane text is empty and no page
    // is called.
    const BalancePane& RefreshBalance(bool fetch, long long used);
    const BalancePane& Balance() const { return m_balance; }

    // The exit sequence: the white-list switch-off, the abnormal-number question, "Logoff.asp",
    // the log line, the backup on exit. Offline it calls no page and writes nothing.
    CloseOutcome CloseSession();

    // Hook of the abnormal-number check (failed numbers and white lists, built later): true
    // while that check has not yet come back empty since the last send. Unset: never pending.
    std::function<bool()> abnormalCheckPending;
    // Hook of the rotating database copy made on exit when AutoSaveDB is on (backup and
    // restore, built later). Unset: nothing is copied.
    std::function<void()> rotatingBackupOnExit;

private:
    AppContext& m_ctx;
    ServiceClient& m_client;
    UiPort& m_ui;
    int m_failures = 0;
    std::string m_countedId;  // the ActiveID whose failures m_failures counts
    BalancePane m_balance;
};

// True when the last exchange of `client` was refused because another one was running (a tick
// that arrived while the window waited): such a tick is skipped, not counted as a failure.
bool ExchangeWasNested(const ServiceClient& client);

}  // namespace dovl
