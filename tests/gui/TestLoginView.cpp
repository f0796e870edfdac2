/*
 * Tests the login view inside the frame built by GuiFixture. Fill types each field with key
 * clicks, so the edits' length limits apply. Tests without a running SimProcess see the network
 * failure, and those that need the service skip when it cannot start. Online tests replace the
 * frame hooks to record the post-login steps. They also check the remembered-password mask, that a
 * typed or pasted password replaces it, the focus and Enter handling, and the version check that
 * uses the configured updater.
 */
#include "TestLoginView.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "CLoginView.h"
#include "CPlaceholderView.h"
#include "CommandIds.h"
#include "GuiFixture.h"
#include "SimProcess.h"
#include "Updater.h"

namespace dovl {

namespace {
using Kind = QtUiPort::Kind;

// Each field is cleared first so only the typed text remains; keyClicks passes through the same
// limits as real typing.
void Fill(CLoginView* view, const QString& account, const QString& user, const QString& password) {
    view->AccountEdit()->clear();
    QTest::keyClicks(view->AccountEdit(), account);
    view->UserEdit()->clear();
    QTest::keyClicks(view->UserEdit(), user);
    view->PasswordEdit()->clear();
    QTest::keyClicks(view->PasswordEdit(), password);
}
}  // namespace

void TestLoginView::fieldsAndLimits() {
    // The setup ini lines fill the remembered account and user.
    GuiFixture fx(GuiFixture::IniLines{{"LastAccunt", "acct0001"}, {"LastUser", "zhang01"}});
    CLoginView* view = fx.Frame().LoginView();
    QVERIFY(view);
    QCOMPARE(view->AccountEdit()->text(), QStringLiteral("acct0001"));
    QCOMPARE(view->UserEdit()->text(), QStringLiteral("zhang01"));
    QCOMPARE(view->PasswordEdit()->echoMode(), QLineEdit::Password);
    QCOMPARE(view->RememberBox()->text(), QStringLiteral("记住密码"));
    QCOMPARE(view->LoginButton()->text(), QStringLiteral("登  录"));
    QCOMPARE(view->CurVersion(), QStringLiteral("7.0"));  // written at start

    // Typing beyond the limits stops at 8, 12 and 20 characters.
    Fill(view, QStringLiteral("1234567890"), QStringLiteral("abcdefghijklmnop"), QString(25, QLatin1Char('x')));
    QCOMPARE(view->AccountEdit()->text(), QStringLiteral("12345678"));
    QCOMPARE(view->UserEdit()->text(), QStringLiteral("abcdefghijkl"));
    QCOMPARE(view->PasswordEdit()->text().size(), 20);
}

void TestLoginView::passwordLengthCheck_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    // Five characters are refused before any request; six pass the check and reach the service
    // (nothing listens here, so the first login of this account reports the network).
    QTest::newRow("5 characters") << "12345" << QStringLiteral("登录密码不能少于6位!");
    QTest::newRow("6 characters") << "123456" << QStringLiteral("网络连接失败,帐号第一次登录时需要连通互联网!");
}

void TestLoginView::passwordLengthCheck() {
    QFETCH(QString, password);
    QFETCH(QString, message);
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    CLoginView* view = frame.LoginView();
    // Exactly one loginFinished is expected in both rows, whether the refusal comes from the
    // length check or the network.
    QSignalSpy finished(view, &CLoginView::loginFinished);
    Fill(view, QStringLiteral("acct01"), QStringLiteral("admin"), password);

    QTest::mouseClick(view->LoginButton(), Qt::LeftButton);

    QCOMPARE(finished.count(), 1);
    QCOMPARE(fx.Texts(), std::vector<std::string>{message.toStdString()});
    // The first shown box has the caption 提示.
    QCOMPARE(fx.shown[0].caption, std::string("提示"));
    // Either way the login view stays and nothing is logged in.
    QCOMPARE(frame.CurrentView(), ViewKind::Login);
    QCOMPARE(frame.LoginStateText(), QStringLiteral("未登录"));
    QVERIFY(!fx.Ctx().session.Online);
    QCOMPARE(view->PasswordEdit()->text(), password);  // a refusal leaves the input as it was
}

