#include "TestWhiteListAuth.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "CLoginView.h"
#include "CommandIds.h"
#include "GuiFixture.h"
#include "SessionServices.h"
#include "SimProcess.h"
#include "records/RecordServices.h"
#include "send/CMessageSendEx.h"
#include "send/CdovlView.h"

namespace dovl {

void TestWhiteListAuth::closeQuestionCancelKeepsTheSession() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    SessionServices services(frame);  // the exit sequence, as the program wires it
    AppContext& ctx = fx.Ctx();
    ctx.session.Online = true;
    ctx.session.RsGroupid = 2;
    ctx.session.CurServer = std::string(GuiFixture::kDeadHost) + "/qorv/";
    frame.show();
    QSignalSpy closed(&frame, &CMainFrame::closed);
    const std::vector<std::string> question{"正在检查是否有异常短信记录，你确定现在关闭软件吗？！"};

    // A send was just made: the check has not come back empty yet. Cancel keeps everything.
    ctx.abnormalCheck.OnSendCompleted(10);
    fx.answers = {false};
    QVERIFY(!frame.close());
    QCOMPARE(fx.Texts(QtUiPort::Kind::Question), question);
    QCOMPARE(closed.count(), 0);
    QVERIFY(ctx.session.Online);
    QVERIFY(frame.isVisible());

    // Once the check came back empty the frame closes without asking.
    ctx.abnormalCheck.emptyPasses = 1;
    fx.answers = {false};
    fx.shown.clear();
    QVERIFY(frame.close());
    QVERIFY(fx.Texts(QtUiPort::Kind::Question).empty());
    QCOMPARE(closed.count(), 1);
    QVERIFY(!ctx.session.Online);
}

void TestWhiteListAuth::requestModeFromTheLogin() {
    SimProcess sim;
    if (!sim.Start()) QSKIP(qPrintable(sim.Error()));
    // The service remembers the switch on from an earlier session.
    // (The control body travels as GBK through the service client: the text goes as escapes.)
    QVERIFY(sim.Control("/control/account",
                        R"({"id":"white01","whiteListSwitch":1,"authorisationText":"\u540c\u610f\u8bf7\u56de\u590d\u662f"})"));
    GuiFixture fx(GuiFixture::IniLines{{"ServiceHost", sim.Host()}, {"ServiceDomain", sim.Host()}});
    CMainFrame& frame = fx.Frame();
    frame.SetViewFactory(ViewKind::Send, [&frame](QWidget* parent) { return new CdovlView(frame, parent); });
    CLoginView* login = frame.LoginView();
    QVERIFY(login);
    login->AccountEdit()->setText(QStringLiteral("white01"));
    login->UserEdit()->setText(QStringLiteral("admin"));
    login->PasswordEdit()->setText(QStringLiteral("white123"));
    QTest::mouseClick(login->LoginButton(), Qt::LeftButton);
    QVERIFY(fx.Ctx().session.Online);
    frame.show();
    auto* tabs = qobject_cast<CdovlView*>(frame.WorkingView());
    QVERIFY(tabs);
    CMessageSendEx& v = *tabs->SendScreen();

    // The login's request mode: the box is on and the content is the request text.
    QVERIFY(v.AuthorisationBox()->isVisible() && v.AuthorisationBox()->isEnabled());
    QVERIFY(v.AuthorisationBox()->isChecked());
    QCOMPARE(v.ContentEdit()->toPlainText(), QStringLiteral("同意请回复是"));

    // Switching it off empties the content and the numbers and tells the service.
    frame.PendingRecipients() = {"13800138000", "13900139000"};
    tabs->OnUpdate(kHintAddressBook);
    QCOMPARE(v.NumberList()->count(), 2);
    QTest::mouseClick(v.AuthorisationBox(), Qt::LeftButton);
    QVERIFY(!v.AuthorisationBox()->isChecked());
    QVERIFY(!fx.Ctx().session.AskAuthorisation);
    QVERIFY(v.ContentEdit()->toPlainText().isEmpty());
    QCOMPARE(v.NumberList()->count(), 0);
    QVERIFY(frame.PendingRecipients().empty());
    std::string account;
    QVERIFY(sim.Get("/control/account/white01", account));
    QVERIFY2(account.find("\"whiteListSwitch\":0") != std::string::npos, account.c_str());

    // Four numbers against the three authorised: the warning asks; Cancel sends nothing.
    frame.PendingRecipients() = {"13800138000", "13900139000", "13700137088", "13600136000"};
    tabs->OnUpdate(kHintAddressBook);
    v.ContentEdit()->setPlainText(QStringLiteral("月底盘点通知"));
    fx.shown.clear();
    fx.answers = {false};
    QTest::mouseClick(v.SendButton(), Qt::LeftButton);
    QCOMPARE(fx.Texts(QtUiPort::Kind::Question),
             (std::vector<std::string>{"本次发送的号码数量已经能够超过了已授权号码的数量，未授权的号码将无法接收到信息，确定是否还要发送 "}));
    QCOMPARE(v.NumberList()->count(), 4);

    // OK sends, and the send hands its size to the abnormal-number check.
    fx.Ctx().abnormalCheck.emptyPasses = 2;
    fx.answers = {true};
    QTest::mouseClick(v.SendButton(), Qt::LeftButton);
    QCOMPARE(v.NumberList()->count(), 0);
    QCOMPARE(fx.Ctx().abnormalCheck.emptyPasses, 0);
    QCOMPARE(fx.Ctx().abnormalCheck.lastSendSize, 4L);
}

void TestWhiteListAuth::downloadCommandIsLive() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    QVERIFY(!frame.IsCommandEnabled(kCmdDownloadAuthorised));
    auto* services = new RecordServices(frame);
    QVERIFY(frame.IsCommandEnabled(kCmdDownloadAuthorised));
    int asked = 0;
    services->chooseDownloadFile = [&] {
        ++asked;
        return QString();
    };
    // Offline: refused before the save dialog.
    frame.ExecuteCommand(kCmdDownloadAuthorised);
    QCOMPARE(fx.Texts(), (std::vector<std::string>{"您尚未在线登录!"}));
    QCOMPARE(asked, 0);
    // A white-list account online gets the dialog; cancelling it asks the service nothing.
    fx.Ctx().session.Online = true;
    fx.Ctx().session.UserType = kWhiteListUserType;
    frame.ExecuteCommand(kCmdDownloadAuthorised);
    QCOMPARE(asked, 1);
    QCOMPARE(fx.Texts().size(), std::size_t(1));
}

}  // namespace dovl
