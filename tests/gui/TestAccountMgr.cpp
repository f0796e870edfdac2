/*
 * Qt widget tests of user management. Two of them start dovl-sim, skip when it will not start,
 * point the fixture's service hosts at it and log in as demo001/admin. They drive the dialogs by
 * setting fields and calling accept or OnDelete, then read results from the fixture's recorded
 * texts and the manager's table. The password test needs no server: it sets the session's password
 * hash and checks the dialog's refusals.
 */
#include "TestAccountMgr.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

#include "CLoginView.h"
#include "CommandIds.h"
#include "GuiFixture.h"
#include "SimProcess.h"
#include "admin/CAccountMgrDialog.h"
#include "admin/CAddAccountDialog.h"
#include "admin/CAllotMsgDialog.h"
#include "admin/CChangePwdDialog.h"
#include "admin/SubAccounts.h"
#include "app/LoginFlow.h"

namespace dovl {

namespace {

// Runs the login flow with the frame's client and the fixture's port; true only for an online
// result.
bool LogInAdmin(GuiFixture& fx, CMainFrame& frame) {
    LoginFlow flow(fx.Ctx(), frame.Client(), fx.Ui());
    LoginInput in{"demo001", "admin", "admin123", false};
    return flow.Run(in) == LoginResult::Online;
}

}  // namespace

void TestAccountMgr::managerAddAndAllot() {
    SimProcess sim;
    if (!sim.Start()) QSKIP(qPrintable(sim.Error()));
    GuiFixture fx(GuiFixture::IniLines{{"ServiceHost", sim.Host()}, {"ServiceDomain", sim.Host()}});
    CMainFrame& frame = fx.Frame();
    QVERIFY(LogInAdmin(fx, frame));
    // Boxes from the login are dropped, so the checks below see only the manager's boxes.
    fx.shown.clear();

    CAccountMgrDialog manager(frame);
    QTableWidget* list = manager.List();
    // The simulator's demo001 has two users: the administrator row first, then zhang01 with 500.
    QCOMPARE(list->rowCount(), 2);
    QCOMPARE(list->item(0, 1)->text(), QStringLiteral("管理员(不能删除)"));
    QCOMPARE(list->item(1, 0)->text(), QStringLiteral("zhang01"));
    QCOMPARE(list->item(1, 2)->text(), QStringLiteral("500"));
    auto* sign = qobject_cast<QComboBox*>(list->cellWidget(1, 3));
    QVERIFY(sign);
    QCOMPARE(sign->currentText(), QStringLiteral("【演示】"));
    QCOMPARE(manager.UnusedLabel()->text(), QStringLiteral("未授权用户数：9"));
    QVERIFY(manager.AddButton()->isEnabled() && manager.AllotButton()->isEnabled());

    // Nothing selected: the delete asks for a row.
    list->clearSelection();
    // With no current cell the delete has no row to act on.
    list->setCurrentCell(-1, -1);
    manager.OnDelete();
    QCOMPARE(fx.Texts(), std::vector<std::string>{"请选择要删除的用户!"});

    // The add dialog keeps its values while a check refuses them, in the rules' order.
    CAddAccountDialog add(manager.Model());
    QCOMPARE(add.SignBox()->count(), 2);
    struct Case {
        const char* name;
        const char* password;
        const char* confirm;
        const char* message;
    } cases[] = {
        {"li01", "li1234", "li1234", kAddNameTooShort},
        {"lilili", "li1234", "li1234", kNameMix},
        {"li0001", "123456", "123456", kPasswordMix},
        {"li0001", "li1234", "li1235", kPasswordMismatch},
    };
    // Each case breaks one rule while the earlier ones hold: a name too short, a name of letters
    // only, a password of digits only, then a confirm that differs.
    for (const Case& c : cases) {
        fx.shown.clear();
        add.NameEdit()->setText(QString::fromUtf8(c.name));
        add.PasswordEdit()->setText(QString::fromUtf8(c.password));
        add.ConfirmEdit()->setText(QString::fromUtf8(c.confirm));
        add.accept();
        QCOMPARE(fx.Texts(), std::vector<std::string>{c.message});
        QVERIFY(add.result() != QDialog::Accepted);
        // A refusal keeps the entered name in the dialog.
        QCOMPARE(add.NameEdit()->text(), QString::fromUtf8(c.name));
    }
    // After the last case only the confirm is wrong; fixing it and choosing the second sign lets
    // the add pass.
    add.ConfirmEdit()->setText(QStringLiteral("li1234"));
    add.SignBox()->setCurrentIndex(1);
    add.accept();
    QCOMPARE(add.result(), int(QDialog::Accepted));
    // The list is refilled explicitly so it shows the new user.
    manager.Fill();
    QCOMPARE(list->rowCount(), 3);
    QCOMPARE(list->item(2, 0)->text(), QStringLiteral("li0001"));
    QCOMPARE(qobject_cast<QComboBox*>(list->cellWidget(2, 3))->currentText(), QStringLiteral("【演示销售部】"));
    // Adding a user lowers the unused count from 9 to 8.
    QCOMPARE(manager.UnusedLabel()->text(), QStringLiteral("未授权用户数：8"));

    // The distribution dialog: the users without the administrator, the balance on offer.
    CAllotMsgDialog allot(manager.Model(), fx.Ctx().session.SMSStock);
    // Three users in the list, but only two are offered, because the administrator is left out.
    QCOMPARE(allot.UserBox()->count(), 2);
    QCOMPARE(allot.AvailableLabel()->text(), QStringLiteral("可分配数量：100000"));
    QVERIFY(allot.IncreaseButton()->isChecked());
    allot.UserBox()->setCurrentText(QStringLiteral("li0001"));
    allot.UserBox()->setCurrentIndex(1);
    fx.shown.clear();
    // 0 is refused first, then 100001, which is one above the 100000 available.
    allot.CountEdit()->setText(QStringLiteral("0"));
    allot.accept();
    QCOMPARE(fx.Texts(), std::vector<std::string>{kBadAllotCount});
    allot.CountEdit()->setText(QStringLiteral("100001"));
    allot.accept();
    QCOMPARE(fx.Texts().back(), std::string("分配的数量不能大于可分配数量!"));
    QVERIFY(allot.result() != QDialog::Accepted);
    allot.CountEdit()->setText(QStringLiteral("100"));
    allot.accept();
    QCOMPARE(allot.result(), int(QDialog::Accepted));
    manager.Fill();
    QCOMPARE(list->item(2, 2)->text(), QStringLiteral("100"));
    // The 100 came from the administrator: 100000 - 100 = 99900 left there.
    QCOMPARE(list->item(0, 2)->text(), QStringLiteral("99900"));
}

void TestAccountMgr::changePasswordChecks() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    fx.Ctx().session.PasswordHash = "7CCDEFAF15929F9BC1B9967552DEF8BF8CFD6FFB";  // "123456"
    CChangePwdDialog dialog(frame);
    dialog.OldEdit()->setText(QStringLiteral("654321"));
    dialog.NewEdit()->setText(QStringLiteral("abc123"));
    dialog.ConfirmEdit()->setText(QStringLiteral("abc123"));
    dialog.accept();
    // The old password 654321 does not match the stored hash.
    QCOMPARE(fx.Texts(), std::vector<std::string>{"输入的旧密码验证失败!"});
    QVERIFY(dialog.result() != QDialog::Accepted);
    fx.shown.clear();
    // With the old password still wrong, a letters-only new password yields only kPasswordMix, so
    // the mix rule is checked before the old password.
    dialog.NewEdit()->setText(QStringLiteral("abcdef"));
    dialog.accept();
    QCOMPARE(fx.Texts(), std::vector<std::string>{kPasswordMix});
}

