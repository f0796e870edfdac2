#include "TestMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QLabel>
#include <QProgressBar>
#include <QSplitter>
#include <QPointer>
#include <functional>
#include <utility>
#include <memory>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTranslator>
#include <QTreeWidget>
#include <QtTest>

#include "SessionServices.h"
#include "SimProcess.h"
#include "service/ServiceClient.h"
#include "send/CMessageSendEx.h"
#include "send/CdovlView.h"
#include "Translations.h"

#include "CLoginView.h"
#include "CNavigationBar.h"
#include "CNewReplyPopup.h"
#include "CPlaceholderView.h"
#include "send/CPreviewMsg.h"
#include "send/NormalSend.h"
#include "CommandIds.h"
#include "GuiFixture.h"

namespace dovl {

namespace {
using Kind = QtUiPort::Kind;
}

void TestMainFrame::commandChecks_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("rightType");
    QTest::addColumn<QString>("message");  // empty: no message, the dialog opens
    QTest::addColumn<int>("queryMode");

    const QString notAdmin = QStringLiteral("您不是管理员用户，不能做用户管理操作!");
    const QString offline = QStringLiteral("您尚未在线登录!");
    const QString notAdminQuery = QStringLiteral("您不是管理员用户，不能做充值记录查询!");
    QTest::newRow("130 non-admin") << int(kCmdUserManage) << true << 0 << notAdmin << 0;
    QTest::newRow("帐户管理 non-admin offline") << int(kCmdMenuUserManage) << false << 2 << notAdmin << 0;
    QTest::newRow("130 admin") << int(kCmdUserManage) << false << 1 << QString() << 0;
    QTest::newRow("32880 offline non-admin: offline first") << int(kCmdPurchaseQuery) << false << 0 << offline << 0;
    QTest::newRow("32880 offline admin") << int(kCmdPurchaseQuery) << false << 1 << offline << 0;
    QTest::newRow("32880 online non-admin") << int(kCmdPurchaseQuery) << true << 0 << notAdminQuery << 0;
    QTest::newRow("32880 online admin") << int(kCmdPurchaseQuery) << true << 1 << QString() << 1;
    QTest::newRow("32915 offline non-admin") << int(kCmdPurchaseQuery2) << false << 0 << offline << 0;
    QTest::newRow("32915 online admin") << int(kCmdPurchaseQuery2) << true << 1 << QString() << 2;
}

void TestMainFrame::commandChecks() {
    QFETCH(int, command);
    QFETCH(bool, online);
    QFETCH(int, rightType);
    QFETCH(QString, message);
    QFETCH(int, queryMode);

    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    int opened = 0;
    // The dialogs belong to later work; a stand-in records that the frame let the command through.
    for (int id : {int(kCmdUserManage), int(kCmdPurchaseQuery), int(kCmdPurchaseQuery2)})
        frame.RegisterCommand(id, [&opened] { ++opened; });
    fx.Ctx().session.Online = online;
    fx.Ctx().session.RightType = rightType;

    frame.ExecuteCommand(command);

    if (message.isEmpty()) {
        QVERIFY(fx.shown.empty());
        QCOMPARE(opened, 1);
        QCOMPARE(frame.QueryMode(), queryMode);
    } else {
        QCOMPARE(fx.shown.size(), size_t(1));
        QCOMPARE(QString::fromStdString(fx.shown[0].text), message);
        QCOMPARE(fx.shown[0].caption, std::string("提示"));
        QVERIFY(fx.shown[0].icon == MsgIcon::Information);
        QCOMPARE(opened, 0);
    }
}

void TestMainFrame::loginWhileOnlineKeepsView() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    QCOMPARE(frame.CurrentView(), ViewKind::Login);
    QVERIFY(frame.LoginView() != nullptr);

    frame.SetViewFactory(ViewKind::Records, [](QWidget* parent) { return new QLabel(QStringLiteral("records"), parent); });
    frame.ShowRecordsLayout();
    QWidget* records = frame.WorkingView();
    fx.Ctx().session.Online = true;
    frame.ExecuteCommand(kCmdMenuLogin);  // the menu's Ctrl+L forwards to 129
    QCOMPARE(fx.Texts(), std::vector<std::string>{"系统已经登录"});
    QCOMPARE(fx.shown[0].caption, std::string("提示"));
    QCOMPARE(frame.CurrentView(), ViewKind::Records);
    QCOMPARE(frame.WorkingView(), records);

    // Offline, the same command brings the login view back.
    fx.Ctx().session.Online = false;
    frame.ExecuteCommand(kCmdLogin);
    QCOMPARE(fx.shown.size(), size_t(1));
    QCOMPARE(frame.CurrentView(), ViewKind::Login);
    QVERIFY(frame.LoginView() != nullptr);
}

