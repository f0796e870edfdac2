// The sweeps and the birthday greetings over a local database on a manual clock (submissions
// that reach the service run against dovl-sim in the e2e tests).
#include <gtest/gtest.h>

#include "addressbook/AddressBookFixture.h"
#include "productivity/Birthdays.h"
#include "productivity/Sweeps.h"
#include "service/ServiceClient.h"

namespace dovl::test {
namespace {

// The mark a new database holds.
constexpr const char* kTemplateMark = "1900-01-01 00:00:00";

// Drives the periodic sweeps and the birthday greetings over the address-book fixture's database,
// with a ManualClock so each case can step hours or days. The status sweep moves due submitted
// batches and reminders to executed. The reminder sweeps hand due reminders to a display callback.
// The birthday and weekend functions pick today's or the weekend's contacts, ask or submit, and
// move the mark that records the last day handled. The fixture's helpers insert rows directly with
// text dates and read single columns back.
DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateTime{y, mo, d, h, mi, s}; }

class SweepsTest : public AddressBookTest {
protected:
    void SetUp() override {
        AddressBookTest::SetUp();
        // No service answers for this client, so submissions in these tests fail, and the tests
        // rely on that.
        client = std::make_unique<ServiceClient>(tmp.Dir(), 200, 200);
        // Every birthday contact is inserted into this one folder.
        folder = Folder("同事");
    }
    // Inserts a mode-2 batch with the given status and time and returns the largest ID, which is
    // the new row because rows are only added here.
    int Batch(const std::string& status, const std::string& time) {
        Exec("INSERT INTO 发送记录表 (发送内容, 发送时间, 发送模式, 发送状态, 发送成功统计, 发送失败统计) VALUES ('x', ?, 2, ?, 1, 0)",
             {SqlParam::DateText(time), status});
        return std::stoi(One("SELECT MAX(ID) FROM 发送记录表"));
    }
    // shown fills 提醒状态; the tests read 1 as already displayed and 0 as not yet displayed.
    int Reminder(const std::string& time, const std::string& number, const std::string& status = "等待提醒", int shown = 0) {
        Exec("INSERT INTO 任务提醒表 (提醒内容, 提醒时间, 手机号码, 状态, 提醒状态) VALUES (?, ?, ?, ?, ?)",
             {"提醒" + time, SqlParam::DateText(time), number, status, shown});
        return std::stoi(One("SELECT MAX(ID) FROM 任务提醒表"));
    }
    std::string BatchStatus(int id) { return One("SELECT 发送状态 FROM 发送记录表 WHERE ID = ?", {id}); }
    // Joins 状态 and 提醒状态 with '/', so one comparison checks both columns.
    std::string ReminderState(int id) {
        return One("SELECT 状态 || '/' || 提醒状态 FROM 任务提醒表 WHERE ID = ?", {id});
    }
    void Birthday(const std::string& number, const std::string& birthday, const std::string& salutation = "") {
        Exec("INSERT INTO 用户表 (组别, 姓名, 称呼, 手机号码, 生日) VALUES (?, ?, ?, ?, ?)",
             {folder, "联系人" + number, salutation, number, SqlParam::DateText(birthday)});
    }
    // The mark is what BirthdaySweep and the weekend helpers compare against today.
    std::string Mark() { return One("SELECT 生日已发日期 FROM 系统选项表"); }
    void SetMark(const std::string& t) { Exec("UPDATE 系统选项表 SET 生日已发日期 = ?", {SqlParam::DateText(t)}); }
    // Sending on and the session online are the two conditions BirthdaySweep needs; the send time
    // carries the hour sendHour at minute 0.
    void BirthdaysOn(int sendHour = 9) {
        ctx->options.SendBirthday = 1;
        ctx->options.BirthdayText = "生日快乐！";
        ctx->options.BirthdaySendTime = At(1900, 1, 1, sendHour, 0, 0);
        ctx->session.Online = true;
    }

