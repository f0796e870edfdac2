#include "productivity/Birthdays.h"

#include <cstdio>
#include <optional>

#include "UiPort.h"
#include "app/AppContext.h"
#include "send/MessageRules.h"
#include "send/SendJob.h"
#include "store/CADORecordset.h"

namespace dovl {
namespace {

constexpr long long kDaySeconds = 24 * 60 * 60;
constexpr const char* kNoBirthdayDate = "1800-01-01";

std::string Format(const char* format, int a, int b, int c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

// The handled mark (系统选项表.生日已发日期); nullopt when none is stored.
std::optional<DateTime> ReadMark(CADODatabase& db) {
    CADORecordset rs(db);
    std::optional<DateTime> mark;
    if (rs.Open("SELECT 生日已发日期 FROM 系统选项表") && !rs.IsEOF()) rs.GetFieldValue("生日已发日期", mark);
    return mark;
}

// The mark's day as "%Y%m%d" (empty without a mark), to compare with a day's.
std::string MarkDay(CADODatabase& db) {
    std::optional<DateTime> mark = ReadMark(db);
    return mark ? mark->Format("%Y%m%d") : std::string();
}

DateTime DayOnly(const DateTime& t) { return DateTime{t.year, t.month, t.day, 0, 0, 0}; }

// The configured time of day (发送时间; midnight when none is set) on `day`.
DateTime AtSendTime(const AppContext& ctx, const DateTime& day, bool withSeconds) {
    DateTime at = DayOnly(day);
    if (const auto& t = ctx.options.BirthdaySendTime) {
        at.hour = t->hour;
        at.minute = t->minute;
        at.second = withSeconds ? t->second : 0;
    }
    return at;
}

struct Submission {
    bool ok = false;
    int groupId = 0;
    long long charged = 0;
};

// One batch of greetings through the send engine, at once (empty date) or scheduled. It counts
// as done when the engine went through to the end, unless nothing was taken and the service
// never answered clearly (then the day is tried again).
Submission SubmitGreetings(AppContext& ctx, ServiceClient& client, UiPort& ui, const std::vector<std::string>& numbers,
                           const std::string& date, const std::string& time) {
    const bool salutation = ctx.options.InsertSalutation == 1;
    SendJob job(ctx, client, ui, numbers, GreetingText(ctx), salutation, false);
    job.SetAskOnStall(false);
    if (date.empty()) job.SetStatusText(kBirthdayBatch);
    else job.SetSchedule(date, time);
    const bool ran = job.Run();
    Submission s;
    s.groupId = job.GroupId();
    // What was submitted is charged (the engine gave the refused parts back already).
    if (job.SubmittedNumbers() > 0) {
        s.charged = job.TotalParts();
        ctx.session.SMSStock -= s.charged;
    }
    s.ok = ran && !(job.AcceptedNumbers() == 0 && job.BalanceUncertain());
    return s;
}

bool WriteMark(CADODatabase& db, const DateTime& at) {
    // Never backwards: a later mark (the weekend handled on Friday) stays.
    return db.Execute("UPDATE 系统选项表 SET 生日已发日期 = ? WHERE 生日已发日期 IS NULL OR 生日已发日期 < ?",
                      {SqlDate{at}, SqlDate{at}});
}

}  // namespace

std::string GreetingText(const AppContext& ctx) {
    // The settings page stores the greeting with the signature in it, while the send engine
    // signs every message itself: the stored signature comes off here, so a greeting is signed
    // (and counted) once.
    std::string text = ctx.options.BirthdayText;
    const std::string sign = ctx.RuleValues().SignName;
    if (!sign.empty() && text.size() > sign.size()) {
        if (text.compare(text.size() - sign.size(), sign.size(), sign) == 0) text.erase(text.size() - sign.size());
        else if (text.compare(0, sign.size(), sign) == 0) text.erase(0, sign.size());
    }
    return ctx.options.InsertSalutation == 1 ? kGreetingSalutation + text : text;
}

std::vector<std::string> BirthdayNumbers(AppContext& ctx, const DateTime& day) {
    std::vector<std::string> numbers;
    CADORecordset rs(ctx.db);
    if (!rs.Open("SELECT * FROM 用户表 WHERE FORMAT(生日, 'mmdd') = ? ORDER BY 记录编号",
                 {Format("%.2d%.2d", day.month, day.day, 0)}))
        return numbers;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        std::string number = rs.GetFieldText("手机号码"), birthday;
        rs.GetFieldValue("生日", birthday, "%Y-%m-%d");
        if (birthday == kNoBirthdayDate || number.empty()) continue;
        numbers.push_back(std::move(number));
    }
    return numbers;
}

BirthdaySweepOutcome BirthdaySweep(AppContext& ctx, ServiceClient& client, UiPort& ui, const Clock& clock) {
    BirthdaySweepOutcome out;
    // 1. Only with birthday sending on and online.
    if (ctx.options.SendBirthday != 1 || !ctx.session.Online) return out;
    // 2.-3. Once a day.
    const DateTime now = clock.Now();
    if (MarkDay(ctx.db) >= now.Format("%Y%m%d")) {
        out.result = BirthdaySweepResult::AlreadyDone;
        return out;
    }
    // 4.-5. Today's birthdays.
    const std::vector<std::string> numbers = BirthdayNumbers(ctx, now);
    out.numbers = static_cast<int>(numbers.size());
    if (numbers.empty()) {
        out.result = BirthdaySweepResult::NoBirthdays;
        return out;
    }
    // 6. The person may decline; that counts as done for today.
    if (ctx.ini.BirthdayConfirm == 1 &&
        !ui.Question("您今天有[" + std::to_string(numbers.size()) + "]个名片需要发送生日短信，您确认是否需要发送？", "询问")) {
        WriteMark(ctx.db, now);
        out.result = BirthdaySweepResult::Declined;
        return out;
    }
    // 7.-8. At once when the configured time has come (to the minute), else scheduled for it.
    const DateTime at = AtSendTime(ctx, now, false);
    const bool scheduled = Format("%.2d:%.2d:00", at.hour, at.minute, 0) > Format("%.2d:%.2d:00", now.hour, now.minute, 0);
    const Submission s = scheduled ? SubmitGreetings(ctx, client, ui, numbers, Format("%d-%.2d-%.2d", at.year, at.month, at.day),
                                                     Format("%.2d:%.2d:00", at.hour, at.minute, 0))
                                   : SubmitGreetings(ctx, client, ui, numbers, "", "");
    out.groupId = s.groupId;
    out.charged = s.charged;
    if (!s.ok) {
        // The engine has shown why; the mark stays, so the next login tries again.
        out.result = BirthdaySweepResult::Failed;
        return out;
    }
    // 9. Done for today.
    WriteMark(ctx.db, now);
    ui.SetStatusText(scheduled ? "今天的生日短信已提交到服务器定时执行" : "今天的生日短信已发送");
    ui.UpdateViews(kHintSweep);
    out.result = scheduled ? BirthdaySweepResult::Scheduled : BirthdaySweepResult::Sent;
    return out;
}

// ------------------------------------------------------------------ weekend greetings

std::string WeekendGreetings::QuestionText() const {
    return "本周未双休日期间共有 " + std::to_string(Total()) + " 名用户过生日，是否提交生日祝福";
}

std::optional<WeekendGreetings> PrepareWeekendGreetings(AppContext& ctx, const Clock& clock) {
    const DateTime now = clock.Now();
    if (ctx.options.SendBirthday != 1 || now.DayOfWeek() != 5) return std::nullopt;
    WeekendGreetings w;
    w.saturday = DayOnly(now.AddSeconds(kDaySeconds));
    w.sunday = DayOnly(now.AddSeconds(2 * kDaySeconds));
    const std::string mark = MarkDay(ctx.db);
    w.saturdayPending = mark < w.saturday.Format("%Y%m%d");
    w.sundayPending = mark < w.sunday.Format("%Y%m%d");
    if (!w.saturdayPending && !w.sundayPending) return std::nullopt;  // handled already
    auto take = [&](const DateTime& day, std::vector<std::string>& list) {
        list = BirthdayNumbers(ctx, day);
        for (const std::string& n : list) (n[0] == '0' ? w.zeroNumbers : w.otherNumbers) += 1;
    };
    if (w.saturdayPending) take(w.saturday, w.saturdayNumbers);
    if (w.sundayPending) take(w.sunday, w.sundayNumbers);
    return w;
}

long long WeekendCost(const AppContext& ctx, const WeekendGreetings& w) {
    const MessageRuleValues rules = ctx.RuleValues();
    const int length = MessageLength(GreetingText(ctx), rules);
    return static_cast<long long>(w.zeroNumbers) * CountParts(length, "01234567890", rules) +
           static_cast<long long>(w.otherNumbers) * CountParts(length, "13800000000", rules);
}

bool MarkGreetingsDone(AppContext& ctx, const DateTime& day) { return WriteMark(ctx.db, AtSendTime(ctx, day, true)); }

bool MarkWeekendDone(AppContext& ctx, const WeekendGreetings& w) { return MarkGreetingsDone(ctx, w.sunday); }

WeekendSubmitResult SubmitWeekendGreetings(AppContext& ctx, ServiceClient& client, UiPort& ui, const WeekendGreetings& w,
                                           long long* charged) {
    const long long needed = WeekendCost(ctx, w);
    if (ctx.session.SMSStock < needed) {
        ui.MessageBox("本次发送所需短信条数[" + std::to_string(needed) + "]，您的短信余量不足!", "提示", MsgIcon::Information);
        return WeekendSubmitResult::TooCostly;
    }
    long long total = 0;
    WeekendSubmitResult result = WeekendSubmitResult::Submitted;
    for (const auto* day : {&w.saturday, &w.sunday}) {
        const bool pending = day == &w.saturday ? w.saturdayPending : w.sundayPending;
        const std::vector<std::string>& numbers = day == &w.saturday ? w.saturdayNumbers : w.sundayNumbers;
        if (!pending) continue;
        if (!numbers.empty()) {
            const DateTime at = AtSendTime(ctx, *day, true);
            const Submission s = SubmitGreetings(ctx, client, ui, numbers, Format("%d-%d-%d", at.year, at.month, at.day),
                                                 Format("%d:%d:%d", at.hour, at.minute, at.second));
            total += s.charged;
            if (!s.ok) {
                result = WeekendSubmitResult::Failed;
                break;
            }
        }
        MarkGreetingsDone(ctx, *day);
    }
    if (charged) *charged = total;
    if (total > 0) ui.UpdateViews(kHintSweep);
    return result;
}

}  // namespace dovl