void TestMainFrame::laterWorkStaysDisabledUntilInstalled() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    // Commands whose dialogs are later screens are greyed out, in the menu and the tool bar.
    for (int id : {int(kCmdUserManage), int(kCmdMenuUserManage), int(kCmdSettings), int(kCmdMenuSettings),
                   int(kCmdBackupLocal), int(kCmdBackupServer), int(kCmdChangePassword), int(kCmdHistory)})
        QVERIFY2(!frame.IsCommandEnabled(id), qPrintable(QString::number(id)));
    for (int id : {int(kCmdLogin), int(kCmdMenuLogin), int(kCmdClearData), int(kCmdAbout), int(kCmdExit), int(kCmdUpgrade)})
        QVERIFY2(frame.IsCommandEnabled(id), qPrintable(QString::number(id)));
    QVERIFY(!frame.Navigation()->IsItemEnabled(ViewKind::Contacts));
    // Pointed at, a disabled command or item says it is not available yet: in the tool bar, in
    // the menus (which show tool tips) and in the navigation tree.
    const QString notYet = QStringLiteral("该功能尚未开放");
    for (int id : {int(kCmdUserManage), int(kCmdMenuUserManage), int(kCmdSettings), int(kCmdBackupLocal)})
        for (QAction* a : frame.findChildren<QAction*>())
            if (a->data().toInt() == id) QCOMPARE(a->toolTip(), notYet);
    for (QAction* top : frame.menuBar()->actions()) QVERIFY(top->menu() && top->menu()->toolTipsVisible());
    QTreeWidgetItem* records = nullptr;
    for (QTreeWidgetItem* item : frame.Navigation()->Tree()->findItems(QStringLiteral("短信记录"), Qt::MatchExactly))
        records = item;
    QVERIFY(records);
    QCOMPARE(records->toolTip(0), notYet);

    frame.RegisterCommand(kCmdSettings, [] {});
    QVERIFY(frame.IsCommandEnabled(kCmdSettings));
    QVERIFY(frame.IsCommandEnabled(kCmdMenuSettings));
    QCOMPARE(frame.Action(kCmdSettings)->toolTip(), QStringLiteral("系统设置"));  // its own name again
    frame.SetViewFactory(ViewKind::Contacts, [](QWidget* p) { return new QLabel(p); });
    QVERIFY(frame.Navigation()->IsItemEnabled(ViewKind::Contacts));

    // A layout without its screen shows a page that names the screen as not available.
    frame.ShowRemindersLayout();
    auto* placeholder = qobject_cast<CPlaceholderView*>(frame.WorkingView());
    QVERIFY(placeholder != nullptr);
    QCOMPARE(placeholder->ScreenName(), QStringLiteral("短信提醒"));
}

void TestMainFrame::newSuffixRule() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    CNavigationBar* nav = frame.Navigation();
    frame.SetViewFactory(ViewKind::Records, [](QWidget* p) { return new QLabel(p); });

    nav->MarkNew(ViewKind::Records);
    nav->MarkNew(ViewKind::Records);  // marking twice adds the suffix once
    QCOMPARE(nav->ItemText(ViewKind::Records), QStringLiteral("短信记录(new)"));
    QCOMPARE(nav->ItemText(ViewKind::Contacts), QStringLiteral("名片管理"));

    QVERIFY(nav->ChooseItem(ViewKind::Records));
    QCOMPARE(nav->ItemText(ViewKind::Records), QStringLiteral("短信记录"));
    QCOMPARE(frame.CurrentView(), ViewKind::Records);

    // An item whose screen is missing cannot be chosen; its suffix stays.
    nav->MarkNew(ViewKind::Talk);
    QVERIFY(!nav->ChooseItem(ViewKind::Talk));
    QCOMPARE(nav->ItemText(ViewKind::Talk), QStringLiteral("短信互动(new)"));
    QCOMPARE(frame.CurrentView(), ViewKind::Records);
}

void TestMainFrame::minimiseToTray_data() {
    QTest::addColumn<QString>("setupNotify");     // NOTIFYICON in setup.ini
    QTest::addColumn<QString>("setupNewNotify");  // in setupNew.ini ("" = missing)
    QTest::addColumn<bool>("tray");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("NOTIFYICON 1") << "0" << "1" << true << true;
    QTest::newRow("NOTIFYICON 0") << "1" << "0" << true << false;
    QTest::newRow("only setup.ini says 1") << "1" << "" << true << false;
    QTest::newRow("1 but no tray on this desktop") << "0" << "1" << false << false;
}