    std::unique_ptr<ServiceClient> client;
    int folder = 0;
};

TEST_F(SweepsTest, StatusSweepMovesOnlyWhatHasFallenDue) {
    ManualClock clock(At(2027, 3, 5, 10, 0, 0));
    const int past = Batch("已提交", "2027-03-05 09:59:59");
    const int now = Batch("已提交", "2027-03-05 10:00:00");  // not before now: stays
    const int later = Batch("已提交", "2027-03-06 09:00:00");
    // Batches not in the submitted state are left alone, whatever their time.
    const int immediate = Batch("普通发送", "2027-03-01 08:00:00");
    const int cancelled = Batch("已取消", "2027-03-01 08:00:00");
    const int dueReminder = Reminder("2027-03-05 09:00:00", "13800138000");
    const int laterReminder = Reminder("2027-03-05 11:00:00", "");
    // A cancelled reminder is not moved even though its time is past.
    const int cancelledReminder = Reminder("2027-03-04 11:00:00", "", "任务取消");

    ASSERT_TRUE(StatusSweep(*ctx, ui, clock));
    EXPECT_EQ(BatchStatus(past), "已执行");
    EXPECT_EQ(BatchStatus(now), "已提交");
    EXPECT_EQ(BatchStatus(later), "已提交");
    EXPECT_EQ(BatchStatus(immediate), "普通发送");
    EXPECT_EQ(BatchStatus(cancelled), "已取消");
    EXPECT_EQ(ReminderState(dueReminder), "已执行/0");
    EXPECT_EQ(ReminderState(laterReminder), "等待提醒/0");
    EXPECT_EQ(ReminderState(cancelledReminder), "任务取消/0");
    // A sweep that changed rows raises one refresh hint.
    EXPECT_EQ(ui.hints, (std::vector<int>{kHintSweep}));

    // Nothing more is due: no change, no refresh. A day later the rest moves.
    EXPECT_FALSE(StatusSweep(*ctx, ui, clock));
    // The unchanged sweep raised no second hint.
    EXPECT_EQ(ui.hints.size(), 1u);
    // Advancing a day makes the rest due, including the batch that sat exactly at the old now.
    clock.Advance(86400);
    ASSERT_TRUE(StatusSweep(*ctx, ui, clock));
    EXPECT_EQ(BatchStatus(now), "已执行");
    EXPECT_EQ(BatchStatus(later), "已执行");
    EXPECT_EQ(ReminderState(laterReminder), "已执行/0");
}

TEST_F(SweepsTest, DueRemindersAreShownBeforeTheStatusSweepFinishesThem) {
    ManualClock clock(At(2027, 3, 5, 10, 0, 0));
    const int withNumber = Reminder("2027-03-05 09:30:00", "13800138000");
    const int withoutNumber = Reminder("2027-03-05 08:00:00", "");
    const int shownBefore = Reminder("2027-03-05 07:00:00", "13900139000", "等待提醒", 1);
    const int notYet = Reminder("2027-03-05 10:30:00", "");

    std::vector<std::vector<DueReminder>> shown;
    std::vector<std::string> statesWhileShown;
    // Reads both states from inside the callback, so the test sees the rows as they are while
    // being shown.
    auto show = [&](const std::vector<DueReminder>& due) {
        shown.push_back(due);
        statesWhileShown = {ReminderState(withNumber), ReminderState(withoutNumber)};
    };
    // ScheduledSweep shows the due reminders first and then finishes them, as the states read
    // during and after show.
    ScheduledSweep(*ctx, ui, clock, show);
    ASSERT_EQ(shown.size(), 1u);
    // Two rows: shownBefore is already marked as shown and notYet is not yet due.
    ASSERT_EQ(shown[0].size(), 2u);
    // In time order, with what the display shows.
    EXPECT_EQ(shown[0][0].id, withoutNumber);
    EXPECT_EQ(shown[0][0].time, "2027-03-05 08:00:00");
    EXPECT_EQ(shown[0][0].content, "提醒2027-03-05 08:00:00");
    EXPECT_EQ(shown[0][1].id, withNumber);
    EXPECT_EQ(shown[0][1].number, "13800138000");
    // While shown: the one without a number is finished, the one with a number waits for its message.
    EXPECT_EQ(statesWhileShown, (std::vector<std::string>{"等待提醒/1", "已执行/1"}));
    // After the status sweep both are executed; the one shown before was never shown again.
    EXPECT_EQ(ReminderState(withNumber), "已执行/1");
    // The status sweep finished shownBefore even though it was not shown again.
    EXPECT_EQ(ReminderState(shownBefore), "已执行/1");
    EXPECT_EQ(ReminderState(notYet), "等待提醒/0");

    // Once shown, never again; the later one shows when its time has passed.
    ScheduledSweep(*ctx, ui, clock, show);
    // Rows already shown are not passed to the callback a second time.
    EXPECT_EQ(shown.size(), 1u);
    clock.Advance(3600);
    // An hour later notYet is due, and ReminderSweep returns the single row it showed.
    EXPECT_EQ(ReminderSweep(*ctx, ui, clock, show).size(), 1u);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1][0].id, notYet);
}

