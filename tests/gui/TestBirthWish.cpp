/*
 * Checks the weekend birthday prompt and the frame's sweeps, with a ManualClock handed to
 * SweepServices so each test chooses the weekday and the due times. Contacts and reminders are
 * inserted straight into the fixture database, and the results are read back through the One
 * helper. Running the prompt command blocks in a modal dialog. For that reason a zero-delay
 * single-shot timer posted beforehand acts on whatever modal widget is active and records what it
 * saw. The stored 生日已发日期 mark is what shows whether a weekend was handled.
 */
#include "TestBirthWish.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "CommandIds.h"
#include "GuiFixture.h"
#include "platform/DateTime.h"
#include "productivity/CBirthWishDialog.h"
#include "productivity/SweepServices.h"
#include "store/CADORecordset.h"

namespace dovl {
namespace {

std::string One(CADODatabase& db, const std::string& sql) {
    CADORecordset rs(db);
    if (!rs.Open(sql) || rs.IsEOF()) return "<none>";
    std::string v;
    rs.GetFieldValue(0, v);
    return v;
}

// Inserts a contact in group 1 with the birthday passed as date text; QVERIFY inside a void helper
// only returns from the helper, so a failed insert is recorded and the caller goes on.
void Contact(AppContext& ctx, const std::string& number, const std::string& birthday) {
    QVERIFY(ctx.db.Execute("INSERT INTO 用户表 (组别, 姓名, 手机号码, 生日) VALUES (1, '联系人', ?, ?)",
                           {number, SqlParam::DateText(birthday)}));
}

// Turns on birthday greetings with a 09:00 sending time; that time reappears in the mark stored
// when a weekend is handled.
void BirthdaysOn(AppContext& ctx) {
    ctx.options.SendBirthday = 1;
    ctx.options.BirthdayText = "生日快乐！";
    ctx.options.BirthdaySendTime = DateTime{1900, 1, 1, 9, 0, 0};
}

}  // namespace

void TestBirthWish::weekendDialogStaysOpenOnShortBalanceAndDeclineMarksTheWeekend() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    ManualClock clock(DateTime{2027, 3, 5, 8, 30, 0});  // a Friday
    SweepServices sweeps(frame, &clock);
    AppContext& ctx = fx.Ctx();
    BirthdaysOn(ctx);
    // A balance of one against the two weekend birthdays (the 6th and the 7th) makes the send
    // fail; the 1800-01-01 contact falls outside that weekend, so the question counts 2.
    ctx.session.SMSStock = 1;
    Contact(ctx, "13800138001", "1980-03-06");
    Contact(ctx, "13900139002", "1981-03-07");
    Contact(ctx, "13700137003", "1800-01-01");
    QVERIFY(frame.IsCommandEnabled(kCmdBirthdayPrompt));

    QString question;
    bool calendarOff = false, stayedOpen = false, closed = false;
    // Posted before ExecuteCommand so it runs inside the dialog's modal loop; with the short
    // balance, Send must leave the dialog visible, and Cancel must then close it.
    QTimer::singleShot(0, &frame, [&] {
        auto* dialog = qobject_cast<CBirthWishDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        question = dialog->Question()->text();
        calendarOff = !dialog->Calendar()->isEnabled();
        dialog->SendButton()->click();  // two greetings, a balance of one
        stayedOpen = dialog->isVisible();
        dialog->CancelButton()->click();
        closed = !dialog->isVisible();
    });
    frame.ExecuteCommand(kCmdBirthdayPrompt);
    QCOMPARE(question, QStringLiteral("本周未双休日期间共有 2 名用户过生日，是否提交生日祝福"));
    QVERIFY(calendarOff);
    QVERIFY(stayedOpen);
    QVERIFY(closed);
    QCOMPARE(fx.Texts(), std::vector<std::string>{"本次发送所需短信条数[2]，您的短信余量不足!"});
    QCOMPARE(One(ctx.db, "SELECT COUNT(*) FROM 发送记录表"), std::string("0"));
    // Declined: the weekend is handled up to Sunday at the sending time, and not offered again.
    QCOMPARE(One(ctx.db, "SELECT 生日已发日期 FROM 系统选项表"), std::string("2027-03-07 09:00:00"));
    bool opened = false;
    QTimer::singleShot(0, &frame, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            opened = true;
            w->close();
        }
    });
    // Same clock, second run: because the decline stored the Sunday mark, no modal widget may
    // appear.
    frame.ExecuteCommand(kCmdBirthdayPrompt);
    // Lets the posted timer run even when no modal loop was started, so that opened being false
    // reflects the absence of a dialog.
    QCoreApplication::processEvents();
    QVERIFY(!opened);
}