void TestMainFrame::minimiseToTray() {
    QFETCH(QString, setupNotify);
    QFETCH(QString, setupNewNotify);
    QFETCH(bool, tray);
    QFETCH(bool, hidden);

    GuiFixture::IniLines setupNew;
    if (!setupNewNotify.isEmpty()) setupNew.emplace_back("NOTIFYICON", setupNewNotify.toStdString());
    else setupNew.emplace_back("YuName", "0");
    GuiFixture fx({{"NOTIFYICON", setupNotify.toStdString()}}, setupNew);
    FrameOptions options = GuiFixture::Quiet();
    options.trayAvailable = tray;
    CMainFrame& frame = fx.Frame(options);
    QCOMPARE(frame.HasTrayIcon(), tray);
    frame.show();
    QVERIFY(frame.isVisible());

    frame.showMinimized();
    QCoreApplication::processEvents();  // the hide is posted
    QCOMPARE(frame.isVisible(), !hidden);

    // "打开鸥讯通" brings the window back, not minimised.
    frame.ExecuteCommand(kCmdRestoreWindow);
    QVERIFY(frame.isVisible());
    QVERIFY(!frame.isMinimized());
    if (!tray) return;
    QCOMPARE(frame.TrayIcon()->toolTip(), QStringLiteral("鸥讯通"));

    // "退出鸥讯通" from the tray ends the program even while the window is hidden, after the
    // exit sequence.
    frame.showMinimized();
    QCoreApplication::processEvents();
    int exitSequences = 0;
    frame.Hooks().exitSequence = [&] {
        ++exitSequences;
        return true;
    };
    QSignalSpy closed(&frame, &CMainFrame::closed);
    QAction* quit = nullptr;
    for (QAction* a : frame.TrayIcon()->contextMenu()->actions())
        if (a->text() == QStringLiteral("退出鸥讯通")) quit = a;
    QVERIFY(quit);
    quit->trigger();
    QCOMPARE(exitSequences, 1);
    QCOMPARE(closed.count(), 1);
}

void TestMainFrame::setLoginStateRemovesProgressPane() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    QCOMPARE(frame.LoginStateText(), QStringLiteral("未登录"));
    QVERIFY(!frame.OnlineIconShown());

    fx.Ui().ProgressStart(10);
    fx.Ui().ProgressSet(4);
    QVERIFY(frame.ProgressPane() != nullptr);
    QCOMPARE(frame.ProgressPane()->value(), 4);
    fx.Ui().SetStatusText("正在发送");

    fx.Ui().SetLoginState("在线登录成功", true);
    QVERIFY(frame.ProgressPane() == nullptr);
    QCOMPARE(frame.LoginStateText(), QStringLiteral("在线登录成功"));
    QVERIFY(frame.OnlineIconShown());
    QCOMPARE(frame.StatusText(), QStringLiteral("正在发送"));  // the message pane is not touched

    fx.Ui().SetLoginState("远程登录失败", false);  // no progress pane: nothing to remove
    QVERIFY(!frame.OnlineIconShown());

    // The balance pane stays shown after a progress pane came and went.
    frame.SetBalanceText(QStringLiteral("剩余短信 3 条; 正式用户"), 160);
    fx.Ui().ProgressStart(3);
    fx.Ui().ProgressHide();
    QVERIFY(frame.ProgressPane() == nullptr);
    QVERIFY(frame.BalancePaneShown());
    QCOMPARE(frame.BalanceText(), QStringLiteral("剩余短信 3 条; 正式用户"));
}

void TestMainFrame::keepAliveFailureRule() {
    // Timer 1 runs the session's keep-alive rule: here against a host where nothing listens,
    // so every exchange fails at once.
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    SessionServices services(frame);
    fx.Ctx().session.Online = true;
    fx.Ctx().session.ActiveID = "S1";
    fx.Ctx().session.CurServer = std::string(GuiFixture::kDeadHost) + "/qorv/";
    fx.Ui().SetLoginState("在线登录成功", true);

    frame.OnTimer(CMainFrame::kTimerKeepAlive);  // one failure: only the message pane changes
    QVERIFY(fx.Ctx().session.Online);
    QCOMPARE(frame.LoginStateText(), QStringLiteral("在线登录成功"));
    QVERIFY(fx.Texts(Kind::Balloon).empty());

    frame.OnTimer(CMainFrame::kTimerKeepAlive);  // the second in a row: offline
    QVERIFY(!fx.Ctx().session.Online);
    QCOMPARE(frame.LoginStateText(), QStringLiteral("远程登录失败"));
    QVERIFY(!frame.OnlineIconShown());
    QCOMPARE(frame.StatusText(), QStringLiteral("尚未连接到短信服务器"));
    QCOMPARE(fx.Texts(Kind::Balloon), std::vector<std::string>{"与短信服务器连接失败，请重新登录!"});
    QCOMPARE(fx.shown.back().caption, std::string("鸥讯通"));
    QVERIFY(fx.shown.back().icon == MsgIcon::Error);

    // Offline: no exchange, only the message; no second balloon.
    fx.Ui().SetStatusText("");
    frame.OnTimer(CMainFrame::kTimerKeepAlive);
    QCOMPARE(frame.StatusText(), QStringLiteral("尚未连接到短信服务器"));
    QCOMPARE(fx.Texts(Kind::Balloon).size(), size_t(1));

    // The balance pane empties while offline.
    frame.SetBalanceText(QStringLiteral("x"), 160);
    services.RefreshBalance(false);
    QCOMPARE(frame.BalanceText(), QString());
}

