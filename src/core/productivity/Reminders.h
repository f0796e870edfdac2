#pragma once
// Task reminders ("短信提醒"): a short text the service sends to one or more numbers at a chosen
// date and time. Each reminder is submitted at once as scheduled jobs, one per carrier group
// (mobile numbers, fixed-line and PHS numbers), and its row of 任务提醒表 keeps the job
// identifiers in SmID so that it can be cancelled at the service.
#include <functional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "productivity/Sweeps.h"  // DueReminder, what the reminder display shows

namespace dovl {

class AppContext;
class ServiceClient;
class UiPort;

// Status words of 任务提醒表.状态.
inline constexpr const char* kReminderCancelled = "任务取消";

// The number box's hint while it is empty; it counts as no numbers.
inline constexpr const char* kReminderNumberHint = "请在此输入手机号码,多个号码之间以;号分隔...";

struct ReminderRow {
    int id = 0;
    std::string status;   // 状态
    std::string time;     // 提醒时间, "%Y-%m-%d %H:%M"
    DateTime at;          // 提醒时间 to the second
    std::string numbers;  // 手机号码 as entered
    std::string text;     // 提醒内容
    std::string smid;     // the job identifiers, each followed by ";"
};


struct ReminderInput {
    DateTime at;
    std::string numbers;  // separated by ";"
    std::string text;
};

// The checked form of a reminder: the two number lists and what it costs.
struct ReminderPlan {
    std::string refusal;              // why it cannot be sent; empty when it can
    std::vector<std::string> mobile;  // numbers not starting with "0"
    std::vector<std::string> fixed;   // fixed-line and PHS numbers (starting with "0")
    std::string text;                 // the trimmed text
    long long cost = 0;               // parts billed for all numbers
};

// Why this account may not add reminders (restricted, trial held to its fixed text, white-list
// account), or an empty text.
std::string ReminderAccountRefusal(const AppContext& ctx);

// The dialog's checks, in order: a time after `now`, a text, no apostrophe, valid numbers,
// the number limit per list and the number-segment rule (both from the login), at least one
// number, the cost against the balance, an online session. Duplicate numbers count once.
ReminderPlan CheckReminder(const AppContext& ctx, const ReminderInput& input, const DateTime& now);

enum class ReminderResult {
    Refused,    // a check or the account refused it; the message was shown
    Failed,     // the service or the database refused it; the message was shown
    Done,
    Cancelled,  // the person answered Cancel, or there was nothing to do
};

struct ReminderOutcome {
    ReminderResult result = ReminderResult::Refused;
    std::string message;  // the refusal or failure shown, when one was
    int id = 0;           // the row added or changed
    std::string smid;     // the job identifiers stored
};

struct ReminderRunOutcome {
    bool confirmed = false;  // the person answered OK
    int changed = 0;         // rows deleted or cancelled
    int requested = 0;       // cancel requests sent to the service
};

class Reminders {
public:
    Reminders(AppContext& ctx, ServiceClient& client, UiPort& ui, const Clock& clock);

    // "SELECT * FROM 任务提醒表 ORDER BY 提醒时间".
    bool Refresh();
    const std::vector<ReminderRow>& Rows() const { return m_rows; }
    // The listed row with this ID, or null.
    const ReminderRow* Find(int id) const;

    // The dialog's OK for a new reminder: checks, submits the jobs and stores the row. A
    // refusal or failure leaves no row and no job at the service.
    ReminderOutcome Add(const ReminderInput& input);
    // The dialog's OK for an existing row: checks, cancels the row's jobs still waiting at the
    // service, submits the new ones and stores the row as waiting and not yet shown. When the
    // old jobs cannot be cancelled the row stays as it was.
    ReminderOutcome Modify(int id, const ReminderInput& input);

    // "删除任务": the selected rows that are not waiting.
    ReminderRunOutcome Delete(const std::vector<int>& ids);
    // "清空任务": every row that is not waiting.
    ReminderRunOutcome Clear();
    // "取消任务": the selected waiting rows, bottom of the list first, each cancelled at the
    // service (a row without numbers at once) and then marked "任务取消".
    ReminderRunOutcome Cancel(const std::vector<int>& ids);

    // Shows the balance after it changed (set by the window): `fetch` asks the service for it
    // (after a cancel), else the session's balance, already charged, is shown. Unset, the
    // balance is fetched into the session when `fetch`.
    std::function<void(bool fetch)> refreshBalance;

private:
    // Requests and sends the jobs of a checked reminder; on failure cancels what the service
    // had already accepted. Returns the identifiers each followed by ";", or nothing.
    bool SubmitJobs(const ReminderPlan& plan, const DateTime& at, std::string& smid);
    // One group: the approval of the text at the time, then "SendMessSMS.asp". `taken` tells
    // whether the service may hold numbers under the job even though the step failed.
    bool SubmitGroup(int smsType, const std::vector<std::string>& numbers, const ReminderPlan& plan,
                     const DateTime& at, std::string& job, bool& taken);
    // "CancelSMS.asp" for ";"-separated identifiers; shows a refusal when `show`.
    bool CancelJobs(const std::string& ids, bool show, std::string* code = nullptr);
    // Cancels jobs after a failure, one by one; warns about any the service still holds.
    void RollBack(const std::vector<std::string>& sure, const std::vector<std::string>& maybe);
    void BalanceChanged(bool fetch);
    ReminderOutcome Refuse(ReminderResult result, const std::string& text);

    AppContext& m_ctx;
    ServiceClient& m_client;
    UiPort& m_ui;
    const Clock& m_clock;
    std::vector<ReminderRow> m_rows;
};

// The identifiers as the cancel page takes them: blanks and the trailing ";" removed.
std::string ReminderCancelIds(std::string smid);

}  // namespace dovl
