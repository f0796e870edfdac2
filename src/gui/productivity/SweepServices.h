#pragma once
// Connects the sweeps and the birthday greetings of the core to the main frame: the status
// sweep on timer 3 and after each login (due reminders shown first), the reminder sweep
// (command 32859), the birthday sweep after each login and the weekend greetings (command 142).
#include <memory>
#include <vector>

#include "productivity/Sweeps.h"

namespace dovl {

class CMainFrame;
class Clock;

class SweepServices {
public:
    // Installs the hooks and commands; `clock` (the system's when null) must outlive this.
    explicit SweepServices(CMainFrame& frame, const Clock* clock = nullptr);
    ~SweepServices();

    void RunScheduledSweep();
    void RunReminderSweep();
    void RunBirthdaySweep();
    // Command 142: the weekend dialog when a Friday has greetings to offer.
    void OfferWeekendGreetings();

private:
    // Shows the due reminders once the running tick or command has ended (a tick never waits
    // on a dialog: the timers must keep running).
    void ShowLater(const std::vector<DueReminder>& due);
    const Clock& Now() const { return *m_clock; }

    CMainFrame& m_frame;
    std::unique_ptr<Clock> m_systemClock;
    const Clock* m_clock;
};

}  // namespace dovl