TEST_F(SweepsTest, BirthdayNumbersTakeTheDayAndSkipTheNoBirthdayDate) {
    Birthday("13800000001", "1980-03-05");
    // A birthday stored with a time still matches by month and day.
    Birthday("13800000002", "1999-03-05 00:00:00");
    Birthday("13800000003", "1980-03-06");
    Birthday("13800000004", "1800-01-01");  // no birthday, even on New Year's day
    Birthday("13800000005", "1990-01-01");
    // Matching uses month and day only; the time of day in now plays no part.
    EXPECT_EQ(BirthdayNumbers(*ctx, At(2027, 3, 5, 8, 30)), (std::vector<std::string>{"13800000001", "13800000002"}));
    EXPECT_EQ(BirthdayNumbers(*ctx, At(2027, 1, 1)), (std::vector<std::string>{"13800000005"}));
}

TEST_F(SweepsTest, BirthdaySweepRunsOncePerDayAndOnlyWhenOnAndOnline) {
    const DateTime today = At(2027, 3, 5, 10, 0, 0);
    ManualClock clock(today);
    Birthday("13800000001", "1980-03-05", "王总");

    // Every case must return its result without moving the mark, writing a batch or raising a
    // message box.
    struct Case {
        const char* what;
        int sendBirthday;
        bool online;
        const char* mark;
        BirthdaySweepResult expected;
    } cases[] = {
        {"sending off", 0, true, "", BirthdaySweepResult::Off},
        {"offline", 1, false, "", BirthdaySweepResult::Off},
        {"done earlier today", 1, true, "2027-03-05 00:00:01", BirthdaySweepResult::AlreadyDone},
        {"weekend handled on Friday", 1, true, "2027-03-07 09:00:00", BirthdaySweepResult::AlreadyDone},
    };
    // A mark later than now, as a Friday weekend run leaves, counts as already done just like a
    // mark from earlier today.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BirthdaysOn();
        ctx->options.SendBirthday = c.sendBirthday;
        ctx->session.Online = c.online;
        // An empty mark keeps whatever an earlier case stored; the cases run in order.
        if (*c.mark) SetMark(c.mark);
        const std::string before = Mark();
        ui.boxes.clear();
        EXPECT_EQ(BirthdaySweep(*ctx, *client, ui, clock).result, c.expected);
        EXPECT_EQ(Mark(), before);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM 发送记录表"), 0);
        EXPECT_TRUE(ui.boxes.empty());
    }

    // Nobody's birthday: nothing sent, and the mark stays.
    Exec("UPDATE 系统选项表 SET 生日已发日期 = NULL");
    BirthdaysOn();
    // The next day nobody's birthday matches, so the NULL mark is not filled in.
    clock.Set(At(2027, 3, 6, 10, 0, 0));
    EXPECT_EQ(BirthdaySweep(*ctx, *client, ui, clock).result, BirthdaySweepResult::NoBirthdays);
    EXPECT_EQ(One("SELECT COUNT(*) FROM 系统选项表 WHERE 生日已发日期 IS NULL"), "1");
}