void TestMainFrame::ticksRunUnderOpenBoxes() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    fx.Ctx().session.Online = true;
    int followUps = 0, fetches = 0;
    frame.Hooks().reportFollowUp = [&] { ++followUps; };
    // A reply fetch that asks a question; while the question is open, ticks arrive.
    frame.Hooks().fetchReplies = [&] {
        ++fetches;
        fx.Ui().Question("继续吗？", "询问");
        if (fetches == 1) frame.OnTimer(CMainFrame::kTimerReplies);  // nested in a tick: skipped
    };
    fx.whileShowing = [&] { frame.OnTimer(CMainFrame::kTimerFollowUp); };
    frame.OnTimer(CMainFrame::kTimerReplies);
    QCOMPARE(fetches, 1);
    QCOMPARE(followUps, 0);  // the question belongs to a tick: the other tick waits its turn

    // A message box of the person's own work does not hold the ticks back.
    fx.Ui().MessageBox("短信已发送，请查阅短信记录!", "提示", MsgIcon::Information);
    QCOMPARE(followUps, 1);

    // What a tick shows under an open box: a balloon at once, a message once the box has closed.
    frame.Hooks().fetchReplies = [&] {
        fx.Ui().Balloon("鸥讯通", "新回复", MsgIcon::Information, 1000);
        fx.Ui().MessageBox("回复已收取", "提示", MsgIcon::Information);
    };
    std::vector<std::string> duringBox;
    bool ticked = false;
    fx.whileShowing = [&] {
        if (std::exchange(ticked, true)) return;
        frame.OnTimer(CMainFrame::kTimerReplies);
        for (const auto& shown : fx.shown) duringBox.push_back(shown.text);
    };
    fx.shown.clear();
    fx.Ui().MessageBox("短信已发送，请查阅短信记录!", "提示", MsgIcon::Information);
    QCOMPARE(duringBox, (std::vector<std::string>{"短信已发送，请查阅短信记录!", "新回复"}));
    QCOMPARE(fx.Ui().DeferredCount(), size_t(1));
    QCoreApplication::processEvents();
    QCOMPARE(fx.Ui().DeferredCount(), size_t(0));
    QCOMPARE(fx.Texts(), (std::vector<std::string>{"短信已发送，请查阅短信记录!", "回复已收取"}));

    // With nothing open, a tick's message shows right away.
    fx.shown.clear();
    frame.OnTimer(CMainFrame::kTimerReplies);
    QCOMPARE(fx.Texts(), std::vector<std::string>{"回复已收取"});
}

void TestMainFrame::keepAliveRunsUnderRealMessageBox() {
    // The service ends a session that stays silent for two minutes; a box stays open for five.
    SimProcess sim;
    if (!sim.Start()) QSKIP(qPrintable(sim.Error()));
    QVERIFY(sim.Control("/control/config", R"({"sessionTimeoutSeconds":120})"));
    GuiFixture fx(GuiFixture::IniLines{{"ServiceHost", sim.Host()}, {"ServiceDomain", sim.Host()}});
    CMainFrame& frame = fx.Frame();
    SessionServices services(frame);
    CLoginView* login = frame.LoginView();
    login->AccountEdit()->setText(QStringLiteral("demo001"));
    login->UserEdit()->setText(QStringLiteral("zhang01"));
    login->PasswordEdit()->setText(QStringLiteral("zhang123"));
    login->OnLogin();
    QVERIFY2(fx.Ctx().session.Online, fx.shown.empty() ? "" : fx.shown[0].text.c_str());
    QVERIFY(sim.Control("/control/journal/clear", "{}"));

    // Real windows from here on: the box is a modal QMessageBox.
    fx.Ui().SetMessageHook(nullptr);
    fx.Ui().SetQuestionHook(nullptr);
    bool boxWasOpen = true, clockMoved = true;
    QTimer::singleShot(0, &frame, [&] {
        QWidget* box = QApplication::activeModalWidget();
        for (int i = 0; i < 3; ++i) {
            boxWasOpen = boxWasOpen && box && QApplication::activeModalWidget() == box;
            clockMoved = clockMoved && sim.Control("/control/clock", R"({"advanceSeconds":100})");
            frame.OnTimer(CMainFrame::kTimerKeepAlive);  // the tick as the timer delivers it
        }
        if (box) box->close();
    });
    fx.Ui().MessageBox("短信已发送，请查阅短信记录!", "提示", MsgIcon::Information);
    QVERIFY(boxWasOpen);
    QVERIFY(clockMoved);

    // Every tick reached the service and kept the session: still online after 300 s.
    ServiceClient control(fx.Dir(), 5000, 5000);
    std::string journal;
    QCOMPARE(control.Get(sim.Host() + "/control/journal", "", journal), ServiceClient::kOk);
    // (The client hands back the body from its first XML declaration: count the accepted replies.)
    int heartbeats = 0;
    const std::string accepted = "<HeartBeat><ErrorNum>0</ErrorNum></HeartBeat>";
    for (size_t at = 0; (at = journal.find(accepted, at)) != std::string::npos; ++at) ++heartbeats;
    QVERIFY2(heartbeats == 3, journal.c_str());
    QVERIFY(fx.Ctx().session.Online);
    QCOMPARE(frame.StatusText(), QStringLiteral("与服务器保持连接成功"));
    QVERIFY(frame.OnlineIconShown());
    // The session is really alive at the service: the next keep-alive is accepted too.
    QVERIFY(sim.Control("/control/clock", R"({"advanceSeconds":100})"));
    frame.OnTimer(CMainFrame::kTimerKeepAlive);
    QCOMPARE(frame.StatusText(), QStringLiteral("与服务器保持连接成功"));
}