void TestBirthWish::emptyWeekendIsHandledWithoutADialog() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    // A Thursday, so the prompt offers nothing and the stored mark must stay as it was.
    ManualClock clock(DateTime{2027, 3, 4, 8, 30, 0});  // a Thursday
    SweepServices sweeps(frame, &clock);
    AppContext& ctx = fx.Ctx();
    BirthdaysOn(ctx);
    Contact(ctx, "13800138001", "1980-03-06");
    bool opened = false;
    // Re-arms a one-shot check before each command; it closes any modal widget that shows up and
    // records that one did.
    auto watch = [&] {
        QTimer::singleShot(0, &frame, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                opened = true;
                w->close();
            }
        });
    };
    // Not a Friday: nothing is offered and the mark does not move.
    const std::string before = One(ctx.db, "SELECT 生日已发日期 FROM 系统选项表");
    watch();
    frame.ExecuteCommand(kCmdBirthdayPrompt);
    QCoreApplication::processEvents();
    QVERIFY(!opened);
    QCOMPARE(One(ctx.db, "SELECT 生日已发日期 FROM 系统选项表"), before);

    // A Friday a week later with no weekend birthdays: handled at once, no dialog.
    clock.Set(DateTime{2027, 3, 12, 8, 30, 0});
    // On Friday the 12th the only birthday (03-06) falls outside the 13th–14th weekend, so the
    // weekend is marked handled up to Sunday the 14th at 09:00 without a dialog.
    watch();
    frame.ExecuteCommand(kCmdBirthdayPrompt);
    QCoreApplication::processEvents();
    QVERIFY(!opened);
    QCOMPARE(One(ctx.db, "SELECT 生日已发日期 FROM 系统选项表"), std::string("2027-03-14 09:00:00"));
}

void TestBirthWish::sweepTickShowsDueRemindersAfterTheTick() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    ManualClock clock(DateTime{2027, 3, 5, 10, 0, 0});
    SweepServices sweeps(frame, &clock);
    AppContext& ctx = fx.Ctx();
    // The session is marked online directly, without a login.
    ctx.session.Online = true;
    // One reminder due at 09:00, before the 10:00 clock, with a number; the next one is at 11:30
    // with no number, so only the first is due at the first tick.
    QVERIFY(ctx.db.Execute("INSERT INTO 任务提醒表 (提醒内容, 提醒时间, 手机号码) VALUES ('周会', '2027-03-05 09:00:00', '13800138001')"));
    QVERIFY(ctx.db.Execute("INSERT INTO 任务提醒表 (提醒内容, 提醒时间, 手机号码) VALUES ('午饭', '2027-03-05 11:30:00', '')"));

    std::vector<DueReminder> shown;
    bool shownInsideTick = false;
    frame.Hooks().showDueReminders = [&](const std::vector<DueReminder>& due) {
        shown = due;
        // Records whether the frame was still busy when the hook ran; the test requires that it
        // was not, so the reminders are displayed only after the tick has ended.
        shownInsideTick = frame.IsBusy();
    };
    // Fires the sweep timer directly; afterwards the 09:00 reminder's status already reads 已执行/1,
    // but the hook only runs once events are processed.
    frame.OnTimer(CMainFrame::kTimerSweep);
    // The tick took the reminder and the status sweep finished it; the display comes after.
    QVERIFY(shown.empty());
    QCOMPARE(One(ctx.db, "SELECT 状态 || '/' || 提醒状态 FROM 任务提醒表 WHERE 提醒内容 = '周会'"), std::string("已执行/1"));
    QCoreApplication::processEvents();
    QCOMPARE(shown.size(), size_t(1));
    QCOMPARE(shown[0].content, std::string("周会"));
    QVERIFY(!shownInsideTick);

    // Command 32859 without the reminder screens: the sweep's own notice lists what is due.
    frame.Hooks().showDueReminders = nullptr;
    // Moving to 12:00 makes the 11:30 reminder due; with the hook cleared, the sweep reports it as
    // a text made of its time and its content.
    clock.Set(DateTime{2027, 3, 5, 12, 0, 0});
    QVERIFY(frame.IsCommandEnabled(kCmdTaskSweep));
    frame.ExecuteCommand(kCmdTaskSweep);
    QCoreApplication::processEvents();
    QCOMPARE(fx.Texts(), std::vector<std::string>{"当前提醒的时间为：2027-03-05 11:30:00\n午饭"});
    QCOMPARE(One(ctx.db, "SELECT 状态 || '/' || 提醒状态 FROM 任务提醒表 WHERE 提醒内容 = '午饭'"), std::string("已执行/1"));
}

}  // namespace dovl
