#pragma once
// The local sweeps that keep the records in step with time. The status sweep turns scheduled
// batches and task reminders whose time has passed into executed ones; the reminder sweep
// collects the reminders that have fallen due, marks them shown and hands them to a display.
// Both read the time from the given clock and bind it, so the same rows move in a test on a
// manual clock as in the window on the system's.
#include <functional>
#include <string>
#include <vector>

namespace dovl {

class AppContext;
class Clock;
class UiPort;

// Status words of 发送记录表 (scheduled batches) and 任务提醒表.
inline constexpr const char* kBatchSubmitted = "已提交";
inline constexpr const char* kBatchExecuted = "已执行";
inline constexpr const char* kReminderWaiting = "等待提醒";
inline constexpr const char* kReminderExecuted = "已执行";

// One reminder that has fallen due, as the reminder display shows it.
struct DueReminder {
    int id = 0;
    std::string time;     // 提醒时间, "%Y-%m-%d %H:%M:%S"
    std::string content;  // 提醒内容
    std::string number;   // 手机号码 (empty: a reminder with no message part)
};

using ShowDueReminders = std::function<void(const std::vector<DueReminder>&)>;

// Scheduled batches (已提交) and waiting reminders (等待提醒) whose time lies before now become
// 已执行; hint 125 when anything changed. Returns whether anything changed.
bool StatusSweep(AppContext& ctx, UiPort& ui, const Clock& clock);

// The waiting reminders whose time lies before now and that were not shown yet, in time order:
// each is marked shown (a reminder without a number is also finished, 已执行), hint 125, and
// then the list goes to `show` when it is not empty. Returns the list.
std::vector<DueReminder> ReminderSweep(AppContext& ctx, UiPort& ui, const Clock& clock, const ShowDueReminders& show);

// The periodic sweep (timer 3, and once after each login): the due reminders are taken and
// shown first, so the status sweep never finishes a reminder nobody has seen; then the status
// sweep. Returns whether the status sweep changed anything.
bool ScheduledSweep(AppContext& ctx, UiPort& ui, const Clock& clock, const ShowDueReminders& show);

}  // namespace dovl