void TestMainFrame::timerRulesForOnlineWork() {
    GuiFixture fx;
    FrameOptions options = GuiFixture::Quiet();
    options.startTimers = true;
    CMainFrame& frame = fx.Frame(options);
    const std::pair<int, int> periods[] = {{1, 130000}, {2, 70000}, {3, 240000}, {5, 60000}, {6, 5000}, {7, 3000}};
    for (const auto& [id, ms] : periods) {
        QCOMPARE(frame.TimerPeriod(id), ms);
        QVERIFY(frame.TimerActive(id));
    }
    frame.RearmTimer(CMainFrame::kTimerReports, 90000);
    QCOMPARE(frame.TimerPeriod(CMainFrame::kTimerReports), 90000);

    // The demonstration setting divides every period, re-armed ones too, never below 1 s.
    {
        GuiFixture fast(GuiFixture::IniLines{{"TimerDivisor", "10"}});
        CMainFrame& quick = fast.Frame(options);
        QCOMPARE(quick.TimerPeriod(CMainFrame::kTimerKeepAlive), 13000);
        QCOMPARE(quick.TimerPeriod(CMainFrame::kTimerFollowUp), 1000);
        QCOMPARE(quick.TimerPeriod(CMainFrame::kTimerAbnormal), 1000);
        quick.RearmTimer(CMainFrame::kTimerReports, 240000);
        QCOMPARE(quick.TimerPeriod(CMainFrame::kTimerReports), 24000);
    }

    int replies = 0, sweeps = 0, reports = 0, abnormal = 0;
    frame.Hooks().fetchReplies = [&] { ++replies; };
    frame.Hooks().statusSweep = [&] { ++sweeps; };
    frame.Hooks().fetchReports = [&] { ++reports; };
    frame.Hooks().abnormalCheck = [&] { ++abnormal; };
    auto tickAll = [&] {
        for (int id : {2, 3, 5, 7}) frame.OnTimer(id);
    };
    tickAll();  // offline: none of the online work
    QCOMPARE(replies + sweeps + reports + abnormal, 0);
    fx.Ctx().session.Online = true;
    tickAll();  // online, RsGroupid 0: all but the abnormal-number check
    QCOMPARE(replies + sweeps + reports, 3);
    QCOMPARE(abnormal, 0);
    fx.Ctx().session.RsGroupid = 5;
    frame.OnTimer(CMainFrame::kTimerAbnormal);
    QCOMPARE(abnormal, 1);
}

void TestMainFrame::popupItemOpensConversation() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    std::string selected;
    frame.Hooks().selectTalkSender = [&](const std::string& s) { selected = s; };
    CNewReplyPopup* popup = frame.NewReplyPopup();
    popup->SetContent(QStringLiteral("新回复"), {QStringLiteral("13800138000"), QStringLiteral("<b>好的</b>"), QString()},
                      {{CNewReplyPopup::kItemTalk, QStringLiteral("查看互动")}}, QStringLiteral("13800138000"));
    popup->Popup(&frame);
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->Lines().at(1), QStringLiteral("<b>好的</b>"));

    // The conversation layout puts the conversation list above the card list.
    frame.SetSidePaneFactories([](QWidget* p) { return new QLabel(QStringLiteral("folders"), p); },
                               [](QWidget* p) { return new QLabel(QStringLiteral("cards"), p); },
                               [](QWidget* p) { return new QLabel(QStringLiteral("talks"), p); });
    popup->ChooseItem(CNewReplyPopup::kItemTalk);
    QVERIFY(!popup->isVisible());
    QCOMPARE(frame.CurrentView(), ViewKind::Talk);
    QCOMPARE(selected, std::string("13800138000"));
    auto sideTexts = [&] {
        QStringList out;
        QSplitter* side = frame.SidePanes();
        for (int i = 0; i < side->count(); ++i)
            if (auto* l = qobject_cast<QLabel*>(side->widget(i))) out << l->text();
        return out;
    };
    QCOMPARE(sideTexts(), (QStringList{QStringLiteral("talks"), QStringLiteral("cards")}));
    frame.ShowSendLayout();
    QCOMPARE(sideTexts(), (QStringList{QStringLiteral("folders"), QStringLiteral("cards")}));
}