void TestLoginView::onlineLoginRunsPostLoginSteps() {
    SimProcess sim;
    if (!sim.Start()) QSKIP(qPrintable(sim.Error()));
    GuiFixture fx(GuiFixture::IniLines{{"ServiceHost", sim.Host()}, {"ServiceDomain", sim.Host()}});
    CMainFrame& frame = fx.Frame();
    std::vector<std::string> steps;
    // The four hooks are replaced to record the order in which the login runs them.
    frame.Hooks().queryBalance = [&] { steps.push_back("balance"); };
    frame.Hooks().birthdaySweep = [&] { steps.push_back("birthday"); };
    frame.Hooks().scheduledSweep = [&] { steps.push_back("scheduled"); };
    frame.Hooks().historyArchiving = [&] { steps.push_back("history"); };
    std::vector<int> hints;
    // Records every hint sent to the views.
    QObject::connect(&fx.Ui(), &QtUiPort::viewsNeedUpdate, [&](int hint) { hints.push_back(hint); });

    CLoginView* view = frame.LoginView();
    Fill(view, QStringLiteral("demo001"), QStringLiteral("zhang01"), QStringLiteral("zhang123"));
    view->RememberBox()->setChecked(true);
    QTest::mouseClick(view->LoginButton(), Qt::LeftButton);

    QVERIFY(fx.Ctx().session.Online);
    QCOMPARE(frame.LoginStateText(), QStringLiteral("在线登录成功"));
    QVERIFY(frame.OnlineIconShown());
    // The steps run in this order: balance, birthday, scheduled, then history.
    QCOMPARE(steps, (std::vector<std::string>{"balance", "birthday", "scheduled", "history"}));
    QVERIFY(std::find(hints.begin(), hints.end(), 122) != hints.end());
    // The send layout replaces the login view; its screen is not part of this build.
    QCOMPARE(frame.CurrentView(), ViewKind::Send);
    QVERIFY(qobject_cast<CPlaceholderView*>(frame.WorkingView()));
    QVERIFY(fx.Texts().empty());
    // A successful login stores the account under the key LastAccunt in the setup ini.
    QCOMPARE(QString::fromStdString(fx.Ctx().SetupIni().GetString("section", "LastAccunt")), QStringLiteral("demo001"));

    // While online, "登录" only says so.
    frame.ExecuteCommand(kCmdLogin);
    // While online, the login command shows only this message and keeps the send view.
    QCOMPARE(fx.Texts(), std::vector<std::string>{"系统已经登录"});
    QCOMPARE(frame.CurrentView(), ViewKind::Send);
}

void TestLoginView::rememberedHashIsReplacedByTyping() {
    SimProcess sim;
    if (!sim.Start()) QSKIP(qPrintable(sim.Error()));
    // The same user logs in again while the first session lasts.
    QVERIFY(sim.Control("/control/config", R"({"rejectConcurrentLogin":false})"));
    GuiFixture fx(GuiFixture::IniLines{{"ServiceHost", sim.Host()}, {"ServiceDomain", sim.Host()}});
    CMainFrame& frame = fx.Frame();
    CLoginView* view = frame.LoginView();
    Fill(view, QStringLiteral("demo001"), QStringLiteral("zhang01"), QStringLiteral("zhang123"));
    view->RememberBox()->setChecked(true);
    QTest::mouseClick(view->LoginButton(), Qt::LeftButton);
    QVERIFY(fx.Ctx().session.Online);

    // A new login view fills the stored hash for the remembered account.
    fx.Ctx().session.Online = false;
    frame.ExecuteCommand(kCmdLogin);
    view = frame.LoginView();
    QVERIFY(view);
    QCOMPARE(view->AccountEdit()->text(), QStringLiteral("demo001"));
    QVERIFY(view->HoldsStoredHash());
    // It shows as a fixed number of dots, not as the 40 characters of the hash.
    QCOMPARE(view->PasswordEdit()->displayText().size(), CLoginView::kMaskLength);
    QVERIFY(view->PasswordEdit()->text().toStdString() != fx.Ctx().session.PasswordHash);
    QVERIFY(view->RememberBox()->isChecked());

    // The stored hash is sent unchanged: the login succeeds again.
    fx.shown.clear();
    QTest::mouseClick(view->LoginButton(), Qt::LeftButton);
    QVERIFY2(fx.Ctx().session.Online, fx.shown.empty() ? "" : fx.shown[0].text.c_str());

    // Typing starts a new password of at most 20 characters.
    fx.Ctx().session.Online = false;
    frame.ExecuteCommand(kCmdLogin);
    view = frame.LoginView();
    QVERIFY(view->HoldsStoredHash());
    // One typed character drops the stored hash and leaves only that character.
    QTest::keyClicks(view->PasswordEdit(), QStringLiteral("n"));
    QVERIFY(!view->HoldsStoredHash());
    QCOMPARE(view->PasswordEdit()->text(), QStringLiteral("n"));
    QCOMPARE(view->PasswordEdit()->maxLength(), 20);

    // A paste into the dots replaces them with the pasted text alone.
    frame.ShowSendLayout();
    frame.ExecuteCommand(kCmdLogin);
    view = frame.LoginView();
    QVERIFY(view->HoldsStoredHash());
    // Cursor at the end, then insert, as a paste does; the result is the pasted text alone, not
    // the mask plus it.
    view->PasswordEdit()->end(false);
    view->PasswordEdit()->insert(QStringLiteral("pasted1"));  // what a paste does
    QVERIFY(!view->HoldsStoredHash());
    QCOMPARE(view->PasswordEdit()->text(), QStringLiteral("pasted1"));
}

