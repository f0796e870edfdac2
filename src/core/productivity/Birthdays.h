#pragma once
// Birthday greetings: the daily sweep after each login, and the weekend greetings a Friday's
// login offers in advance. Both take the contacts of 用户表 whose birthday (month and day)
// falls on the day, leave out 1800-01-01 (no birthday), and submit one batch per day through
// the send engine, personalised with each contact's salutation ("{zf}") when 插入称呼 is on.
//
// 系统选项表.生日已发日期 marks the last day whose greetings are done. It moves only over days
// that were sent, declined by the person, or had nothing to send: a failed submission leaves it,
// so the next login tries that day again.
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace dovl {

class AppContext;
class Clock;
class ServiceClient;
class UiPort;

// The salutation placeholder of a greeting; the service puts each recipient's 称呼 in its place.
inline constexpr const char* kGreetingSalutation = "{zf}";
// 发送状态 of an immediate birthday batch.
inline constexpr const char* kBirthdayBatch = "生日短信";

// The greeting as submitted: "{zf}" + 生日祝福内容 when 插入称呼 is on, else the text alone;
// the signature the settings page put into the stored text is left to the send engine.
std::string GreetingText(const AppContext& ctx);

// The numbers of the contacts whose birthday falls on the month and day of `day`.
std::vector<std::string> BirthdayNumbers(AppContext& ctx, const DateTime& day);

enum class BirthdaySweepResult {
    Off,          // birthday sending off, or not online: nothing changes
    AlreadyDone,  // today's greetings were sent (or declined) already
    NoBirthdays,  // nobody has a birthday today (the mark stays: a contact added later today still gets one)
    Declined,     // the person declined; today counts as done
    Sent,         // sent at once
    Scheduled,    // submitted for today at the configured time
    Failed,       // the submission failed; the mark stays
};

struct BirthdaySweepOutcome {
    BirthdaySweepResult result = BirthdaySweepResult::Off;
    int numbers = 0;         // contacts with a birthday today
    int groupId = 0;         // the batch's row of 发送记录表
    long long charged = 0;   // parts taken from the balance
};

// The daily sweep, run once after each login.
BirthdaySweepOutcome BirthdaySweep(AppContext& ctx, ServiceClient& client, UiPort& ui, const Clock& clock);

// ------------------------------------------------------------------ weekend greetings

struct WeekendGreetings {
    DateTime saturday, sunday;            // the days (time of day 00:00:00)
    std::vector<std::string> saturdayNumbers, sundayNumbers;
    int zeroNumbers = 0;                  // numbers starting with "0"
    int otherNumbers = 0;
    bool saturdayPending = false;         // the day is not handled yet (its list may be empty)
    bool sundayPending = false;

    int Total() const { return static_cast<int>(saturdayNumbers.size() + sundayNumbers.size()); }
    std::string QuestionText() const;     // "本周未双休日期间共有 %d 名用户过生日，是否提交生日祝福"
};

// What a Friday offers: nothing (nullopt) unless birthday sending is on, today is a Friday and
// the weekend is not handled yet. A day already handled has an empty list.
std::optional<WeekendGreetings> PrepareWeekendGreetings(AppContext& ctx, const Clock& clock);

// The parts the greetings need: numbers starting with "0" at the PHS part length, the others
// at the mobile one.
long long WeekendCost(const AppContext& ctx, const WeekendGreetings& w);

// Moves the handled mark to `day` at the configured time of day, never backwards.
bool MarkGreetingsDone(AppContext& ctx, const DateTime& day);

// Both days handled without sending: the list was empty, or the person declined.
bool MarkWeekendDone(AppContext& ctx, const WeekendGreetings& w);

enum class WeekendSubmitResult {
    TooCostly,  // the balance is short; shown, nothing submitted (the dialog stays open)
    Submitted,  // both days' batches went in (or had nothing to send)
    Failed,     // a day's batch failed; the mark covers only the days before it
};

// "确定发送": the cost check, then a batch scheduled on Saturday and one on Sunday at the
// configured time. Saturday failing stops before Sunday, so the mark never jumps a day.
WeekendSubmitResult SubmitWeekendGreetings(AppContext& ctx, ServiceClient& client, UiPort& ui, const WeekendGreetings& w,
                                           long long* charged = nullptr);

}  // namespace dovl