void TestMainFrame::linkCommandsRefuseNonWebLinks() {
    GuiFixture fx;
    // The service supplies these texts; only web and mail links become commands.
    fx.Ctx().Branding().Help_WebSite = "file:///etc/passwd";
    fx.Ctx().Branding().Help_Email = "mailto:service@example.com";
    fx.Ctx().Branding().Software_Name = "鸥讯通";
    CMainFrame& frame = fx.Frame();
    QVERIFY(!frame.IsCommandEnabled(kCmdWebSite));
    QVERIFY(frame.IsCommandEnabled(kCmdMail));
    QVERIFY(!frame.IsCommandEnabled(kCmdWhiteListSystem));
}

void TestMainFrame::aboutBoxShowsBrandingAndTicksRun() {
    GuiFixture fx;
    fx.Ctx().Branding().Software_Copyright = "测试公司 版权所有";
    fx.Ctx().Branding().Software_Phone = "客服热线：010-12345678";
    fx.Ctx().Branding().Software_Ver = "另一个版本 9.9";  // the box shows its own constant
    CMainFrame& frame = fx.Frame();
    int followUps = 0;
    frame.Hooks().reportFollowUp = [&] { ++followUps; };

    QString title;
    QStringList texts, buttons;
    QTimer::singleShot(0, &frame, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        title = box->windowTitle();
        for (QLabel* label : box->findChildren<QLabel*>())
            if (!label->text().isEmpty()) texts << label->text();
        for (QPushButton* b : box->findChildren<QPushButton*>()) buttons << b->text();
        frame.OnTimer(CMainFrame::kTimerFollowUp);  // the box is modal: the tick runs all the same
        box->close();
    });
    frame.ExecuteCommand(kCmdAbout);

    QCOMPARE(title, QStringLiteral("关于鸥讯通"));
    QCOMPARE(texts, (QStringList{QStringLiteral("鸥讯通 版本 7.0"), QStringLiteral("测试公司 版权所有"),
                                 QStringLiteral("客服热线：010-12345678")}));
    QCOMPARE(buttons, QStringList{QStringLiteral("确定")});
    QCOMPARE(followUps, 1);
}

void TestMainFrame::noticeWindowsOfThePort() {
    // The port without scripted hooks: the real windows.
    QtUiPort port;
    QString text, button;
    int depth = 0;
    QTimer::singleShot(0, &port, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        depth = port.ModalDepth();
        for (QLabel* l : box->findChildren<QLabel*>()) text += l->text();
        for (QPushButton* b : box->findChildren<QPushButton*>()) button += b->text();
        box->close();
    });
    port.UrgentNotice("今晚系统维护");
    QCOMPARE(text, QStringLiteral("今晚系统维护"));
    QCOMPARE(button, QStringLiteral("我知道了！"));
    QCOMPARE(depth, 1);
    QCOMPARE(port.ModalDepth(), 0);

    // The timed notice closes itself when its time is up.
    port.TimedNotice("鸥讯通，有新版本，正在更新，请稍后！", "提示", 0);
    QCOMPARE(port.ModalDepth(), 0);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

namespace {

// Opens a window with `open` and, once it runs, reports the text of its default button and the
// widget that has the focus, then presses `key` on the focused widget. `closedByKey` tells
// whether that ended the window; a window still open afterwards is closed so the test goes on.
struct ModalProbe {
    QString defaultButton;
    QString focusedButton;
    bool closedByKey = false;

    void Run(Qt::Key key, const std::function<void()>& open) {
        QPointer<QWidget> window;
        QTimer::singleShot(0, [this, key, &window] {
            window = QApplication::activeModalWidget();
            if (!window) return;
            for (QPushButton* b : window->findChildren<QPushButton*>())
                if (b->isDefault()) defaultButton = b->text();
            QWidget* focus = window->focusWidget() ? window->focusWidget() : window.data();
            if (auto* b = qobject_cast<QPushButton*>(focus)) focusedButton = b->text();
            QTest::keyClick(focus, key);
            // Still open after the key: noted, then closed.
            QTimer::singleShot(0, [this, &window] {
                if (window && window->isVisible()) {
                    closedByKey = false;
                    window->close();
                }
            });
            closedByKey = true;
        });
        open();
        QCoreApplication::processEvents();
    }
};

}  // namespace

