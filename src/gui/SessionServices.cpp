/*
 * Builds the session keeper, reply fetcher and delivery-report worker from the frame's context,
 * client and UI port, and plugs them into the frame's hooks so the frame's timers and commands
 * drive them. Each hook lambda captures this, so the destructor clears every hook it set before
 * the workers are destroyed. Balance results go back to the frame's status pane. Fetched replies
 * flag the Records and Talk navigation entries and may raise the new-reply pop-up.
 */
#include "SessionServices.h"

#include <QApplication>
#include <QStringList>

#include "CMainFrame.h"
#include "CNavigationBar.h"
#include "CNewReplyPopup.h"
#include "QtUiPort.h"
#include "app/AppContext.h"
#include "session/DeliveryReports.h"
#include "session/ReplyFetcher.h"
#include "session/SessionKeeper.h"

namespace dovl {

SessionServices::SessionServices(CMainFrame& frame)
    : m_frame(frame),
      m_keeper(std::make_unique<SessionKeeper>(frame.Context(), frame.Client(), frame.Ui())),
      m_replies(std::make_unique<ReplyFetcher>(frame.Context(), frame.Client(), frame.Ui())),
      m_reports(std::make_unique<DeliveryReports>(frame.Context(), frame.Client(), frame.Ui())) {
    // No sound library is installed: the desktop's bell stands for the reply sound.
    m_replies->playSound = [] { QApplication::beep(); };

    FrameHooks& hooks = frame.Hooks();
    hooks.keepAlive = [this] { m_keeper->KeepAlive(); };
    hooks.queryBalance = [this] { RefreshBalance(true); };
    hooks.showBalance = [this] { RefreshBalance(false); };
    hooks.fetchReplies = [this] { FetchReplies(); };
    // The report worker may ask for a new period. Only a positive value re-arms kTimerReports, so
    // zero or a negative value keeps the current period.
    hooks.fetchReports = [this] {
        ReportFetchResult r = m_reports->FetchDeliveryReports();
        if (r.nextPeriodMs > 0) m_frame.RearmTimer(CMainFrame::kTimerReports, r.nextPeriodMs);
    };
    hooks.reportFollowUp = [this] { m_reports->FoldDeliveryReports(); };
    // The frame's exit sequence goes ahead only when the keeper's close outcome is Close.
    hooks.exitSequence = [this] { return m_keeper->CloseSession() == CloseOutcome::Close; };
    // The close question asks while the abnormal-number check has not yet come back empty.
    m_keeper->abnormalCheckPending = [&ctx = frame.Context()] { return ctx.abnormalCheck.Pending(); };
}

// Resets the seven hooks the constructor installed, so no later timer tick calls a lambda that
// holds a dangling this.
SessionServices::~SessionServices() {
    FrameHooks& hooks = m_frame.Hooks();
    hooks.keepAlive = nullptr;
    hooks.queryBalance = nullptr;
    hooks.showBalance = nullptr;
    hooks.fetchReplies = nullptr;
    hooks.fetchReports = nullptr;
    hooks.reportFollowUp = nullptr;
    hooks.exitSequence = nullptr;
}

void SessionServices::RefreshBalance(bool fetch, long long used) {
    const BalancePane& pane = m_keeper->RefreshBalance(fetch, used);
    m_frame.SetBalanceText(QString::fromStdString(pane.text), pane.width);
}

void SessionServices::FetchReplies() {
    ReplyFetchResult r = m_replies->FetchReplies();
    if (r.markNew && m_frame.Navigation()) m_frame.Navigation()->MarkNew(ViewKind::Records);
    // The replies wait unread in their conversations too, until those are opened.
    if (r.markNew && m_frame.Navigation()) m_frame.Navigation()->MarkNew(ViewKind::Talk);
    // Nothing pops up when the fetch brought no pop-up content or the frame has no pop-up widget.
    if (!r.popup || !m_frame.NewReplyPopup()) return;
    CNewReplyPopup* popup = m_frame.NewReplyPopup();
    QStringList lines{QString::fromStdString(r.popup->title), QString::fromStdString(r.popup->from),
                      QString::fromStdString(r.popup->excerpt)};
    // The pop-up gets the three text lines, one kItemTalk item and the number of the last sender.
    popup->SetContent(QStringLiteral("鸥讯通"), lines, {{CNewReplyPopup::kItemTalk, QStringLiteral("查看回复")}},
                      QString::fromStdString(r.lastPhone));
    popup->Popup(&m_frame);
}

}  // namespace dovl
