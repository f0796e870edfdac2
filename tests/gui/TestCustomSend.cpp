/*
 * Tests the custom bulk-send screen in two settings: inside the send tab after a login through the
 * login view against the simulator, and as a bare CCustomSend built on the fixture with its own
 * ServiceClient. Prompts are replaced by lambdas (SetPreviewShow, SetStatsPrompt) or answered from
 * fx.answers, and messages are read from fx.shown. The import test writes a CSV and maps its
 * columns in CCustomSetupDialog. It then loads the result into the screen and exports the list to
 * a workbook that is read back with ReadWorkbookSheet.
 */
#include "TestCustomSend.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QComboBox>
#include <QFile>
#include <QTableWidget>
#include <QTableView>
#include <QtTest>

#include "CLoginView.h"
#include "GuiFixture.h"
#include "SessionServices.h"
#include "SimProcess.h"
#include "send/CCustomSend.h"
#include "send/CCustomSetupDialog.h"
#include "send/CdovlView.h"
#include "send/CustomTableModel.h"
#include "service/ServiceClient.h"
#include "store/CADORecordset.h"
#include "workbook/WorkbookReader.h"

namespace dovl {
namespace {

// Registers the send view factory before logging in, so the working view after login is a
// CdovlView; if the login fails, the first shown message becomes the failure text.
void LogIn(GuiFixture& fx, CMainFrame& frame) {
    frame.SetViewFactory(ViewKind::Send, [&frame](QWidget* parent) { return new CdovlView(frame, parent); });
    CLoginView* login = frame.LoginView();
    QVERIFY(login);
    login->AccountEdit()->setText(QStringLiteral("demo001"));
    login->UserEdit()->setText(QStringLiteral("admin"));
    login->PasswordEdit()->setText(QStringLiteral("admin123"));
    QTest::mouseClick(login->LoginButton(), Qt::LeftButton);
    QVERIFY2(fx.Ctx().session.Online, fx.shown.empty() ? "" : fx.shown[0].text.c_str());
    frame.show();
}

}  // namespace

void TestCustomSend::demoDataSentThroughTheTab() {
    SimProcess sim;
    if (!sim.Start()) QSKIP(qPrintable(sim.Error()));
    GuiFixture fx(GuiFixture::IniLines{{"ServiceHost", sim.Host()}, {"ServiceDomain", sim.Host()}});
    CMainFrame& frame = fx.Frame();
    // Created before the login and kept alive for the whole test.
    SessionServices services(frame);
    LogIn(fx, frame);
    auto* tabs = qobject_cast<CdovlView*>(frame.WorkingView());
    QVERIFY(tabs);
    QCOMPARE(tabs->tabText(1), QStringLiteral("自定义群发模式"));
    QVERIFY(tabs->isTabEnabled(1));
    tabs->setCurrentIndex(1);
    CCustomSend& v = *tabs->CustomScreen();
    fx.shown.clear();

    // The demo data gives 9 rows, with 手机号码 as the first column, and a template beginning with the
    // {姓名} tag.
    QTest::mouseClick(v.Button(QStringLiteral("加载演示数据")), Qt::LeftButton);
    QCOMPARE(v.Model()->rowCount(), 9);
    QCOMPARE(v.Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("手机号码"));
    QVERIFY(v.TemplateEdit()->toPlainText().startsWith(QStringLiteral("六月份工资发送通知：{姓名} ")));
    // "插入数据" puts "{列名} " at the caret.
    QTextCursor c = v.TemplateEdit()->textCursor();
    // The caret is moved to the end first because InsertColumn writes at the caret; the text must
    // then end with the column tag followed by a space.
    c.movePosition(QTextCursor::End);
    v.TemplateEdit()->setTextCursor(c);
    v.InsertColumn(QStringLiteral("奖金"));
    QVERIFY(v.TemplateEdit()->toPlainText().endsWith(QStringLiteral("谢谢!{奖金} ")));
    // A phrase replaces the message; an account without templates has none to load.
    QVERIFY(v.Button(QStringLiteral("插入短语"))->isEnabled());
    const QString demoText = v.TemplateEdit()->toPlainText();
    // A phrase replaces the whole message, so the demo text is put back before the next step.
    v.UsePhrase(QStringLiteral("您好"));
    QCOMPARE(v.TemplateEdit()->toPlainText(), QStringLiteral("您好"));
    v.TemplateEdit()->setPlainText(demoText);
    // This account has no templates, so loading one only produces a message.
    QTest::mouseClick(v.Button(QStringLiteral("加载模版")), Qt::LeftButton);
    QCOMPARE(fx.Texts(), std::vector<std::string>{"没有设置模板或者非模板用户"});
    fx.shown.clear();

    // The preview: one row per recipient, long messages with one child per part.
    std::vector<CustomPreviewRow> previewed;
    // Captures the preview rows instead of showing them; nothing may reach fx.shown.
    v.SetPreviewShow([&](const std::vector<CustomPreviewRow>& rows) { previewed = rows; });
    QTest::mouseClick(v.Button(QStringLiteral("发送预览")), Qt::LeftButton);
    QCOMPARE(previewed.size(), std::size_t{9});
    QVERIFY(previewed[0].message.find("谢谢!") != std::string::npos);
    QVERIFY(fx.shown.empty());

    std::vector<CustomStats> asked;
    // Confirms the statistics prompt by returning true; asked records each call so the test can
    // check it was asked once, for 9 recipients.
    v.SetStatsPrompt([&](const CustomStats& s) {
        asked.push_back(s);
        return true;
    });
    // Taken before the send so the balance can be checked to drop by exactly the total number of
    // parts reported in the statistics.
    const long long balance = fx.Ctx().session.SMSStock;
    QTest::mouseClick(v.Button(QStringLiteral("发送")), Qt::LeftButton);
    QCOMPARE(asked.size(), std::size_t{1});
    QCOMPARE(asked[0].recipients, 9);
    QVERIFY2(fx.Texts() == std::vector<std::string>{"短信已发送，请查阅短信记录!"},
             fx.shown.empty() ? "nothing shown" : fx.shown.front().text.c_str());
    QCOMPARE(frame.StatusText(), QStringLiteral("自定义短信发送成功"));
    QCOMPARE(v.Model()->rowCount(), 0);
    QCOMPARE(fx.Ctx().session.SMSStock, balance - asked[0].totalParts);
    CADORecordset rs(fx.Ctx().db);
    // The details table must hold 9 rows in mode 1 marked as sent, one per recipient.
    QVERIFY(rs.Open("SELECT COUNT(*) FROM 发送记录明细表 WHERE 发送模式 = 1 AND 发送状态 = '已发送'", {}) && !rs.IsEOF());
    int details = 0;
    rs.GetFieldValue(0, details);
    QCOMPARE(details, 9);
}

void TestCustomSend::restrictedAccountsAndListCommands() {
    GuiFixture fx;
    ServiceClient client(fx.Dir(), 200, 200);
    CCustomSend v(fx.Ctx(), client, fx.Ui());
    // Without data columns there is nothing to add a row to.
    v.AddRow();
    // AddRow before any data columns exist is refused with a message.
    QCOMPARE(fx.Texts(), std::vector<std::string>{"请先设置自定义列!"});
    v.LoadDemo();
    // Five values for the demo's five columns; the new row brings the list to 10.
    v.AddRowValues({"13700137000", "新员工", "1", "2", "3"});
    QCOMPARE(v.Model()->rowCount(), 10);
    fx.shown.clear();
    v.DeleteSelected();
    QCOMPARE(fx.Texts(), std::vector<std::string>{"请选择要删除的自定义记录!"});
    // The last and the first rows are selected; after the confirmed deletion 8 remain, and the
    // former second row (13900139002) comes first.
    v.DataView()->selectionModel()->select(v.Model()->index(9, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    v.DataView()->selectionModel()->select(v.Model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    fx.answers = {true};
    v.DeleteSelected();
    QCOMPARE(v.Model()->rowCount(), 8);
    QCOMPARE(v.Model()->data(v.Model()->index(0, 0)).toString(), QStringLiteral("13900139002"));
    // Declining the ClearAll confirmation keeps all 8 rows.
    fx.answers = {false};
    v.ClearAll();
    QCOMPARE(v.Model()->rowCount(), 8);

    // A white-list account gets its message on every command and nothing changes.
    fx.Ctx().session.UserType = "白名单用户";
    fx.shown.clear();
    // LoadDemo, Statistics and Send each give the same white-list message, three in all, and the
    // count stays at 8, so LoadDemo was refused too.
    v.LoadDemo();
    v.Statistics();
    v.Send();
    QCOMPARE(fx.Texts(), (std::vector<std::string>(3, "白名单用户的用户只能使用普通发送功能")));
    QCOMPARE(v.Model()->rowCount(), 8);
}

void TestCustomSend::importThroughSetupAndExport() {
    GuiFixture fx;
    ServiceClient client(fx.Dir(), 200, 200);
    CCustomSend v(fx.Ctx(), client, fx.Ui());
    const QString csv = QString::fromStdString(fx.Dir()) + QStringLiteral("salary.csv");
    {
        // A header and two rows, the second with an empty salary, so the loaded table can show
        // that an empty cell stays empty.
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("名字,电话,工资\n张三,13800138000,2500.5\n李四,13900139000,\n").toUtf8());
    }
    CCustomSetupDialog setup(fx.Ctx(), fx.Ui());
    // OK needs a workbook; "手机号码" cannot be deleted.
    setup.accept();
    QCOMPARE(fx.Texts(), std::vector<std::string>{"请先选择一个EXCEL文件做为数据源！"});
    QVERIFY(setup.OpenWorkbook(csv));
    // Four mapping rows: the fixed 手机号码 row and the sheet's three columns.
    QCOMPARE(setup.Mapping()->rowCount(), 4);  // 手机号码, then every column of the sheet
    setup.Mapping()->setCurrentCell(0, 0);
    fx.shown.clear();
    // Row 0 is the phone row, which cannot be deleted.
    setup.DeleteColumn();
    QCOMPARE(fx.Texts(), std::vector<std::string>{"[手机号码]列不能删除！"});
    fx.shown.clear();
    // Accepting while the phone field has no source column is refused.
    setup.accept();
    QCOMPARE(fx.Texts(), std::vector<std::string>{"手机号码字段不能为空!"});
    // Maps the phone field to the sheet's 电话 column; the sheet's own 电话 row (row 2) is then
    // deleted, leaving 3 rows.
    qobject_cast<QComboBox*>(setup.Mapping()->cellWidget(0, 1))->setCurrentText(QStringLiteral("电话"));
    QCOMPARE(setup.Mapping()->item(2, 0)->text(), QStringLiteral("电话"));
    setup.Mapping()->setCurrentCell(2, 0);
    setup.DeleteColumn();
    QCOMPARE(setup.Mapping()->rowCount(), 3);
    setup.accept();
    QCOMPARE(setup.result(), int(QDialog::Accepted));
    // The loaded table has 2 rows, 名字 in column 1, and the salary in column 2 keeping its text
    // 2500.5, while the empty cell stays empty.
    v.LoadTable(setup.Result());
    QCOMPARE(v.Model()->rowCount(), 2);
    QCOMPARE(v.Model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("名字"));
    QCOMPARE(v.Model()->data(v.Model()->index(0, 2)).toString(), QStringLiteral("2500.5"));
    QCOMPARE(v.Model()->data(v.Model()->index(1, 2)).toString(), QString());
    // The mapping is remembered for the next import.
    CCustomSetupDialog again(fx.Ctx(), fx.Ui());
    // A new dialog on the same file preselects 电话 for the phone field, so the mapping persists
    // beyond the dialog that made it.
    QVERIFY(again.OpenWorkbook(csv));
    QCOMPARE(qobject_cast<QComboBox*>(again.Mapping()->cellWidget(0, 1))->currentText(), QStringLiteral("电话"));

    // "导出" writes the list to a workbook that reads back the same.
    const QString out = QString::fromStdString(fx.Dir()) + QStringLiteral("list.xlsx");
    fx.shown.clear();
    QVERIFY(v.ExportTo(out));
    QCOMPARE(fx.Texts(), std::vector<std::string>{"导出自定义数据到[" + out.toStdString() + "]完成！"});
    SheetTable back;
    std::string error;
    QVERIFY2(ReadWorkbookSheet(out.toStdString(), 0, back, error), error.c_str());
    // Three rows read back: the header, starting with 手机号码, and the two data rows.
    QCOMPARE(back.rows.size(), std::size_t{3});
    QCOMPARE(QString::fromStdString(back.rows[0][0].text), QStringLiteral("手机号码"));
}

}  // namespace dovl
