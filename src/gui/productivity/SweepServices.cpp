/*
 * Connects the core's sweeps to the main frame. The constructor installs three frame hooks and
 * registers two commands, all of which call back into this object, and the destructor resets the
 * hooks. Every sweep reads the time from one Clock, either the caller's or one this object owns.
 * Due reminders from the scheduled and reminder sweeps go through ShowLater, which leaves their
 * display to the event loop. When the birthday sweep or the weekend dialog charged anything, the
 * frame's balance query runs if that hook is set.
 */
#include "SweepServices.h"

#include <QPointer>
#include <QTimer>

#include "CMainFrame.h"
#include "CommandIds.h"
#include "QtUiPort.h"
#include "app/AppContext.h"
#include "platform/DateTime.h"
#include "productivity/Birthdays.h"
#include "productivity/CBirthWishDialog.h"

namespace dovl {

SweepServices::SweepServices(CMainFrame& frame, const Clock* clock) : m_frame(frame), m_clock(clock) {
    // A null clock means the system clock, owned in m_systemClock so the pointer stays valid for
    // as long as this object exists.
    if (!m_clock) {
        m_systemClock = std::make_unique<SystemClock>();
        m_clock = m_systemClock.get();
    }
    FrameHooks& hooks = frame.Hooks();
    // These hooks capture this, so the destructor has to reset them before the object goes away.
    hooks.birthdaySweep = [this] { RunBirthdaySweep(); };
    hooks.scheduledSweep = [this] { RunScheduledSweep(); };
    // The status hook runs the same scheduled sweep as the scheduled hook.
    hooks.statusSweep = [this] { RunScheduledSweep(); };
    frame.RegisterCommand(kCmdTaskSweep, [this] { RunReminderSweep(); });
    frame.RegisterCommand(kCmdBirthdayPrompt, [this] { OfferWeekendGreetings(); });
}

SweepServices::~SweepServices() {
    FrameHooks& hooks = m_frame.Hooks();
    hooks.birthdaySweep = nullptr;
    hooks.scheduledSweep = nullptr;
    hooks.statusSweep = nullptr;
}

void SweepServices::ShowLater(const std::vector<DueReminder>& due) {
    // QPointer lets the deferred callback see that the frame was destroyed before it ran; due is
    // captured by value because the caller's vector may be gone by then.
    QPointer<CMainFrame> frame(&m_frame);
    // A zero-delay single shot runs once control returns to the event loop, that is, after the
    // current tick or command has finished.
    QTimer::singleShot(0, &m_frame, [frame, due] {
        if (!frame) return;
        if (const auto& show = frame->Hooks().showDueReminders) {
            show(due);
            return;
        }
        // Without a reminder display the reminders are listed in one notice.
        std::string text;
        for (const DueReminder& r : due) {
            if (!text.empty()) text += "\n\n";
            text += "当前提醒的时间为：" + r.time + "\n" + r.content;
            if (!r.number.empty()) text += "\n提醒手机号码：" + r.number;
        }
        frame->Ui().MessageBox(text, "提示", MsgIcon::Information);
    });
}

void SweepServices::RunScheduledSweep() {
    ScheduledSweep(m_frame.Context(), m_frame.Ui(), Now(), [this](const std::vector<DueReminder>& due) { ShowLater(due); });
}

void SweepServices::RunReminderSweep() {
    ReminderSweep(m_frame.Context(), m_frame.Ui(), Now(), [this](const std::vector<DueReminder>& due) { ShowLater(due); });
}

void SweepServices::RunBirthdaySweep() {
    const BirthdaySweepOutcome out = BirthdaySweep(m_frame.Context(), m_frame.Client(), m_frame.Ui(), Now());
    // The balance is queried only when the sweep charged at least one message and the hook is
    // installed.
    if (out.charged > 0 && m_frame.Hooks().queryBalance) m_frame.Hooks().queryBalance();
}

void SweepServices::OfferWeekendGreetings() {
    AppContext& ctx = m_frame.Context();
    std::optional<WeekendGreetings> w = PrepareWeekendGreetings(ctx, Now());
    if (!w) return;  // not a Friday, sending off, or the weekend is handled already
    if (w->Total() == 0) {
        // Nothing to send this weekend: handled.
        MarkWeekendDone(ctx, *w);
        return;
    }
    CBirthWishDialog dialog(ctx, m_frame.Client(), m_frame.Ui(), std::move(*w), Now().Now(), &m_frame);
    dialog.exec();
    if (dialog.Charged() > 0 && m_frame.Hooks().queryBalance) m_frame.Hooks().queryBalance();
}

}  // namespace dovl
