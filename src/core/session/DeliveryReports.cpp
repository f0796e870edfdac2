#include "session/DeliveryReports.h"

#include <algorithm>

#include "UiPort.h"
#include "app/AppContext.h"
#include "service/ServiceClient.h"
#include "service/ServiceConventions.h"
#include "service/XmlReply.h"
#include "session/FetchFailure.h"
#include "session/ReplySpool.h"
#include "session/SessionKeeper.h"
#include "store/CADORecordset.h"

namespace dovl {
namespace {

struct ReportItem {
    std::string phone, jobId, stat;
};

// Deletes the folded reports by their IDs, in slices that stay within the number of values a
// statement may bind.
bool DeleteFolded(CADODatabase& db, const std::vector<long>& ids) {
    constexpr std::size_t kSlice = 500;
    for (std::size_t at = 0; at < ids.size(); at += kSlice) {
        std::size_t n = std::min(kSlice, ids.size() - at);
        std::string list;
        std::vector<SqlParam> params;
        for (std::size_t i = 0; i < n; ++i) {
            list += i ? ",?" : "?";
            params.emplace_back(ids[at + i]);
        }
        if (!db.Execute("DELETE FROM 状态回复表 WHERE ID IN (" + list + ")", params)) return false;
    }
    return true;
}

}  // namespace

DeliveryReports::DeliveryReports(AppContext& ctx, ServiceClient& client, UiPort& ui, ReportPeriods periods)
    : m_ctx(ctx), m_client(client), m_ui(ui), m_periods(periods), m_periodMs(periods.firstMs) {}

ReportFetchResult DeliveryReports::FetchDeliveryReports() {
    ReportFetchResult out;
    out.nextPeriodMs = m_periodMs;
    SessionInfo& s = m_ctx.session;
    if (s.FetchSendStat == 0 || !s.Online) return out;
    ReplySpool spool = ReplySpool::For(m_ctx, "FetchSendStat");
    std::string kept;
    if (spool.Pending(kept)) {
        // The reply kept from an earlier tick goes first; the service is asked again next tick.
        out = BufferReports(kept);
        if (out.committed) spool.Clear();
        return out;
    }
    std::string reply;
    const int result = m_client.Get(s.CurServer + "FetchSendStat.asp", "ActiveID=" + s.ActiveID, reply);
    if (ExchangeWasNested(m_client)) return out;  // a tick during another exchange: skipped
    // 3002 (nothing to fetch) is silent; every failure is logged and shown. The period stays.
    if (!CheckReply(reply, false, &s.LastErrorText, nullptr)) {
        out.failure = ReportFetchFailure(m_ctx, m_ui, "FetchSendStat.asp", kReportFetchFailedText, result, reply, m_client.LastError(), "3002");
        out.failed = !out.failure.empty();
        return out;
    }
    bool keptOnDisk = spool.Keep(reply);
    ReportFetchResult fresh = BufferReports(reply);
    if (fresh.committed && keptOnDisk) spool.Clear();
    return fresh;
}

ReportFetchResult DeliveryReports::BufferReports(const std::string& reply) {
    ReportFetchResult out;
    out.nextPeriodMs = m_periodMs;
    XmlReply x(reply);
    if (!x.FindChild("rsResult") || !x.EnterChild()) {
        out.committed = true;  // nothing to keep; the period stays
        return out;
    }
    out.fetched = true;
    std::vector<ReportItem> failures;
    while (x.FindChild("ResultItem ")) {
        ++out.items;
        ReportItem r;
        r.phone = x.ChildText();
        if (x.EnterChild()) {
            r.jobId = x.Attribute("JobID");
            r.stat = x.Attribute("Stat");
            x.LeaveToParent();
        }
        if (r.stat == "0" || r.stat == "1") continue;
        // A report without a number or part identifier can never be folded.
        if (r.phone.empty() || r.jobId.empty()) {
            ++out.skipped;
            continue;
        }
        failures.push_back(std::move(r));
    }
    CADODatabase& db = m_ctx.db;
    DbTransaction tx(db);
    bool ok = tx.Active();
    for (const ReportItem& r : failures) {
        if (!ok) break;
        ok = db.Execute("INSERT INTO 状态回复表 (手机号码, JOBID, 状态 ) VALUES ( ?, ?, ? )", {r.phone, r.jobId, r.stat});
    }
    out.committed = ok && tx.Commit();
    if (out.committed) out.buffered = static_cast<int>(failures.size());
    // The period follows what the service delivers, whether or not it could be stored now.
    m_periodMs = static_cast<int>(failures.size()) >= m_periods.busyThreshold ? m_periods.busyMs : m_periods.quietMs;
    out.nextPeriodMs = m_periodMs;
    return out;
}

FoldResult DeliveryReports::FoldDeliveryReports(int maxReports) {
    FoldResult out;
    if (maxReports < 1) return out;
    CADODatabase& db = m_ctx.db;
    struct Buffered {
        long id = 0;
        std::string phone, jobId;
    };
    std::vector<Buffered> reports;
    {
        CADORecordset rs(db);
        // The limit is the program's own count, never outside input.
        if (!rs.Open("SELECT TOP " + std::to_string(maxReports) + " * FROM 状态回复表")) {
            out.committed = false;
            return out;
        }
        for (; !rs.IsEOF(); rs.MoveNext()) {
            Buffered b;
            rs.GetFieldValue("ID", b.id);
            b.phone = rs.GetFieldText("手机号码");
            b.jobId = rs.GetFieldText("JOBID");
            reports.push_back(std::move(b));
        }
    }
    if (reports.empty()) return out;

    DbTransaction tx(db);
    bool ok = tx.Active();
    std::vector<long> folded;
    for (const Buffered& b : reports) {
        if (!ok) break;
        folded.push_back(b.id);
        // The part identifier is the job identifier plus one character. Without a job
        // identifier left there is nothing to match (an empty SMID must not match).
        if (b.jobId.size() < 2) continue;
        const std::string smid = b.jobId.substr(0, b.jobId.size() - 1);
        CADORecordset detail(db);
        if (!detail.Open("SELECT * FROM 发送记录明细表 WHERE 接收号码 = ? AND SMID = ?", {b.phone, smid})) {
            ok = false;
            break;
        }
        if (detail.IsEOF()) continue;
        long rowId = 0, groupId = 0, failedParts = 0, parts = 0;
        detail.GetFieldValue("ID", rowId);
        detail.GetFieldValue("发送组ID", groupId);
        detail.GetFieldValue("失败条数", failedParts);
        detail.GetFieldValue("拆分条数", parts);
        ++out.matched;
        const long failed = failedParts + 1;
        if (failed == parts) {
            ok = db.Execute("UPDATE 发送记录明细表 SET 失败条数=?, 发送状态='发送失败' WHERE ID = ?", {failed, rowId});
            ++out.markedFailed;
        } else {
            ok = db.Execute("UPDATE 发送记录明细表 SET 失败条数=? WHERE ID = ?", {failed, rowId});
        }
        if (!ok) break;
        CADORecordset job(db);
        if (!job.Open("SELECT * FROM 发送记录表 WHERE ID = ?", {groupId})) {
            ok = false;
            break;
        }
        if (job.IsEOF()) continue;
        long jobFailed = 0;
        job.GetFieldValue("发送失败统计", jobFailed);
        ok = db.Execute("UPDATE 发送记录表 SET 发送失败统计=? WHERE ID = ?", {jobFailed + 1, groupId});
    }
    // A report leaves the buffer only with the changes it caused: all of this tick or nothing.
    ok = ok && DeleteFolded(db, folded) && tx.Commit();
    if (!ok) {
        FoldResult failed;
        failed.committed = false;
        return failed;
    }
    out.taken = static_cast<int>(folded.size());
    m_ui.UpdateViews(kHintSendRecords);
    return out;
}

}  // namespace dovl
