#include "CMainFrame.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "CAboutDialog.h"
#include "CGuideViewer.h"
#include "CLoginView.h"
#include "CNavigationBar.h"
#include "CNewReplyPopup.h"
#include "CPlaceholderView.h"
#include "CommandIds.h"
#include "GuiIcons.h"
#include "Links.h"
#include "QtUiPort.h"
#include "Updater.h"
#include "app/AppContext.h"
#include "service/ServiceClient.h"

namespace dovl {

namespace {

// The timers and their periods in milliseconds.
constexpr std::pair<int, int> kTimerPeriods[] = {
    {CMainFrame::kTimerKeepAlive, 130000}, {CMainFrame::kTimerReplies, 70000}, {CMainFrame::kTimerSweep, 240000},
    {CMainFrame::kTimerReports, 60000},    {CMainFrame::kTimerFollowUp, 5000}, {CMainFrame::kTimerAbnormal, 3000},
};

// Menu commands that only forward to a tool-bar command.
int ForwardTarget(int id) {
    switch (id) {
    case kCmdMenuLogin: return kCmdLogin;
    case kCmdMenuUserManage: return kCmdUserManage;
    case kCmdMenuBillQuery: return kCmdBillQuery;
    case kCmdMenuRestore: return kCmdRestore;
    case kCmdMenuSettings: return kCmdSettings;
    case kCmdMenuGuide: return kCmdGuide;
    default: return id;
    }
}

// Commands whose dialog or work belongs to later screens: enabled once registered.
constexpr int kLaterCommands[] = {kCmdUserManage,   kCmdBillQuery,     kCmdRestore,   kCmdSettings,
                                  kCmdBirthdayPrompt, kCmdBackupLocal, kCmdBackupServer, kCmdChangePassword,
                                  kCmdHistory,      kCmdDownloadAuthorised, kCmdBillDetail, kCmdPurchaseQuery,
                                  kCmdPurchaseQuery2, kCmdTaskSweep};

// What a command or item whose screen is not part of this build says when pointed at.
const QString kNotYetAvailable = QStringLiteral("该功能尚未开放");

// The window's size where the screen has room for it.
constexpr QSize kPreferredSize(1100, 720);
// The window frame (title bar and borders) that the window manager adds, until the window is
// shown and the real frame is known.
constexpr QMargins kAssumedFrame(8, 34, 8, 8);

// Counts a running operation for the length of its scope.
struct DepthScope {
    explicit DepthScope(int& depth) : d(depth) { ++d; }
    ~DepthScope() { --d; }
    int& d;
};

void Notice(UiPort& ui, const std::string& text) { ui.MessageBox(text, "提示", MsgIcon::Information); }

}  // namespace

bool CMainFrame::CoreBranding(const AppContext& ctx) {
    const std::string& name = ctx.Branding().Ini_Name;
    for (int i = 1; i <= 3; ++i)
        if (ctx.brandingTable[static_cast<size_t>(i)].Ini_Name == name) return true;
    return false;
}

CMainFrame::CMainFrame(AppContext& ctx, QtUiPort& ui, FrameOptions options, QWidget* parent)
    : QMainWindow(parent), m_ctx(ctx), m_ui(ui), m_options(options) {
    // Construction: the service client, then the software-information exchange.
    m_client = std::make_unique<ServiceClient>(ctx.InstallDir(), options.getLimitMs, options.postLimitMs);
    // While an exchange waits the window keeps painting; user input waits, and timer ticks
    // that arrive meanwhile see the exchange and skip their work.
    m_client->SetWhileWaiting([this] {
        DepthScope scope(m_waitDepth);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // The same while a database file is locked by another process (dovl-cli, a second window):
    // the write waits for it without freezing the window.
    m_ctx.db.SetWhileBusy([this] {
        DepthScope scope(m_waitDepth);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    m_ui.SetFrame(this);
    if (options.fetchSoftwareInfo) FetchSoftwareInfo(m_ctx, *m_client, m_ui);

    // Window creation.
    setWindowTitle(QStringLiteral("鸥讯通"));
    setWindowIcon(AppIcon());
    CreateStatusBar();
    CreateActions();
    CreateMenus();
    CreateToolBars();
    CreateTray();
    m_popup = new CNewReplyPopup(this);
    connect(m_popup, &CNewReplyPopup::itemChosen, this, &CMainFrame::OnPopupItem);
    connect(&m_ui, &QtUiPort::viewsNeedUpdate, this, &CMainFrame::OnUpdateViews);
    CreateTimers();
    CreateClientArea();
    UpdateCommandStates();
    QScreen* display = screen() ? screen() : QGuiApplication::primaryScreen();
    if (display) FitToScreen(display->availableGeometry());
    else resize(kPreferredSize);
}

CMainFrame::~CMainFrame() {
    for (QTimer* t : m_timers) t->stop();
    m_ui.SetFrame(nullptr);
}

// ---------------------------------------------------------------- commands

QAction* CMainFrame::AddAction(int id, const QString& text) {
    auto* action = new QAction(text, this);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    m_actions[id].append(action);
    return action;
}

void CMainFrame::CreateActions() {
    AddAction(kCmdMenuLogin, QStringLiteral("登录(&L)"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    AddAction(kCmdChangePassword, QStringLiteral("修改密码"));
    AddAction(kCmdClearData, QStringLiteral("清除数据"));
    AddAction(kCmdHistory, QStringLiteral("历史记录"));
    AddAction(kCmdExit, QStringLiteral("退出(&X)"));
    AddAction(kCmdMenuUserManage, QStringLiteral("帐户管理"));
    AddAction(kCmdMenuBillQuery, QStringLiteral("帐单查询"));
    AddAction(kCmdPurchaseQuery, QStringLiteral("查询充值记录"));
    AddAction(kCmdDownloadAuthorised, QStringLiteral("下载已授权号码"));
    AddAction(kCmdBackupLocal, QStringLiteral("备份数据到本地"));
    AddAction(kCmdBackupServer, QStringLiteral("备份数据到服务器"));
    AddAction(kCmdMenuRestore, QStringLiteral("数据还原"));
    AddAction(kCmdMenuSettings, QStringLiteral("系统设置"));
    AddAction(kCmdMenuGuide, QStringLiteral("使用指南"));
    AddAction(kCmdWebSite, QStringLiteral("访问企业网站(&W)"));
    AddAction(kCmdMail, QStringLiteral("发邮件给我们(&E)"));
    AddAction(kCmdWhiteListSystem, QStringLiteral("自助白名单管理系统"));
    AddAction(kCmdAbout, QStringLiteral("关于(&A)..."));

    // The tool bar's own commands.
    const struct {
        int id;
        const char* text;
        const char* glyph;
        QColor color;
    } buttons[] = {
        {kCmdLogin, "登录", "登", QColor(50, 120, 215)},      {kCmdUserManage, "用户管理", "户", QColor(60, 160, 100)},
        {kCmdBillQuery, "帐单查询", "帐", QColor(220, 140, 40)}, {kCmdUpgrade, "软件升级", "升", QColor(140, 90, 200)},
        {kCmdBackup, "数据备份", "备", QColor(40, 150, 170)},  {kCmdRestore, "数据还原", "还", QColor(200, 90, 80)},
        {kCmdSettings, "系统设置", "设", QColor(100, 110, 130)}, {kCmdGuide, "使用指南", "助", QColor(230, 170, 30)},
    };
    for (const auto& b : buttons) {
        const QString text = QString::fromUtf8(b.text);
        AddAction(b.id, text)->setIcon(GlyphIcon(QString::fromUtf8(b.glyph), b.color));
    }
}

void CMainFrame::CreateMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("Menu Bar"));
    auto add = [this](QMenu* menu, int id) { menu->addAction(Action(id)); };

    QMenu* file = bar->addMenu(QStringLiteral("文件(&F)"));
    add(file, kCmdMenuLogin);
    add(file, kCmdChangePassword);
    file->addSeparator();
    add(file, kCmdClearData);
    add(file, kCmdHistory);
    file->addSeparator();
    add(file, kCmdExit);

    QMenu* business = bar->addMenu(QStringLiteral("业务(&B)"));
    add(business, kCmdMenuUserManage);
    add(business, kCmdMenuBillQuery);
    add(business, kCmdPurchaseQuery);
    add(business, kCmdDownloadAuthorised);

    QMenu* data = bar->addMenu(QStringLiteral("数据(&D)"));
    add(data, kCmdBackupLocal);
    add(data, kCmdBackupServer);
    add(data, kCmdMenuRestore);

    QMenu* tools = bar->addMenu(QStringLiteral("工具(&T)"));
    add(tools, kCmdMenuSettings);

    QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
    add(help, kCmdMenuGuide);
    add(help, kCmdWebSite);
    add(help, kCmdMail);
    add(help, kCmdWhiteListSystem);
    help->addSeparator();
    add(help, kCmdAbout);

    // A command that is not available yet says so when pointed at.
    for (QMenu* menu : {file, business, data, tools, help}) menu->setToolTipsVisible(true);
}

void CMainFrame::CreateToolBars() {
    m_toolbar = addToolBar(QStringLiteral("工具栏"));
    m_toolbar->setObjectName(QStringLiteral("工具栏"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(32, 32));
    m_toolbar->setMovable(false);
    for (int id = kCmdLogin; id <= kCmdGuide; ++id) {
        m_toolbar->addAction(Action(id));
        if (id != kCmdBackup) continue;
        // "数据备份" is a drop-down: its menu holds the two backup commands.
        auto* menu = new QMenu(this);
        menu->setToolTipsVisible(true);
        menu->addAction(AddAction(kCmdBackupLocal, QStringLiteral("备份到本地")));
        menu->addAction(AddAction(kCmdBackupServer, QStringLiteral("备份到服务器")));
        Action(kCmdBackup)->setMenu(menu);
        if (auto* button = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(Action(kCmdBackup))))
            button->setPopupMode(QToolButton::InstantPopup);
    }

    // The announcement bar: no web view is available here, so it shows a line with a link to
    // the announcement page, opened in the desktop's browser.
    addToolBarBreak();
    m_announce = addToolBar(QStringLiteral("岚拓公告"));
    m_announce->setObjectName(QStringLiteral("岚拓公告"));
    m_announce->setMovable(false);
    if (CoreBranding(m_ctx)) {
        const std::string page = "http://" + DefaultServiceHost(m_ctx) + "/qorv/ADToolBarPage.asp";
        auto* label = new QLabel(QStringLiteral("  岚拓公告：<a href=\"#\">查看最新公告与优惠信息</a>"), m_announce);
        label->setTextFormat(Qt::RichText);
        label->setToolTip(QString::fromStdString(page));
        connect(label, &QLabel::linkActivated, this, [page] { OpenLink(page); });
        m_announce->addWidget(label);
    } else {
        m_announce->hide();
    }
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    m_loginState = new QLabel(QStringLiteral("未登录"), bar);
    m_loginState->setFixedWidth(70);
    m_loginState->setAlignment(Qt::AlignCenter);
    m_stateIcon = new QLabel(bar);
    m_stateIcon->setFixedWidth(32);
    m_stateIcon->setAlignment(Qt::AlignCenter);
    m_stateIcon->setPixmap(LoginStateIcon(false));
    m_message = new QLabel(bar);
    m_message->setTextFormat(Qt::PlainText);
    m_blank = new QLabel(bar);
    m_blank->setFixedWidth(120);
    bar->addWidget(m_loginState);
    bar->addWidget(m_stateIcon);
    bar->addWidget(m_message, 1);
    bar->addWidget(m_blank);
}

void CMainFrame::CreateClientArea() {
    m_outer = new QSplitter(Qt::Horizontal, this);
    m_outer->setChildrenCollapsible(false);
    m_nav = new CNavigationBar(m_outer);
    m_nav->setMinimumWidth(kNavMinWidth);
    m_nav->SetBranding(m_ctx.Branding());
    connect(m_nav, &CNavigationBar::layoutChosen, this, &CMainFrame::SwitchView);
    // Choosing the "短信菜单" pane shows the send layout and tells the tree, as after a login.
    connect(m_nav, &CNavigationBar::menuPaneChosen, this, [this] {
        ShowSendLayout();
        m_nav->OnSessionChanged();
    });

    m_inner = new QSplitter(Qt::Horizontal, m_outer);
    m_inner->setChildrenCollapsible(false);
    m_side = new QSplitter(Qt::Vertical, m_inner);
    m_side->setChildrenCollapsible(false);
    m_workHost = new QWidget(m_inner);
    auto* hostLayout = new QVBoxLayout(m_workHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    m_outer->addWidget(m_nav);
    m_outer->addWidget(m_inner);
    m_outer->setStretchFactor(1, 1);
    m_outer->setSizes({kNavWidth, 1000});
    m_inner->setStretchFactor(1, 1);
    setCentralWidget(m_outer);

    for (ViewKind kind : {ViewKind::Send, ViewKind::Contacts, ViewKind::Talk, ViewKind::Records,
                          ViewKind::Reminders, ViewKind::Phrases})
        m_nav->SetItemEnabled(kind, false);
    SwitchView(ViewKind::Login);
}

bool CMainFrame::CallHandler(int id) {
    auto it = m_handlers.find(id);
    if (it == m_handlers.end() || !*it) return false;
    (*it)();
    return true;
}

void CMainFrame::ExecuteCommand(int id) {
    id = ForwardTarget(id);
    SessionInfo& session = m_ctx.session;
    switch (id) {
    case kCmdLogin:
        if (session.Online) Notice(m_ui, "系统已经登录");
        else SwitchView(ViewKind::Login);
        break;
    case kCmdUserManage:
        if (session.RightType != 1) {
            Notice(m_ui, "您不是管理员用户，不能做用户管理操作!");
            break;
        }
        CallHandler(id);
        break;
    case kCmdPurchaseQuery:
    case kCmdPurchaseQuery2:
        if (!session.Online) {
            Notice(m_ui, "您尚未在线登录!");
            break;
        }
        if (session.RightType != 1) {
            Notice(m_ui, "您不是管理员用户，不能做充值记录查询!");
            break;
        }
        m_queryMode = id == kCmdPurchaseQuery ? 1 : 2;
        CallHandler(id);
        break;
    case kCmdRestore:
        if (CallHandler(id)) m_ui.UpdateViews(kHintAddressBook);
        break;
    case kCmdUpgrade: StartUpdater(m_ctx, m_ui); break;
    case kCmdBackup: break;  // drop-down only
    case kCmdGuide: ShowUserGuide(this, m_ui); break;
    case kCmdClearData: ClearLocalData(m_ctx, m_ui); break;
    case kCmdWebSite: OpenLink(m_ctx.Branding().Help_WebSite); break;
    case kCmdMail: OpenLink(m_ctx.Branding().Help_Email, true); break;
    case kCmdWhiteListSystem: OpenLink(m_ctx.Branding().Software_Name); break;
    case kCmdRestoreWindow: RestoreFromTray(); break;
    case kCmdAbout: ShowAbout(); break;
    case kCmdExit: close(); break;
    default: CallHandler(id); break;  // the dialogs of later work
    }
}

bool CMainFrame::IsCommandEnabled(int id) const {
    if (QAction* action = Action(id)) return action->isEnabled();
    return m_handlers.contains(id);
}

void CMainFrame::RegisterCommand(int id, std::function<void()> handler) {
    m_handlers[id] = std::move(handler);
    UpdateCommandStates();
}

void CMainFrame::RunLater(int id) {
    QTimer::singleShot(0, this, [this, id] { ExecuteCommand(id); });
}

void CMainFrame::UpdateCommandStates() {
    auto setEnabled = [this](int id, bool on) {
        for (QAction* a : m_actions.value(id)) {
            a->setEnabled(on);
            // An empty tool tip gives the action's own text back.
            a->setToolTip(on ? QString() : kNotYetAvailable);
        }
    };
    for (int id : kLaterCommands) setEnabled(id, m_handlers.contains(id));
    for (int menuId : {kCmdMenuUserManage, kCmdMenuBillQuery, kCmdMenuRestore, kCmdMenuSettings})
        setEnabled(menuId, m_handlers.contains(ForwardTarget(menuId)));
    setEnabled(kCmdBackup, m_handlers.contains(kCmdBackupLocal) || m_handlers.contains(kCmdBackupServer));
    const BrandingInfo& b = m_ctx.Branding();
    // The link commands are off when the service supplied no usable link: they say that instead.
    auto setLink = [this](int id, bool on) {
        for (QAction* a : m_actions.value(id)) {
            a->setEnabled(on);
            a->setToolTip(on ? QString() : QStringLiteral("服务器未提供此链接"));
        }
    };
    setLink(kCmdWebSite, IsOpenableLink(b.Help_WebSite));
    setLink(kCmdMail, IsOpenableLink(b.Help_Email, true));
    setLink(kCmdWhiteListSystem, IsOpenableLink(b.Software_Name));
}

// ---------------------------------------------------------------- views

CLoginView* CMainFrame::LoginView() const { return qobject_cast<CLoginView*>(m_view); }

void CMainFrame::SetViewFactory(ViewKind kind, ViewFactory factory) {
    m_viewFactories[kind] = std::move(factory);
    m_nav->SetItemEnabled(kind, bool(m_viewFactories[kind]));
}

void CMainFrame::SetSidePaneFactories(ViewFactory folderTree, ViewFactory cardList, ViewFactory talkList) {
    m_folderTreeFactory = std::move(folderTree);
    m_cardListFactory = std::move(cardList);
    m_talkListFactory = std::move(talkList);
    m_sideBuilt = false;
    if (m_currentKind != ViewKind::Login) BuildSidePanes(m_currentKind == ViewKind::Talk);
}

void CMainFrame::SetTalkListFactory(ViewFactory talkList) {
    m_talkListFactory = std::move(talkList);
    if (m_currentKind == ViewKind::Talk) BuildSidePanes(true);
}

void CMainFrame::BuildSidePanes(bool talk) {
    while (m_side->count() > 0) delete m_side->widget(0);
    const ViewFactory& top = talk ? m_talkListFactory : m_folderTreeFactory;
    QWidget* topView = top ? top(m_side) : nullptr;
    if (!topView) topView = new CPlaceholderView(talk ? QStringLiteral("互动列表") : QStringLiteral("收件人目录"), m_side);
    QWidget* bottomView = m_cardListFactory ? m_cardListFactory(m_side) : nullptr;
    if (!bottomView) bottomView = new CPlaceholderView(QStringLiteral("名片列表"), m_side);
    m_side->addWidget(topView);
    m_side->addWidget(bottomView);
    m_side->setStretchFactor(1, 1);
    m_sideBuilt = true;
    m_sideIsTalk = talk;
    m_side->show();
    // The top row starts 150 pixels high; the person may move the divider afterwards.
    m_side->setSizes({kSideTopHeight, std::max(m_side->height() - kSideTopHeight, kSideTopHeight)});
}

void CMainFrame::SwitchView(ViewKind kind) {
    if (m_view && m_currentKind == kind) return;

    QWidget* view = nullptr;
    if (kind == ViewKind::Login) {
        auto* login = new CLoginView(m_ctx, *m_client, m_ui, m_workHost);
        connect(login, &CLoginView::loginFinished, this, &CMainFrame::AfterLogin);
        connect(login, &CLoginView::exitRequested, this, &CMainFrame::RequestExit);
        view = login;
    } else if (const ViewFactory& make = m_viewFactories.value(kind); make) {
        view = make(m_workHost);
    }
    if (!view) view = new CPlaceholderView(ViewCaption(kind), m_workHost);

    // The old view may be the one whose signal led here: it goes once control returns.
    if (QWidget* old = m_view) {
        old->hide();
        m_workHost->layout()->removeWidget(old);
        old->deleteLater();
    }
    m_workHost->layout()->addWidget(view);
    m_view = view;
    m_currentKind = kind;
    if (m_nav && kind != ViewKind::Login) m_nav->ShowCurrent(kind);

    // The left column: folder tree over card list, or the conversation list over the card
    // list in the conversation layout; the login view has the whole width.
    const bool talk = kind == ViewKind::Talk;
    if (kind == ViewKind::Login) {
        m_side->hide();
    } else {
        if (!m_sideBuilt || m_sideIsTalk != talk) BuildSidePanes(talk);
        m_side->show();
        if (!m_innerSized) {
            m_inner->setSizes({230, std::max(m_inner->width() - 230, 400)});
            m_innerSized = true;
        }
    }
    view->show();

    if (auto* login = qobject_cast<CLoginView*>(view)) login->OnInitialUpdate();
    if (talk) m_ui.UpdateViews(0);
}

void CMainFrame::OnUpdateViews(int hint) {
    // Views that want hints offer an invokable OnUpdate(int).
    auto tell = [hint](QWidget* w) {
        if (w && w->metaObject()->indexOfMethod("OnUpdate(int)") >= 0)
            QMetaObject::invokeMethod(w, "OnUpdate", Qt::DirectConnection, Q_ARG(int, hint));
    };
    tell(m_view);
    for (int i = 0; i < m_side->count(); ++i) tell(m_side->widget(i));
}

// ---------------------------------------------------------------- status bar

void CMainFrame::SetLoginState(const QString& text, bool online) {
    m_onlineIcon = online;
    m_stateIcon->setPixmap(LoginStateIcon(online));
    m_loginState->setText(text);
    ProgressHide();
    statusBar()->repaint();
}

void CMainFrame::SetStatusText(const QString& text) {
    if (m_message) m_message->setText(text);
}

void CMainFrame::SetBalanceText(const QString& text, int width) {
    if (!m_blank) return;
    m_blank->setText(text);
    // The given width at least; a longer text in a larger font still shows whole.
    m_blank->setMinimumWidth(width);
    m_blank->setMaximumWidth(QWIDGETSIZE_MAX);
}

QString CMainFrame::BalanceText() const { return m_blank ? m_blank->text() : QString(); }

bool CMainFrame::BalancePaneShown() const { return m_blank && !m_blank->isHidden(); }

QString CMainFrame::LoginStateText() const { return m_loginState->text(); }

QString CMainFrame::StatusText() const { return m_message ? m_message->text() : QString(); }

void CMainFrame::ProgressStart(int range) {
    if (!m_progress) {
        m_progress = new QProgressBar(statusBar());
        m_progress->setFixedWidth(200);
        m_progress->setMaximumHeight(16);
        statusBar()->insertWidget(3, m_progress);
    }
    m_progress->setRange(0, std::max(range, 0));
    m_progress->setValue(0);
    m_progress->show();
    statusBar()->repaint();
}

void CMainFrame::ProgressSet(int position) {
    if (!m_progress) return;
    m_progress->setValue(position);
    m_progress->repaint();  // long work runs on this thread: show each step now
}

void CMainFrame::ProgressHide() {
    if (!m_progress) return;
    statusBar()->removeWidget(m_progress);
    delete m_progress;
    m_progress = nullptr;
    // Removing a widget inserted before the balance pane hides that pane too: show it again.
    if (m_blank) m_blank->show();
}

// ---------------------------------------------------------------- tray

void CMainFrame::CreateTray() {
    m_trayAvailable = m_options.trayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable());
    if (!m_trayAvailable) return;  // the desktop has no tray: the program runs without one
    m_tray = new QSystemTrayIcon(AppIcon(), this);
    m_tray->setToolTip(QStringLiteral("鸥讯通"));
    auto* menu = new QMenu(this);
    menu->setTitle(QStringLiteral("托盘菜单"));
    const std::pair<const char*, int> items[] = {
        {"岚拓网站", kCmdWebSite}, {"打开鸥讯通", kCmdRestoreWindow}, {"退出鸥讯通", kCmdExit}, {"使用指南", kCmdGuide}};
    for (const auto& [text, id] : items) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setData(id);
        const int cmd = id;
        connect(a, &QAction::triggered, this, [this, cmd] { ExecuteCommand(cmd); });
    }
    m_tray->setContextMenu(menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) RestoreFromTray();
    });
    m_tray->show();
}

void CMainFrame::ShowBalloonTip(const QString& title, const QString& text, MsgIcon icon, int timeoutMs) {
    if (!m_tray) return;
    QSystemTrayIcon::MessageIcon qicon = QSystemTrayIcon::Information;
    if (icon == MsgIcon::Error) qicon = QSystemTrayIcon::Critical;
    else if (icon == MsgIcon::Warning) qicon = QSystemTrayIcon::Warning;
    else if (icon == MsgIcon::None) qicon = QSystemTrayIcon::NoIcon;
    m_tray->showMessage(title, text, qicon, timeoutMs);
}

bool CMainFrame::HidesToTray() const { return m_ctx.ini.TrayIcon == 1 && m_tray != nullptr; }

void CMainFrame::RestoreFromTray() {
    show();
    setWindowState((windowState() & ~Qt::WindowMinimized) | (m_maximized ? Qt::WindowMaximized : Qt::WindowNoState));
    raise();
    activateWindow();
}

void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    if (!isMinimized()) m_maximized = isMaximized();
    // Without a tray there would be no way back to a hidden window, so it only minimises.
    // Deferred: showMinimized() shows the window again right after changing its state.
    if (isMinimized() && HidesToTray()) QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- size

void CMainFrame::FitToScreen(const QRect& available) {
    // The frame the window manager adds: known once shown, assumed before.
    QMargins frame(frameGeometry().left() - geometry().left(), frameGeometry().top() - geometry().top(),
                   frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    if (frame.isNull()) frame = kAssumedFrame;
    const QRect room = available.marginsRemoved(frame);
    const QSize size = kPreferredSize.boundedTo(room.size()).expandedTo(minimumSizeHint().boundedTo(room.size()));
    resize(size);
    // Centred in the room left by the task bars.
    const QPoint topLeft(room.left() + (room.width() - size.width()) / 2, room.top() + (room.height() - size.height()) / 2);
    move(topLeft - QPoint(frame.left(), frame.top()));
}

// ---------------------------------------------------------------- timers

void CMainFrame::CreateTimers() {
    // setup.ini TimerDivisor (1 to 60, default 1) shortens every period, for demonstrations.
    m_timerDivisor = std::clamp(m_ctx.SetupIni().GetInt("section", "TimerDivisor", 1), 1, 60);
    for (const auto& [id, period] : kTimerPeriods) {
        auto* timer = new QTimer(this);
        timer->setInterval(ScaledPeriod(period));
        const int timerId = id;
        connect(timer, &QTimer::timeout, this, [this, timerId] { OnTimer(timerId); });
        m_timers.insert(id, timer);
        if (m_options.startTimers) timer->start();
    }
}

int CMainFrame::ScaledPeriod(int periodMs) const {
    return m_timerDivisor > 1 ? std::max(periodMs / m_timerDivisor, 1000) : periodMs;
}

void CMainFrame::RearmTimer(int id, int periodMs) {
    if (QTimer* t = m_timers.value(id)) {
        t->setInterval(ScaledPeriod(periodMs));
        if (m_options.startTimers) t->start();
    }
}

int CMainFrame::TimerPeriod(int id) const {
    QTimer* t = m_timers.value(id);
    return t ? t->interval() : 0;
}

bool CMainFrame::TimerActive(int id) const {
    QTimer* t = m_timers.value(id);
    return t && t->isActive();
}

bool CMainFrame::IsBusy() const { return m_tickDepth > 0 || m_waitDepth > 0; }

void CMainFrame::OnTimer(int id) {
    // One exchange at a time: a tick that comes while an exchange waits or another tick runs
    // is skipped (the next period tries again), never queued or nested. A dialog or message
    // box does not stop the ticks: the session must stay alive under it.
    if (IsBusy()) return;
    RunTick(id);
    // Messages the tick could not show over an open box show once it has closed.
    m_ui.TickEnded();
}

void CMainFrame::RunTick(int id) {
    DepthScope scope(m_tickDepth);
    const SessionInfo& session = m_ctx.session;
    auto run = [](const std::function<void()>& hook) {
        if (hook) hook();
    };
    switch (id) {
    case kTimerKeepAlive: TickKeepAlive(); break;
    case kTimerReplies:
        if (session.Online) run(m_hooks.fetchReplies);
        break;
    case kTimerSweep:
        if (session.Online) run(m_hooks.statusSweep);
        break;
    case kTimerReports:
        if (session.Online) run(m_hooks.fetchReports);
        break;
    case kTimerFollowUp: run(m_hooks.reportFollowUp); break;
    case kTimerAbnormal:
        if (session.Online && session.RsGroupid > 0) run(m_hooks.abnormalCheck);
        break;
    default: break;
    }
}

void CMainFrame::TickKeepAlive() {
    if (m_hooks.keepAlive) m_hooks.keepAlive();
    else if (!m_ctx.session.Online) SetStatusText(QStringLiteral("尚未连接到短信服务器"));
}

// ---------------------------------------------------------------- login

void CMainFrame::AfterLogin(LoginResult result) {
    if (result != LoginResult::Online && result != LoginResult::OfflineLocal) return;
    SessionInfo& session = m_ctx.session;
    // The message being written survives a new login of the same account; another account
    // starts with an empty send screen and no numbers.
    if (m_sendDraft.account != session.Account) {
        if (!m_sendDraft.account.empty()) {
            m_sendDraft = SendDraft{};
            m_pendingRecipients.clear();
        }
        m_sendDraft.account = session.Account;
    }
    auto run = [](const std::function<void()>& hook) {
        if (hook) hook();
    };
    run(m_hooks.queryBalance);                  // 1. the balance
    m_ui.UpdateViews(kHintAddressBook);         // 2. views refresh with hint 122
    ShowSendLayout();                           // 3. the working views
    run(m_hooks.birthdaySweep);                 // 4. the birthday sweep
    m_nav->OnSessionChanged();                  // 5. the navigation learns of the session
    if (session.Online && CoreBranding(m_ctx)) {  // 6. the agent's notice
        const std::string text = FetchAgentSign(m_ctx, *m_client);
        if (!text.empty()) m_ui.Balloon("岚拓软件提醒您", text, MsgIcon::Information, 10000);
    }
    run(m_hooks.scheduledSweep);                // 7. the scheduled sweep
    // 8. On Fridays the weekend birthday greetings are offered.
    if (m_ctx.options.SendBirthday == 1 && QDate::currentDate().dayOfWeek() == 5) RunLater(kCmdBirthdayPrompt);
    run(m_hooks.historyArchiving);              // 9. the history archiving
}

void CMainFrame::RequestExit() {
    if (isVisible()) QTimer::singleShot(0, this, &QWidget::close);
    else m_exitPending = true;
}

// ---------------------------------------------------------------- notices and closing

void CMainFrame::ShowAbout() {
    CAboutDialog dialog(m_ctx.Branding(), this);
    dialog.exec();
}

void CMainFrame::OnPopupItem(int id) {
    if (id == CNewReplyPopup::kItemTalk) {
        ShowTalkLayout();
        if (m_hooks.selectTalkSender) m_hooks.selectTalkSender(m_popup->Sender().toStdString());
    } else if (id == CNewReplyPopup::kItemLink) {
        OpenLink(m_popup->Link().toStdString());
    }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!m_closing) {
        // The exit sequence may ask a question; Cancel keeps the program running.
        if (m_hooks.exitSequence && !m_hooks.exitSequence()) {
            event->ignore();
            return;
        }
        m_closing = true;
    }
    for (QTimer* t : m_timers) t->stop();
    if (m_popup) m_popup->hide();
    if (m_tray) m_tray->hide();
    event->accept();
    emit closed();
}

}  // namespace dovl
