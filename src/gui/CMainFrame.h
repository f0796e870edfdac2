#pragma once
// The one top-level window: menu bar, tool bar and announcement bar, the navigation bar and the
// working views in splitters, the status bar with the login state, the tray icon, the new-reply
// pop-up, the frame's timers and the command table with its rights checks.
#include <QMainWindow>
#include <QMap>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FrameHooks.h"
#include "UiPort.h"
#include "ViewKind.h"
#include "app/LoginFlow.h"
#include "send/SendDraft.h"

class QAction;
class QLabel;
class QProgressBar;
class QSplitter;
class QTimer;
class QToolBar;

namespace dovl {

class AppContext;
class CLoginView;
class CNavigationBar;
class CNewReplyPopup;
class QtUiPort;
class ServiceClient;

struct FrameOptions {
    // Run the software-information exchange at construction.
    bool fetchSoftwareInfo = true;
    // Start the frame's timers (tests call OnTimer directly).
    bool startTimers = true;
    // Whether the desktop offers a tray; unset asks the desktop.
    std::optional<bool> trayAvailable;
    // Time limits of the frame's service client.
    int getLimitMs = 30000;
    int postLimitMs = 60000;
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    using ViewFactory = std::function<QWidget*(QWidget* parent)>;

    // Timer ids and their periods.
    static constexpr int kTimerKeepAlive = 1;
    static constexpr int kTimerReplies = 2;
    static constexpr int kTimerSweep = 3;
    static constexpr int kTimerReports = 5;
    static constexpr int kTimerFollowUp = 6;
    static constexpr int kTimerAbnormal = 7;
    static constexpr int kNavWidth = 160;
    static constexpr int kNavMinWidth = 150;
    static constexpr int kSideTopHeight = 150;

    CMainFrame(AppContext& ctx, QtUiPort& ui, FrameOptions options = {}, QWidget* parent = nullptr);
    ~CMainFrame() override;

    AppContext& Context() { return m_ctx; }
    ServiceClient& Client() { return *m_client; }
    QtUiPort& Ui() { return m_ui; }
    FrameHooks& Hooks() { return m_hooks; }

    // --- commands ---
    // Runs a command of the menu, tool bar or tray (menu ids that forward run their target).
    void ExecuteCommand(int id);
    bool IsCommandEnabled(int id) const;
    // Later work installs the dialog of a command; the command becomes enabled. For the
    // commands with checks (130, 32880, 32915) the handler runs after the frame's checks.
    void RegisterCommand(int id, std::function<void()> handler);
    // The query mode set by 32880 (1) and 32915 (2) for the account query dialog.
    int QueryMode() const { return m_queryMode; }
    QAction* Action(int id) const { return m_actions.value(id).value(0); }

    // --- views ---
    void SwitchView(ViewKind kind);
    ViewKind CurrentView() const { return m_currentKind; }
    QWidget* WorkingView() const { return m_view; }
    CLoginView* LoginView() const;
    void ShowSendLayout() { SwitchView(ViewKind::Send); }
    void ShowContactsLayout() { SwitchView(ViewKind::Contacts); }
    void ShowTalkLayout() { SwitchView(ViewKind::Talk); }
    void ShowRecordsLayout() { SwitchView(ViewKind::Records); }
    void ShowRemindersLayout() { SwitchView(ViewKind::Reminders); }
    void ShowPhrasesLayout() { SwitchView(ViewKind::Phrases); }
    // Later work installs its working view; the navigation item becomes enabled.
    void SetViewFactory(ViewKind kind, ViewFactory factory);
    // Later work installs the left column: folder tree over card list, or the conversation list.
    void SetSidePaneFactories(ViewFactory folderTree, ViewFactory cardList, ViewFactory talkList);
    // Only the conversation list, keeping the other two.
    void SetTalkListFactory(ViewFactory talkList);
    CNavigationBar* Navigation() const { return m_nav; }
    QSplitter* OuterSplitter() const { return m_outer; }
    // The left column of the working area (hidden while the login view shows).
    QSplitter* SidePanes() const { return m_side; }

    // The numbers chosen in the address book, the reply page or the recipient picker, waiting
    // for the send screen to take them.
    std::vector<std::string>& PendingRecipients() { return m_pendingRecipients; }
    // The message being written on the send screen; it outlives the screen, which is made anew
    // at every switch to the send layout, and belongs to the account logged in.
    SendDraft& Draft() { return m_sendDraft; }

