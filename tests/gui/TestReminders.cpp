/*
 * Drives the reminder page and the due-reminder display dialog through their widgets, on rows
 * written straight into the reminder table. Row seeds one reminder with a status, a time and a
 * ';'-separated number list, and Column reads one column of whatever the view's model holds at
 * call time. The page test fixes the clock at kNow before Refresh, so the past and future checks
 * do not depend on the real date. It then swaps the dialog runner, so each add or modify dialog is
 * driven in place instead of running on its own.
 */
#include "TestReminders.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QtTest>

#include "GuiFixture.h"
#include "productivity/CAddTaskDialog.h"
#include "productivity/CTaskManageView.h"
#include "productivity/TaskMsgShowDialog.h"
#include "store/CADORecordset.h"

namespace dovl {
namespace {

// At 2026-06-01 10:00, the 09:00 chosen later on the same day has already passed, while the 18:30
// row is still waiting.
const DateTime kNow{2026, 6, 1, 10, 0, 0};

void Row(AppContext& ctx, const std::string& status, const std::string& time, const std::string& numbers, const std::string& text) {
    ctx.db.Execute("INSERT INTO 任务提醒表 (提醒内容, 提醒时间, 手机号码, SmID, 状态) VALUES (?, ?, ?, '5;', ?)",
                   {text, SqlParam::DateText(time), numbers, status});
}

// Rows are read in the model's current order, so the result follows the view's sort.
QStringList Column(QTableView* t, int column) {
    QStringList out;
    for (int r = 0; r < t->model()->rowCount(); ++r) out << t->model()->index(r, column).data().toString();
    return out;
}

}  // namespace

void TestReminders::pageKeepsDialogOpenOnRefusalAndDeletesOnlyFinishedRows() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    AppContext& ctx = fx.Ctx();
    ctx.session.Online = true;
    ctx.session.SMSStock = 100;
    ctx.session.SegmentUpperLimit = 50;
    Row(ctx, "等待提醒", "2026-06-01 18:30:00", "13800138000", "开会");
    Row(ctx, "已执行", "2026-05-30 08:00:00", "13900139000;01088886666", "交报表");
    CTaskManageView view(frame);
    ManualClock clock(kNow);
    view.SetClock(&clock);
    view.Refresh();
    QCOMPARE(view.CounterLabel()->text(), QStringLiteral("记录条数:2"));
    // The rows come sorted by time, earliest first, and the time is shown without seconds.
    QCOMPARE(Column(view.Table(), 1), (QStringList{"2026-05-30 08:00", "2026-06-01 18:30"}));

    // Add: a time that has passed is refused and the dialog stays open with what was typed.
    int runs = 0;
    // The runner returns the dialog's result in place of a modal run; any call after the first
    // rejects at once, so a reopened dialog would show up as runs above 1.
    view.SetDialogRunner([&](CAddTaskDialog& d) {
        ++runs;
        if (runs != 1) return int(QDialog::Rejected);
        // QCOMPARE and QVERIFY leave their function with a plain return when they fail, so they
        // sit in a void lambda while the runner still returns an int.
        [&] {
            QCOMPARE(d.windowTitle(), QStringLiteral("新增短信提醒"));
            QVERIFY(d.PickButton()->isEnabled());
            QCOMPARE(d.NumberEdit()->placeholderText(), QStringLiteral("请在此输入手机号码,多个号码之间以;号分隔..."));
            d.DateEdit()->setDate(QDate(2026, 6, 1));
            d.TimeEdit()->setTime(QTime(9, 0, 0));
            d.NumberEdit()->setText(QStringLiteral("13800138000"));
            // The number already typed is not added twice; the new one is joined with ';'.
            d.AddNumbers({"13800138000", "13700137000"});
            QCOMPARE(d.NumberEdit()->text(), QStringLiteral("13800138000;13700137000"));
            d.TextEdit()->setPlainText(QStringLiteral("周会"));
            d.OkButton()->click();
            QCOMPARE(d.result(), int(QDialog::Rejected));
            QCOMPARE(fx.Texts().back(), std::string("提醒定时发送的日期必须大于当前日期!"));
            QCOMPARE(d.TextEdit()->toPlainText(), QStringLiteral("周会"));
            // A text longer than one message is cut to the limit.
            d.TextEdit()->setPlainText(QString(400, QLatin1Char('a')));
            // The 400 typed characters are cut to 300.
            QCOMPARE(d.TextEdit()->toPlainText().size(), 300);
        }();
        return d.result();
    });
    view.Button(QStringLiteral("添加任务"))->click();
    // The dialog ran once and added nothing, so the list still holds both rows.
    QCOMPARE(runs, 1);
    QCOMPARE(view.Table()->model()->rowCount(), 2);

    // Modify: nothing selected is refused; the selected row fills the dialog.
    view.Table()->clearSelection();
    view.Button(QStringLiteral("修改任务"))->click();
    QCOMPARE(fx.Texts().back(), std::string("请选择要修改的任务!"));
    // Row 1 is the waiting 18:30 reminder, because the 05-30 row sorts first.
    view.Table()->selectRow(1);
    view.SetDialogRunner([&](CAddTaskDialog& d) {
        [&] {
            QCOMPARE(d.windowTitle(), QStringLiteral("修改任务提醒"));
            QCOMPARE(d.NumberEdit()->text(), QStringLiteral("13800138000"));
            QCOMPARE(d.TextEdit()->toPlainText(), QStringLiteral("开会"));
            QCOMPARE(d.TimeEdit()->time(), QTime(18, 30, 0));
        }();
        return int(QDialog::Rejected);
    });
    view.Button(QStringLiteral("修改任务"))->click();

    // Delete both: the waiting one stays.
    view.Table()->selectAll();
    // This queued answer says yes to the delete confirmation.
    fx.answers = {true};
    view.Button(QStringLiteral("删除任务"))->click();
    // All rows were selected, but only the finished row is removed.
    QCOMPARE(Column(view.Table(), 0), (QStringList{"等待提醒"}));
    QCOMPARE(view.CounterLabel()->text(), QStringLiteral("记录条数:1"));
}

void TestReminders::displayDialogStepsThroughDueReminders() {
    // The second reminder has no number, to show that an empty number is accepted.
    TaskMsgShowDialog dialog({{1, "2026-06-01 09:00:00", "开会", "13800138000"}, {2, "2026-06-01 09:30:00", "交报表", ""}});
    QCOMPARE(dialog.PositionLabel()->text(), QStringLiteral("当前为第1条   共有2条"));
    QCOMPARE(dialog.TimeLabel()->text(), QStringLiteral("当前提醒的时间为：2026-06-01 09:00:00"));
    QVERIFY(!dialog.PreviousButton()->isEnabled());
    dialog.NextButton()->click();
    QCOMPARE(dialog.PositionLabel()->text(), QStringLiteral("当前为第2条   共有2条"));
    QCOMPARE(dialog.TextBox()->toPlainText(), QStringLiteral("交报表"));
    QVERIFY(!dialog.NextButton()->isEnabled());
    dialog.PreviousButton()->click();
    // Current counts from zero, so going back from the second reminder gives 0.
    QCOMPARE(dialog.Current(), 0);
}

}  // namespace dovl