void TestMainFrame::destructiveQuestionsDefaultToCancel_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<bool>("answer");
    QTest::newRow("question, Enter") << "question" << int(Qt::Key_Return) << QStringLiteral("确定") << true;
    QTest::newRow("question, Escape") << "question" << int(Qt::Key_Escape) << QStringLiteral("确定") << false;
    QTest::newRow("destructive, Enter") << "destructive" << int(Qt::Key_Return) << QStringLiteral("取消") << false;
    QTest::newRow("destructive, Escape") << "destructive" << int(Qt::Key_Escape) << QStringLiteral("取消") << false;
    QTest::newRow("warning, Enter") << "warning" << int(Qt::Key_Return) << QStringLiteral("取消") << false;
}

void TestMainFrame::destructiveQuestionsDefaultToCancel() {
    QFETCH(QString, kind);
    QFETCH(int, key);
    QFETCH(QString, defaultButton);
    QFETCH(bool, answer);
    QtUiPort port;  // real boxes
    ModalProbe probe;
    bool result = !answer;
    probe.Run(Qt::Key(key), [&] {
        if (kind == QLatin1String("destructive")) result = port.DestructiveQuestion("您是否确定要清空所有数据？", "询问");
        else if (kind == QLatin1String("warning")) result = port.Question("确定是否还要发送", "警告", MsgIcon::Warning);
        else result = port.Question("短信内容，将被截成2段发送，您确认要发送吗？", "询问");
    });
    QVERIFY(probe.closedByKey);
    QCOMPARE(probe.defaultButton, defaultButton);
    QCOMPARE(probe.focusedButton, defaultButton);  // Enter goes to the focused button first
    QCOMPARE(result, answer);
}

void TestMainFrame::destructiveCommandsAskWithCancelDefault() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    fx.Ctx().session.Online = true;
    fx.Ctx().session.Account = "demo001";
    frame.ExecuteCommand(kCmdClearData);
    CMessageSendEx screen(fx.Ctx(), frame.Client(), fx.Ui(), frame.PendingRecipients());
    frame.PendingRecipients() = {"13800000001"};
    screen.ClearAll();
    QCOMPARE(fx.Texts(Kind::Question), (std::vector<std::string>{"您是否确定要清空所有数据？", "您确认要清除所有添加的手机号码？"}));
    for (const auto& shown : fx.shown) QVERIFY2(shown.destructive, shown.text.c_str());
    QCOMPARE(frame.PendingRecipients().size(), size_t(1));  // Cancel: nothing cleared
}

void TestMainFrame::dialogsHaveDefaultAndEscapeCancels() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    fx.Ui().SetMessageHook(nullptr);
    fx.Ui().SetQuestionHook(nullptr);
    struct Case {
        const char* name;
        QString defaultButton;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"about", QStringLiteral("确定"), [&] { frame.ExecuteCommand(kCmdAbout); }},
        {"message", QStringLiteral("确定"), [&] { fx.Ui().MessageBox("数据加载完成", "提示", MsgIcon::Information); }},
        {"urgent notice", QStringLiteral("我知道了！"), [&] { fx.Ui().UrgentNotice("今晚系统维护"); }},
        {"preview", QStringLiteral("确定"), [&] {
             CPreviewMsg dialog(fx.Ui(), &frame);
             QCOMPARE(dialog.exec(), int(QDialog::Rejected));
         }},
    };
    for (const Case& c : cases) {
        ModalProbe probe;
        probe.Run(Qt::Key_Escape, c.open);
        QVERIFY2(probe.closedByKey, c.name);
        QVERIFY2(probe.defaultButton == c.defaultButton, c.name);
    }
}

