#pragma once
// Delivery reports: failure reports fetched from "FetchSendStat.asp" on timer 5 are buffered in
// 状态回复表; a faster local loop (timer 6, also offline) folds them into the send records: the
// detail row's 失败条数 and, once every part failed, "发送失败", and the batch's 发送失败统计.
#include <string>
#include <vector>

namespace dovl {

class AppContext;
class ServiceClient;
class UiPort;

// The periods of timer 5 and the threshold between them.
struct ReportPeriods {
    int firstMs = 60000;     // from the frame's creation to the first fetch
    int busyMs = 240000;     // after a fetch that buffered `busyThreshold` reports or more
    int quietMs = 1800000;   // after any other fetch that brought a list
    int busyThreshold = 100;
};

// Reports folded per tick of timer 6.
inline constexpr int kReportsPerFold = 3;
inline constexpr const char* kDetailFailed = "发送失败";

// The log line and the message-pane text of a failed report fetch start with this.
inline constexpr const char* kReportFetchFailedText = "取状态报告失败";

struct ReportFetchResult {
    bool failed = false;     // the exchange failed (not "nothing to fetch"); `failure` says why
    std::string failure;
    bool fetched = false;    // the service answered with a list
    bool committed = false;  // its failure reports are in 状态回复表
    int items = 0;           // items in the list
    int buffered = 0;        // failure reports buffered (Stat neither "0" nor "1")
    int skipped = 0;         // items without a number or JobID: not buffered
    int nextPeriodMs = 0;    // the period timer 5 runs at now (unchanged after a failure)
};

struct FoldResult {
    int taken = 0;           // reports read from 状态回复表 (and deleted when committed)
    int matched = 0;         // reports that found their detail row
    int markedFailed = 0;    // detail rows that became "发送失败"
    bool committed = true;   // false: nothing changed, the reports stay for the next tick
};

class DeliveryReports {
public:
    DeliveryReports(AppContext& ctx, ServiceClient& client, UiPort& ui, ReportPeriods periods = {});

    // Timer 5: only while online and when FetchSendStat is not 0. Returns the period the
    // window re-arms timer 5 with. A failed exchange (anything but a list or 3002) is written
    // to syslog.txt with the page and the reason and shown in the message pane.
    ReportFetchResult FetchDeliveryReports();
    // Buffers the failure reports of one "FetchSendStat.asp" reply (one transaction) and
    // chooses the next period.
    ReportFetchResult BufferReports(const std::string& reply);

    // Timer 6: folds up to `maxReports` buffered reports in one transaction, deletes exactly
    // those, then sends hint 123. The window passes the default; a tool that empties the
    // buffer may pass more.
    FoldResult FoldDeliveryReports(int maxReports = kReportsPerFold);

    int PeriodMs() const { return m_periodMs; }
    const ReportPeriods& Periods() const { return m_periods; }

private:
    AppContext& m_ctx;
    ServiceClient& m_client;
    UiPort& m_ui;
    ReportPeriods m_periods;
    int m_periodMs;
};

}  // namespace dovl
