#pragma once
// Connects the session work of the core (keep-alive, balance, replies, delivery reports, the
// exit sequence) to the main frame's timers, status panes, pop-up and navigation.
#include <memory>

namespace dovl {

class CMainFrame;
class DeliveryReports;
class ReplyFetcher;
class SessionKeeper;

class SessionServices {
public:
    // Installs the frame's hooks; the frame must outlive this object's use by its timers.
    explicit SessionServices(CMainFrame& frame);
    ~SessionServices();

    SessionKeeper& Keeper() { return *m_keeper; }
    ReplyFetcher& Replies() { return *m_replies; }
    DeliveryReports& Reports() { return *m_reports; }

    // Shows the balance (fetched from the service when `fetch`).
    void RefreshBalance(bool fetch, long long used = 0);

private:
    void FetchReplies();

    CMainFrame& m_frame;
    std::unique_ptr<SessionKeeper> m_keeper;
    std::unique_ptr<ReplyFetcher> m_replies;
    std::unique_ptr<DeliveryReports> m_reports;
};

}  // namespace dovl