void TestMainFrame::draftSurvivesViewSwitchesAndLogins() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    frame.SetViewFactory(ViewKind::Send, [&frame](QWidget* parent) { return new CdovlView(frame, parent); });
    auto screen = [&] {
        auto* tabs = qobject_cast<CdovlView*>(frame.WorkingView());
        return tabs ? tabs->SendScreen() : nullptr;
    };
    // Offline with local data is enough: the draft does not need the service.
    auto logIn = [&](const char* account) {
        fx.Ctx().session.Account = account;
        frame.AfterLogin(LoginResult::OfflineLocal);
        QCoreApplication::processEvents();  // the replaced views go
    };
    logIn("demo001");
    QVERIFY(screen());
    CMessageSendEx* first = screen();
    const QDate day = QDate::currentDate().addDays(3);
    first->ContentEdit()->setPlainText(QStringLiteral("周五下午三点开会"));
    first->NameBox()->setChecked(true);
    first->ScheduledBox()->setChecked(true);
    first->DateEdit()->setDate(day);
    first->NumberEdit()->setText(QStringLiteral("13800000001"));
    QTest::keyClick(first->NumberEdit(), Qt::Key_Return);
    first->NumberEdit()->setText(QStringLiteral("1390000"));  // half typed

    auto expectDraft = [&](const char* when) {
        CMessageSendEx* v = screen();
        QVERIFY2(v, when);
        QVERIFY2(v->ContentEdit()->toPlainText() == QStringLiteral("周五下午三点开会"), when);
        QVERIFY2(v->NameBox()->isChecked() && !v->SalutationBox()->isEnabled(), when);
        QVERIFY2(v->ScheduledBox()->isChecked() && v->DateEdit()->isEnabled() && v->DateEdit()->date() == day, when);
        QVERIFY2(v->NumberEdit()->text() == QStringLiteral("1390000"), when);
        QVERIFY2(v->NumberList()->count() == 1 && v->CountLabel()->text() == QStringLiteral("数量[1]"), when);
    };

    // The reply pop-up's item goes to the conversations; the send screen is made anew after.
    frame.NewReplyPopup()->ChooseItem(CNewReplyPopup::kItemTalk);
    QCOMPARE(frame.CurrentView(), ViewKind::Talk);
    frame.ShowSendLayout();
    QVERIFY(screen() != first);
    expectDraft("after the conversations");

    // "登录" while offline shows the login view; a new login of the same account.
    frame.ExecuteCommand(kCmdLogin);
    QCOMPARE(frame.CurrentView(), ViewKind::Login);
    logIn("demo001");
    expectDraft("after a new login");

    // Another account starts afresh.
    frame.ExecuteCommand(kCmdLogin);
    logIn("other01");
    QVERIFY(screen());
    QCOMPARE(screen()->ContentEdit()->toPlainText(), QString::fromUtf8(kContentHint));
    QVERIFY(!screen()->NameBox()->isChecked() && !screen()->ScheduledBox()->isChecked());
    QCOMPARE(screen()->NumberList()->count(), 0);
    QVERIFY(frame.PendingRecipients().empty());
}

void TestMainFrame::qtStandardTextsInChinese() {
    const QLocale before;
    QTranslator* translator = InstallQtTranslations(*QCoreApplication::instance());
    QVERIFY2(translator, "qtbase_zh_CN.qm is not installed (Debian qt6-translations-l10n)");
    QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    const QString open = buttons.button(QDialogButtonBox::Open)->text();
    const QString save = buttons.button(QDialogButtonBox::Save)->text();
    const QString cancel = buttons.button(QDialogButtonBox::Cancel)->text();
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList menuTexts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) menuTexts << a->text();
    const QString month = QLocale().monthName(1);
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QLocale::setDefault(before);

    QVERIFY2(open.startsWith(QStringLiteral("打开")), qPrintable(open));
    QVERIFY2(save.startsWith(QStringLiteral("保存")), qPrintable(save));
    QCOMPARE(cancel, QStringLiteral("取消"));
    QVERIFY2(menuTexts.size() > 3 && menuTexts.first().startsWith(QStringLiteral("撤消")), qPrintable(menuTexts.join(u'|')));
    QCOMPARE(month, QStringLiteral("一月"));  // the date pickers' calendar
}

void TestMainFrame::windowFitsSmallScreen() {
    // 1366 x 768 with a 40-pixel task bar; the window frame comes on top of the window.
    const QRect available(0, 0, 1366, 728);
    const QMargins assumedFrame(8, 34, 8, 8);
    for (ViewKind kind : {ViewKind::Login, ViewKind::Send}) {
        GuiFixture fx;
        CMainFrame& frame = fx.Frame();
        frame.SetViewFactory(ViewKind::Send, [&frame](QWidget* parent) { return new CdovlView(frame, parent); });
        frame.SwitchView(kind);
        // Before it is shown the frame is not known: room is left for a usual one.
        frame.FitToScreen(available);
        QCOMPARE(frame.size(), QSize(1100, 728 - assumedFrame.top() - assumedFrame.bottom()));
        // Nothing inside keeps the window from getting that small.
        QVERIFY2(frame.minimumSizeHint().height() <= frame.height(), qPrintable(QString::number(frame.minimumSizeHint().height())));
        QVERIFY(frame.minimumSizeHint().width() <= frame.width());
        // Shown, it fits with the frame it really has.
        frame.show();
        QCoreApplication::processEvents();
        frame.FitToScreen(available);
        QVERIFY(available.contains(frame.frameGeometry()));
        QVERIFY(frame.height() <= 720);
    }
    // A large screen gets the usual size.
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    frame.FitToScreen(QRect(0, 0, 1920, 1040));
    QCOMPARE(frame.size(), QSize(1100, 720));
}

}  // namespace dovl
