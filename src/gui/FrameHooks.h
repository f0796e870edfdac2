#pragma once
// The work other subsystems plug into the main frame. Every hook is empty until the subsystem
// that owns it fills it; the frame calls a hook only when it is set, so an empty hook does
// nothing (it never pretends the work happened).
#include <functional>
#include <string>

namespace dovl {

struct FrameHooks {
    // Post-login steps owned by later work, called by the frame in the login order.
    std::function<void()> queryBalance;      // step 1: the balance exchange
    std::function<void()> birthdaySweep;     // step 4: the birthday sweep
    std::function<void()> scheduledSweep;    // step 7: the scheduled sweep
    std::function<void()> historyArchiving;  // step 9: the history archiving

    // Timer work. keepAlive runs "HeartBeat.asp" and answers whether it succeeded; the frame
    // keeps the failure count and the offline switch itself.
    std::function<bool()> keepAlive;         // timer 1
    std::function<void()> fetchReplies;      // timer 2
    std::function<void()> statusSweep;       // timer 3
    std::function<void()> fetchReports;      // timer 5 (may re-arm it through RearmTimer)
    std::function<void()> reportFollowUp;    // timer 6
    std::function<void()> abnormalCheck;     // timer 7 (checks its own further conditions)

    // The exit sequence run when the frame closes (log-off, questions, backup on exit).
    std::function<void()> exitSequence;
    // The new-reply pop-up's item -2: select this sender in the conversation list.
    std::function<void(const std::string& sender)> selectTalkSender;
};

}  // namespace dovl