// Focus goes to the first field without a remembered value. Enter then runs the login, whose
// message shows which check stopped it.
void TestLoginView::focusAndEnter_data() {
    QTest::addColumn<QString>("lastAccount");
    QTest::addColumn<QString>("lastUser");
    QTest::addColumn<QString>("focused");  // object name of the field that has the focus
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");  // what Enter leads to: the login ran
    // Empty user gives the default-user message; an empty password gives the length message; a
    // filled 6-character password reaches the absent service.
    QTest::newRow("nothing remembered") << "" << "" << "account" << "acct01"
                                        << QStringLiteral("登录用户名不能为空,默认为[admin]!");
    QTest::newRow("account remembered") << "acct01" << "" << "user" << "admin" << QStringLiteral("登录密码不能少于6位!");
    QTest::newRow("account and user remembered")
        << "acct01" << "admin" << "password" << "123456" << QStringLiteral("网络连接失败,帐号第一次登录时需要连通互联网!");
}

void TestLoginView::focusAndEnter() {
    QFETCH(QString, lastAccount);
    QFETCH(QString, lastUser);
    QFETCH(QString, focused);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    GuiFixture fx(GuiFixture::IniLines{{"LastAccunt", lastAccount.toStdString()}, {"LastUser", lastUser.toStdString()}});
    CMainFrame& frame = fx.Frame();
    // The frame must be shown for a focus widget to exist.
    frame.show();
    QWidget* focus = frame.focusWidget();
    QVERIFY(focus);
    QCOMPARE(focus->objectName(), focused);
    QTest::keyClicks(focus, typed);
    QTest::keyClick(focus, Qt::Key_Return);
    QCOMPARE(fx.Texts(), std::vector<std::string>{message.toStdString()});
}

void TestLoginView::versionCheckUsesConfiguredUpdater_data() {
    QTest::addColumn<QString>("updater");
    QTest::addColumn<bool>("exits");
    QTest::newRow("no updater configured") << QString() << false;
    QTest::newRow("configured updater") << QStringLiteral("/bin/true --from-test") << true;
}

void TestLoginView::versionCheckUsesConfiguredUpdater() {
    QFETCH(QString, updater);
    QFETCH(bool, exits);
    SimProcess sim;
    if (!sim.Start()) QSKIP(qPrintable(sim.Error()));
    // The sim reports version 7.1 against the 7.0 written at start, so the check finds a newer
    // version.
    QVERIFY(sim.Control("/control/branding", R"({"Software_Ver":"7.1"})"));
    GuiFixture::IniLines setup = {{"ServiceHost", sim.Host()}, {"ServiceDomain", sim.Host()}};
    if (!updater.isEmpty()) setup.emplace_back("UpdaterCommand", updater.toStdString());
    GuiFixture fx(setup);
    FrameOptions options = GuiFixture::Quiet();
    // Fetching software info is switched on over the quiet options so the version check runs while
    // the frame is built.
    options.fetchSoftwareInfo = true;
    CMainFrame& frame = fx.Frame(options);

    QCOMPARE(fx.Ctx().Branding().Software_Ver, std::string("7.1"));
    // The timed update notice shows in both rows.
    QCOMPARE(fx.Texts(Kind::Timed), std::vector<std::string>{"鸥讯通，有新版本，正在更新，请稍后！"});
    // An exit is pending only when UpdaterCommand is set; without it the kNoUpdaterText box is
    // shown instead.
    QCOMPARE(frame.ExitPending(), exits);
    if (exits) QVERIFY(fx.Texts().empty());
    else QCOMPARE(fx.Texts(), std::vector<std::string>{kNoUpdaterText});
}

}  // namespace dovl