void TestAccountMgr::adminWarningNamesALiveCommand() {
    SimProcess sim;
    if (!sim.Start()) QSKIP(qPrintable(sim.Error()));
    GuiFixture fx(GuiFixture::IniLines{{"ServiceHost", sim.Host()}, {"ServiceDomain", sim.Host()}});
    CMainFrame& frame = fx.Frame();
    int opened = 0;
    // The user-manage command gets a counting handler, so opening it is observable without a
    // dialog.
    frame.RegisterCommand(kCmdUserManage, [&opened] { ++opened; });
    CLoginView* login = frame.LoginView();
    QVERIFY(login);
    login->AccountEdit()->setText(QStringLiteral("demo001"));
    login->UserEdit()->setText(QStringLiteral("admin"));
    login->PasswordEdit()->setText(QStringLiteral("admin123"));
    // A real click on the login button runs the login the view's own way.
    QTest::mouseClick(login->LoginButton(), Qt::LeftButton);
    QVERIFY(fx.Ctx().session.Online);
    const auto texts = fx.Texts();
    QVERIFY(std::find(texts.begin(), texts.end(),
                      std::string("管理员admin的用户名称存在安全风险，请在用户管理模块中立即修改成其他名称！")) != texts.end());
    // The module the warning names is there to use; the login does not open it by itself.
    QCoreApplication::processEvents();
    QCOMPARE(opened, 0);
    QVERIFY(frame.IsCommandEnabled(kCmdUserManage));
    // Executing the menu entry has to reach the registered handler; QTRY_COMPARE waits in case
    // that goes through the event queue.
    frame.ExecuteCommand(kCmdMenuUserManage);
    QTRY_COMPARE(opened, 1);
}

}  // namespace dovl
