/*
 * Drives the bill dialog and the recharge dialog against a started simulator, and skips a test
 * when the simulator cannot start. Each test logs in through LoginFlow first. It then fills a
 * dialog either by calling its query directly or by running a frame command. It checks the table
 * model, the totals label, the chart and the texts the fixture collected in fx.shown. The bill
 * test destroys the simulator midway so that the same dialog's next query has to fail, which is
 * why that simulator is held in a unique_ptr.
 */
#include "TestBilling.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "CommandIds.h"
#include "GuiFixture.h"
#include "SimProcess.h"
#include "admin/BillingCommands.h"
#include "admin/CBillQueryDialog.h"
#include "admin/CPurchaseQueryDialog.h"
#include "app/LoginFlow.h"
#include "productivity/SendSingleMessage.h"

namespace dovl {
namespace {

// Runs the full login flow with a fixed account code and the given user, and returns true only
// when the flow ends Online, so callers assert on it before any step that needs a session.
bool LogIn(GuiFixture& fx, CMainFrame& frame, const char* user, const char* password) {
    LoginFlow flow(fx.Ctx(), frame.Client(), fx.Ui());
    LoginInput in{"demo001", user, password, false};
    return flow.Run(in) == LoginResult::Online;
}

}  // namespace

void TestBilling::billDialogShowsMonthAndFailure() {
    auto sim = std::make_unique<SimProcess>();
    if (!sim->Start()) QSKIP(qPrintable(sim->Error()));
    // Pins the simulator's clock so the send below is stamped 2026-06-15 10:00, which the first
    // row's time and the chart bar at index 14 are checked against.
    QVERIFY(sim->Control("/control/clock", R"({"now":"2026-06-15 10:00:00"})"));
    GuiFixture fx(GuiFixture::IniLines{{"ServiceHost", sim->Host()}, {"ServiceDomain", sim->Host()}});
    CMainFrame& frame = fx.Frame();
    QVERIFY(LogIn(fx, frame, "admin", "admin123"));
    // One 100-character message produces the single billing line; the bill later lists this send
    // with a count of 2, and the chart carries the same 2.
    const std::string job = SendSingleMessage(fx.Ctx(), frame.Client(), fx.Ui(), "13800138000", std::string(100, 'a'));
    QVERIFY(!job.empty());
    // Drops whatever login and sending displayed, so that Texts() below holds only the dialog's
    // own messages.
    fx.shown.clear();

    CBillQueryDialog dialog(frame);
    // Before any query the month defaults to the machine's real current month, not the simulator's
    // clock, and export stays disabled while nothing is listed.
    QCOMPARE(dialog.MonthEdit()->date().toString("yyyy-MM"), QDate::currentDate().toString("yyyy-MM"));
    QVERIFY(!dialog.ExportButton()->isEnabled());
    dialog.MonthEdit()->setDate(QDate(2026, 6, 1));
    dialog.Query();
    QVERIFY(fx.Texts().empty());
    QCOMPARE(dialog.Model()->rowCount(), 1);
    QVERIFY(dialog.Model()->item(0, 0)->text().startsWith(QStringLiteral("2026-06-15 10:0")));
    QCOMPARE(dialog.Model()->item(0, 1)->text(), QStringLiteral("2"));
    QCOMPARE(dialog.Model()->item(0, 2)->text(), QStringLiteral("发送扣费"));
    QCOMPARE(dialog.Model()->item(0, 3)->text(), QString::fromStdString(job));
    QVERIFY2(dialog.TotalsLabel()->text().contains(QStringLiteral("本月合计：2 条")), qPrintable(dialog.TotalsLabel()->text()));
    // One bar per day of June; the 15th carries the send.
    QCOMPARE(dialog.Chart()->series().size(), 1);
    auto* series = qobject_cast<QBarSeries*>(dialog.Chart()->series().first());
    QVERIFY(series);
    // June has 30 days, so the set holds 30 values; the 15th is index 14, and its 2.0 matches the
    // billed count.
    QCOMPARE(series->barSets().first()->count(), 30);
    QCOMPARE(series->barSets().first()->at(14), 2.0);

    // Export through the list export.
    QTemporaryDir out;
    const QString path = out.filePath("bill.xlsx");
    QVERIFY(dialog.ExportButton()->isEnabled());
    // Takes the place of the save prompt: it returns the temporary path only when the suggested
    // name starts with the bill prefix, so the success check below also pins the suggested file
    // name.
    dialog.choosePath = [&](const QString& suggested) {
        return suggested.startsWith(QStringLiteral("账单记录")) ? path : QString();
    };
    dialog.Export();
    QCOMPARE(fx.Texts(), (std::vector<std::string>{"导出账单记录成功!"}));
    QVERIFY(QFileInfo(path).size() > 0);

    // The service stops: the failure is said, and the last month's lines do not stay.
    fx.shown.clear();
    // Destroying the simulator stops the service while the dialog lives on; the next query must
    // show exactly one connection-failure text, empty the model, replace the totals, disable
    // export and drop the chart series.
    sim.reset();
    dialog.Query();
    QCOMPARE(fx.Texts().size(), size_t(1));
    QVERIFY2(fx.Texts()[0].rfind("查询帐单失败，原因[无法连接到服务器", 0) == 0, fx.Texts()[0].c_str());
    QCOMPARE(dialog.Model()->rowCount(), 0);
    QVERIFY(dialog.TotalsLabel()->text().startsWith(QStringLiteral("查询失败：")));
    QVERIFY(!dialog.TotalsLabel()->text().contains(QStringLiteral("合计")));
    QVERIFY(!dialog.ExportButton()->isEnabled());
    QVERIFY(dialog.Chart()->series().isEmpty());
}

void TestBilling::purchaseDialogFromFrameCommand() {
    SimProcess sim;
    if (!sim.Start()) QSKIP(qPrintable(sim.Error()));
    GuiFixture fx(GuiFixture::IniLines{{"ServiceHost", sim.Host()}, {"ServiceDomain", sim.Host()}});
    CMainFrame& frame = fx.Frame();
    // Billing commands are disabled until InstallBillingCommands registers them; after that all
    // three ids are enabled even before login.
    QVERIFY(!frame.IsCommandEnabled(kCmdBillQuery));
    InstallBillingCommands(frame);
    for (int id : {int(kCmdBillQuery), int(kCmdMenuBillQuery), int(kCmdPurchaseQuery)}) QVERIFY(frame.IsCommandEnabled(id));
    QVERIFY(LogIn(fx, frame, "admin", "admin123"));
    fx.shown.clear();

    // The command opens the dialog in mode 1 and asks for the last year's recharges.
    QString title;
    int rows = -1;
    QString totals;
    // ExecuteCommand runs the dialog modally and blocks, so a 50 ms timer inspects the active
    // modal widget from inside that modal loop.
    QTimer poll;
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CPurchaseQueryDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // Once its query has answered, or after five seconds.
        if (dialog->TotalsLabel()->text().isEmpty() && ++ticks < 100) return;
        // Reached once the totals label has text, or after 100 ticks of 50 ms (five seconds), so
        // an unanswered dialog is still captured and closed rather than hanging the test.
        title = dialog->windowTitle();
        rows = dialog->Model()->rowCount();
        totals = dialog->TotalsLabel()->text();
        // Rejecting ends the modal loop, so ExecuteCommand returns and the captured title, rows
        // and totals can be compared.
        dialog->reject();
    });
    poll.start(50);
    frame.ExecuteCommand(kCmdPurchaseQuery);
    QCOMPARE(title, QStringLiteral("短信充值记录查询"));
    QCOMPARE(rows, 3);
    QCOMPARE(totals, QStringLiteral("合计：100000 条，金额 7000.00 元，共 3 笔"));
    QVERIFY(fx.Texts().empty());

    // Built directly in mode 1 with a To date earlier than the From date; the query is refused
    // with one message and the model stays empty.
    CPurchaseQueryDialog reversed(frame, 1);
    reversed.FromEdit()->setDate(QDate(2026, 2, 1));
    reversed.ToEdit()->setDate(QDate(2026, 1, 1));
    reversed.Query();
    QCOMPARE(fx.Texts(), (std::vector<std::string>{"查询充值记录失败，原因[结束日期不能早于开始日期!]!"}));
    QCOMPARE(reversed.Model()->rowCount(), 0);
}

}  // namespace dovl