TEST_F(SweepsTest, DeclinedCountsAsDoneButAFailedSubmissionIsTriedAgain) {
    ManualClock clock(At(2027, 3, 5, 10, 0, 0));
    Birthday("13800000001", "1980-03-05");
    Birthday("13800000002", "1981-03-05");
    BirthdaysOn();

    // No service answers here: the submission fails and the mark stays for the next login.
    ctx->ini.BirthdayConfirm = 0;
    BirthdaySweepOutcome out = BirthdaySweep(*ctx, *client, ui, clock);
    EXPECT_EQ(out.result, BirthdaySweepResult::Failed);
    // numbers counts the two matching contacts even though nothing was sent.
    EXPECT_EQ(out.numbers, 2);
    EXPECT_EQ(Mark(), kTemplateMark);
    EXPECT_FALSE(ui.boxes.empty());  // the engine said why

    // With confirmation on and the question declined: done for today, even after a new login.
    ctx->ini.BirthdayConfirm = 1;
    ui.answers = {false};
    EXPECT_EQ(BirthdaySweep(*ctx, *client, ui, clock).result, BirthdaySweepResult::Declined);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], "您今天有[2]个名片需要发送生日短信，您确认是否需要发送？");
    // Declining writes the current time as the mark.
    EXPECT_EQ(Mark(), "2027-03-05 10:00:00");
    clock.Advance(3600);
    // An hour later the mark from today stops the sweep before it asks again.
    EXPECT_EQ(BirthdaySweep(*ctx, *client, ui, clock).result, BirthdaySweepResult::AlreadyDone);
    EXPECT_EQ(ui.questions.size(), 1u);
}

TEST_F(SweepsTest, FridayOffersTheWeekendNotYetHandled) {
    Birthday("13800000001", "1980-03-06");  // Saturday
    Birthday("01088886666", "1981-03-06");  // Saturday, a fixed-line number
    Birthday("13800000003", "1982-03-07");  // Sunday
    Birthday("13800000004", "1800-01-01");
    Birthday("13800000005", "1983-03-05");  // Friday itself
    BirthdaysOn();
    ManualClock clock(At(2027, 3, 5, 8, 30, 0));  // a Friday

    struct Case {
        const char* what;
        DateTime now;
        int sendBirthday;
        const char* mark;
        bool offered;
        int saturday, sunday;
    } cases[] = {
        {"Friday", At(2027, 3, 5, 8, 30), 1, "2027-03-05 08:30:00", true, 2, 1},
        {"Thursday", At(2027, 3, 4, 8, 30), 1, "", false, 0, 0},
        {"sending off", At(2027, 3, 5, 8, 30), 0, "", false, 0, 0},
        {"handled already", At(2027, 3, 5, 8, 30), 1, "2027-03-07 09:00:00", false, 0, 0},
        {"Saturday handled", At(2027, 3, 5, 8, 30), 1, "2027-03-06 09:00:00", true, 0, 1},
    };
    // Each case clears the mark and then sets its own. A mark from today leaves both weekend days
    // pending, a Saturday mark leaves only Sunday, and a Sunday mark leaves nothing. A Thursday,
    // or sending off, offers nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock.Set(c.now);
        ctx->options.SendBirthday = c.sendBirthday;
        Exec("UPDATE 系统选项表 SET 生日已发日期 = NULL");
        if (*c.mark) SetMark(c.mark);
        // No value means there is no weekend offer.
        std::optional<WeekendGreetings> w = PrepareWeekendGreetings(*ctx, clock);
        ASSERT_EQ(w.has_value(), c.offered);
        if (!w) continue;
        EXPECT_EQ(w->saturday, At(2027, 3, 6));
        EXPECT_EQ(w->sunday, At(2027, 3, 7));
        EXPECT_EQ(static_cast<int>(w->saturdayNumbers.size()), c.saturday);
        EXPECT_EQ(static_cast<int>(w->sundayNumbers.size()), c.sunday);
        // zeroNumbers and otherNumbers split the same numbers, so together they equal both days'
        // counts.
        EXPECT_EQ(w->zeroNumbers + w->otherNumbers, c.saturday + c.sunday);
        // The question states the total across both days.
        EXPECT_EQ(w->QuestionText(), "本周未双休日期间共有 " + std::to_string(c.saturday + c.sunday) + " 名用户过生日，是否提交生日祝福");
    }
}