    // --- status bar ---
    void SetLoginState(const QString& text, bool online);
    void SetStatusText(const QString& text);
    // The balance pane (the fourth pane) with its width.
    void SetBalanceText(const QString& text, int width);
    QString BalanceText() const;
    bool BalancePaneShown() const;
    QString LoginStateText() const;
    QString StatusText() const;
    bool OnlineIconShown() const { return m_onlineIcon; }
    void ProgressStart(int range);
    void ProgressSet(int position);
    void ProgressHide();
    QProgressBar* ProgressPane() const { return m_progress; }

    // --- tray ---
    bool HasTrayIcon() const { return m_tray != nullptr; }
    QSystemTrayIcon* TrayIcon() const { return m_tray; }
    void ShowBalloonTip(const QString& title, const QString& text, MsgIcon icon, int timeoutMs);
    void RestoreFromTray();
    // True when minimising hides the window (NOTIFYICON 1 and a tray to come back from).
    bool HidesToTray() const;

    // --- size ---
    // Sizes and places the window to fit `available` (a screen's geometry without its task
    // bars), window frame included.
    void FitToScreen(const QRect& available);

    // --- timers ---
    void OnTimer(int id);
    void RearmTimer(int id, int periodMs);
    int TimerPeriod(int id) const;
    // A period divided by setup.ini's TimerDivisor (never below one second when divided).
    int ScaledPeriod(int periodMs) const;
    bool TimerActive(int id) const;
    // True while an exchange with the service waits or another tick runs: a tick then is
    // skipped. An open dialog or message box is no reason: the ticks run under it.
    bool IsBusy() const;
    // True while a tick does its work.
    bool InTick() const { return m_tickDepth > 0; }

    // --- login ---
    // The window's part of the work after a login that ended online or offline with local data.
    void AfterLogin(LoginResult result);
    // True when the version check asked the program to end before the window was shown.
    bool ExitPending() const { return m_exitPending; }

    // True when the current branding is one of the first three built-in variants (they get the
    // announcement page, the agent-sign notice and the first login picture).
    static bool CoreBranding(const AppContext& ctx);

    // --- notices ---
    CNewReplyPopup* NewReplyPopup() const { return m_popup; }
    void ShowAbout();
    // The announcement bar's page (only for the first three built-in variants).
    QToolBar* AnnouncementBar() const { return m_announce; }

signals:
    // The frame has closed (after its exit sequence); the application ends.
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBars();
    void CreateStatusBar();
    void CreateClientArea();
    void CreateTray();
    void CreateTimers();
    void BuildSidePanes(bool talk);
    void UpdateCommandStates();
    QAction* AddAction(int id, const QString& text);
    void RunLater(int id);
    bool CallHandler(int id);
    void RequestExit();
    void OnPopupItem(int id);
    void OnUpdateViews(int hint);
    void RunTick(int id);
    void TickKeepAlive();

    AppContext& m_ctx;
    QtUiPort& m_ui;
    FrameOptions m_options;
    FrameHooks m_hooks;
    std::unique_ptr<ServiceClient> m_client;

    QMap<int, QList<QAction*>> m_actions;  // a command may appear in the menu and the tool bar
    QMap<int, std::function<void()>> m_handlers;
    int m_queryMode = 0;
    std::vector<std::string> m_pendingRecipients;
    SendDraft m_sendDraft;
    int m_timerDivisor = 1;

    CNavigationBar* m_nav = nullptr;
    QSplitter* m_outer = nullptr;
    QSplitter* m_inner = nullptr;
    QSplitter* m_side = nullptr;
    QWidget* m_workHost = nullptr;
    QWidget* m_view = nullptr;
    ViewKind m_currentKind = ViewKind::Login;
    QMap<ViewKind, ViewFactory> m_viewFactories;
    ViewFactory m_folderTreeFactory, m_cardListFactory, m_talkListFactory;
    bool m_sideIsTalk = false;
    bool m_sideBuilt = false;
    bool m_innerSized = false;

    QToolBar* m_toolbar = nullptr;
    QToolBar* m_announce = nullptr;
    QLabel* m_loginState = nullptr;
    QLabel* m_stateIcon = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_blank = nullptr;
    QProgressBar* m_progress = nullptr;
    bool m_onlineIcon = false;

    QSystemTrayIcon* m_tray = nullptr;
    bool m_trayAvailable = false;
    CNewReplyPopup* m_popup = nullptr;

    QMap<int, QTimer*> m_timers;
    int m_tickDepth = 0;
    int m_waitDepth = 0;
    bool m_maximized = false;
    bool m_exitPending = false;
    bool m_closing = false;
};

}  // namespace dovl
