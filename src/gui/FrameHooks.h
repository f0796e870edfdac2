#pragma once
// The work other subsystems plug into the main frame. Every hook is empty until the subsystem
// that owns it fills it; the frame calls a hook only when it is set, so an empty hook does
// nothing (it never pretends the work happened).
#include <functional>
#include <string>
#include <vector>

#include "productivity/Sweeps.h"

namespace dovl {

struct FrameHooks {
    // Post-login steps owned by later work, called by the frame in the login order.
    std::function<void()> queryBalance;      // step 1: the balance exchange
    // Shows the balance the session holds now, without a request (after a send charged it).
    std::function<void()> showBalance;
    std::function<void()> birthdaySweep;     // step 4: the birthday sweep
    std::function<void()> scheduledSweep;    // step 7: the scheduled sweep
    std::function<void()> historyArchiving;  // step 9: the history archiving

    // Timer work. keepAlive runs the whole keep-alive rule of the session (its texts, the
    // failure count and the switch to offline live in the core).
    std::function<void()> keepAlive;         // timer 1
    std::function<void()> fetchReplies;      // timer 2
    std::function<void()> statusSweep;       // timer 3
    std::function<void()> fetchReports;      // timer 5 (may re-arm it through RearmTimer)
    std::function<void()> reportFollowUp;    // timer 6
    std::function<void()> abnormalCheck;     // timer 7 (checks its own further conditions)

    // The exit sequence run when the frame closes (log-off, questions, backup on exit);
    // false keeps the program running (the person cancelled).
    std::function<bool()> exitSequence;
    // The new-reply pop-up's item -2: select this sender in the conversation list.
    std::function<void(const std::string& sender)> selectTalkSender;
    // The reminder display: shows the reminders the sweep found due (the task-reminder screens
    // fill it; until then the sweep's own notice lists them).
    std::function<void(const std::vector<DueReminder>&)> showDueReminders;
};

}  // namespace dovl