TEST_F(SweepsTest, WeekendCostAndBalanceCheck) {
    BirthdaysOn();
    // These are the part lengths that the costs below are divided by: long for other numbers,
    // short for zero-prefixed ones.
    ctx->session.LongSMSLen = 10;
    ctx->session.ShortSMSLen = 5;
    WeekendGreetings w;
    w.saturday = At(2027, 3, 6);
    w.sunday = At(2027, 3, 7);
    w.saturdayPending = w.sundayPending = true;
    for (int i = 0; i < 3; ++i) w.saturdayNumbers.push_back("1380000000" + std::to_string(i));
    w.sundayNumbers = {"13800000009", "01088886666"};
    // The cost is priced on these two counts, not on the lists above: four numbers at the long
    // length and one at the short length.
    w.otherNumbers = 4;
    w.zeroNumbers = 1;

    struct Case {
        const char* text;
        int salutation;
        long long cost;
    } cases[] = {
        {"生日快乐", 0, 4 * 1 + 1 * 1},             // 4 characters: one part everywhere
        {"生日快乐生日快乐", 0, 4 * 1 + 1 * 2},     // 8: two parts at the fixed-line length
        {"生日快乐生日快乐", 1, 4 * 2 + 1 * 3},     // "{zf}" counts with the text: 12
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ctx->options.BirthdayText = c.text;
        ctx->options.InsertSalutation = c.salutation;
        EXPECT_EQ(WeekendCost(*ctx, w), c.cost);
    }

    // One part short: the balance message names what is needed and nothing is submitted.
    ctx->options.BirthdayText = "生日快乐生日快乐";
    ctx->options.InsertSalutation = 0;
    // The 8-character text costs 4×1 + 1×2 = 6, one part more than this balance.
    ctx->session.SMSStock = 5;
    ui.boxes.clear();
    EXPECT_EQ(SubmitWeekendGreetings(*ctx, *client, ui, w), WeekendSubmitResult::TooCostly);
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"本次发送所需短信条数[6]，您的短信余量不足!"}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 发送记录表"), 0);
    // A refusal for cost leaves the mark unchanged.
    EXPECT_EQ(Mark(), kTemplateMark);

    // A failed Saturday (no service here) leaves the mark; declining moves it over both days.
    ctx->session.SMSStock = 100;
    EXPECT_EQ(SubmitWeekendGreetings(*ctx, *client, ui, w), WeekendSubmitResult::Failed);
    EXPECT_EQ(Mark(), kTemplateMark);
    // Marking the weekend done sets the mark to Sunday at 09:00.
    ASSERT_TRUE(MarkWeekendDone(*ctx, w));
    EXPECT_EQ(Mark(), "2027-03-07 09:00:00");
    // Never backwards.
    ASSERT_TRUE(MarkGreetingsDone(*ctx, w.saturday));
    EXPECT_EQ(Mark(), "2027-03-07 09:00:00");
}

}  // namespace
}  // namespace dovl::test
