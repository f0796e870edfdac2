/*
 * Manages scheduled batches, the 发送记录表 rows with 发送模式 2: it lists them, cancels them at the
 * service and locally, deletes or clears them, copies their text and exports them. CancelAll and
 * CancelSelected ask for confirmation and then call Cancel, which skips each batch not in the
 * kScheduledSubmitted status and calls CancelOne for the rest. Delete and Clear do the opposite:
 * they keep submitted batches and remove the others with their details. Each command that changes
 * rows ends with Refresh, so m_rows matches the table.
 */
#include "records/ScheduledList.h"

#include <algorithm>
#include <optional>
#include <set>

#include "UiPort.h"
#include "records/RecordQuery.h"
#include "app/AppContext.h"
#include "service/ServiceClient.h"
#include "service/ServiceConventions.h"
#include "store/CADORecordset.h"

namespace dovl {
namespace {

constexpr const char* kCaptionNotice = "提示";
constexpr const char* kCaptionQuestion = "询问";
constexpr const char* kRowTimeFormat = "%Y-%m-%d %H:%M";

// nullopt when the ID is gone, the query fails, or the row is not a scheduled batch, so callers
// treat all three cases the same way.
std::optional<std::string> BatchStatus(CADODatabase& db, int id) {
    CADORecordset rs(db);
    if (!rs.Open("SELECT 发送状态 FROM 发送记录表 WHERE ID = ? AND 发送模式 = 2", {id}) || rs.IsEOF()) return std::nullopt;
    return rs.GetFieldText("发送状态");
}

}  // namespace

ScheduledList::ScheduledList(AppContext& ctx, ServiceClient& client, UiPort& ui)
    : m_ctx(ctx), m_client(client), m_ui(ui) {}

bool ScheduledList::Refresh() {
    m_rows.clear();
    CADORecordset rs(m_ctx.db);
    if (!rs.Open("SELECT * FROM 发送记录表 WHERE 发送模式=2 ORDER BY 发送时间")) return false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        ScheduledBatch b;
        rs.GetFieldValue("ID", b.id);
        b.status = rs.GetFieldText("发送状态");
        rs.GetFieldValue("发送时间", b.time, kRowTimeFormat);
        rs.GetFieldValue("发送成功统计", b.submitted);
        rs.GetFieldValue("发送失败统计", b.failed);
        // Only executed batches show their submitted total as sent; every other status shows 0.
        b.sent = b.status == kScheduledExecuted ? b.submitted : 0;
        b.text = rs.GetFieldText("发送内容");
        m_rows.push_back(std::move(b));
    }
    return true;
}

// Strips at most two trailing ';' and one leading ';', for example ';123;;' becomes '123';
// separators inside the text stay.
std::string ScheduledList::TrimSmid(std::string smid) {
    if (!smid.empty() && smid.back() == ';') smid.pop_back();
    if (!smid.empty() && smid.back() == ';') smid.pop_back();
    if (!smid.empty() && smid.front() == ';') smid.erase(0, 1);
    return smid;
}

bool ScheduledList::CancelOne(int id) {
    std::string smid;
    {
        CADORecordset rs(m_ctx.db);
        if (!rs.Open("SELECT SMID FROM 发送记录表 WHERE ID = ?", {id}) || rs.IsEOF()) return false;
        smid = TrimSmid(rs.GetFieldText("SMID"));
    }
    std::string job;
    // An empty job number, or one TryEncodeParamValue cannot encode, stops before any request is
    // made.
    if (smid.empty() || !TryEncodeParamValue(smid, job)) {
        m_ui.MessageBox("定时任务没有可取消的任务编号!", kCaptionNotice, MsgIcon::Information);
        return false;
    }
    std::string reply;
    const int result = m_client.Get(m_ctx.session.CurServer + "CancelSMSTiming.asp",
                                    "ActiveID=" + m_ctx.session.ActiveID + "&JobID=" + job, reply);
    if (!CheckReply(reply, true, nullptr, &m_ui)) {
        // A service error was shown by the check; a reply that never came says why here.
        const std::string why = ExchangeFailureReason(result, reply, m_client.LastError());
        // Shown only when the reply has no ErrorNum and a reason is known, so a service error
        // already shown by the check is not reported twice.
        if (reply.find("ErrorNum") == std::string::npos && !why.empty())
            m_ui.MessageBox("服务器操作失败，原因[" + why + "]!", kCaptionNotice, MsgIcon::Information);
        return false;
    }
    // The batch and every detail of it are cancelled together.
    DbTransaction tx(m_ctx.db);
    // Reached only after the service accepted the cancel, which is why a local failure reports
    // that the server side is already done.
    if (!tx.Active() || !m_ctx.db.Execute("UPDATE 发送记录表 SET 发送状态='已取消' WHERE ID = ?", {id}) ||
        !m_ctx.db.Execute("UPDATE 发送记录明细表 SET 发送状态='已取消' WHERE 发送组ID = ?", {id}) || !tx.Commit()) {
        m_ui.MessageBox("定时任务已在服务器取消，但本地记录更新失败：" + m_ctx.db.GetErrorDescription(), kCaptionNotice,
                        MsgIcon::Information);
        return false;
    }
    return true;
}

ScheduledCancelOutcome ScheduledList::Cancel(std::vector<int> ids) {
    ScheduledCancelOutcome out;
    out.confirmed = true;
    // Bottom of the list first.
    std::reverse(ids.begin(), ids.end());
    for (int id : ids) {
        // A missing batch gives nullopt, which never equals the submitted status, so it is skipped
        // and not counted in `requested`.
        if (BatchStatus(m_ctx.db, id) != std::optional<std::string>(kScheduledSubmitted)) continue;
        ++out.requested;
        if (CancelOne(id)) ++out.cancelled;
    }
    // Refresh and refreshBalance (when set) run even when nothing was cancelled; views get
    // kHintSweep only when at least one batch was.
    Refresh();
    if (out.cancelled > 0) m_ui.UpdateViews(kHintSweep);
    if (refreshBalance) refreshBalance();
    return out;
}

ScheduledCancelOutcome ScheduledList::CancelAll() {
    if (!m_ui.Question("您确认要取消所有定时任务？ 提示：只有状态为已提交的定时任务可取消！", kCaptionQuestion)) return {};
    // Re-read first so every scheduled batch now in the table is tried, not only the rows that
    // were on show.
    Refresh();
    std::vector<int> ids;
    for (const ScheduledBatch& b : m_rows) ids.push_back(b.id);
    return Cancel(std::move(ids));
}

ScheduledCancelOutcome ScheduledList::CancelSelected(const std::vector<int>& ids) {
    if (ids.empty()) {
        m_ui.MessageBox("请选中要取消的定时任务!", kCaptionNotice, MsgIcon::Information);
        return {};
    }
    if (!m_ui.Question("您确认要取消选中的定时任务？ 提示：只有状态为已提交的定时任务可取消！", kCaptionQuestion)) return {};
    return Cancel(ids);
}

bool ScheduledList::Delete(const std::vector<int>& ids) {
    if (ids.empty()) {
        m_ui.MessageBox("请选择要删除的定时列表记录!", kCaptionNotice, MsgIcon::Information);
        return false;
    }
    if (!m_ui.DestructiveQuestion("您确认要删除选中的定时列表记录及所有明细记录？", kCaptionQuestion)) return false;
    std::vector<int> deletable;
    bool refused = false;
    for (int id : ids) {
        auto status = BatchStatus(m_ctx.db, id);
        // IDs that no longer exist, or are not scheduled batches, are ignored without a notice.
        if (!status) continue;
        // Submitted batches are kept, and a single notice after the others are deleted covers all
        // of them.
        if (*status == kScheduledSubmitted) refused = true;
        else deletable.push_back(id);
    }
    bool ok = true;
    if (!deletable.empty()) {
        DbTransaction tx(m_ctx.db);
        ok = tx.Active();
        for (int id : deletable) {
            // A batch and its details are deleted as a pair; the first failure skips the remaining
            // statements and the commit.
            ok = ok && m_ctx.db.Execute("DELETE FROM 发送记录表 WHERE ID = ?", {id}) &&
                 m_ctx.db.Execute("DELETE FROM 发送记录明细表 WHERE 发送组ID = ?", {id});
        }
        ok = ok && tx.Commit();
        if (!ok) m_ui.MessageBox("本地数据库操作失败!" + m_ctx.db.GetErrorDescription(), kCaptionNotice, MsgIcon::Information);
    }
    if (refused) m_ui.MessageBox("已提交到服务器尚未执行的记录不能被删除!", kCaptionNotice, MsgIcon::Information);
    Refresh();
    // True only when something was deletable and every statement and the commit succeeded, so a
    // selection of only submitted batches gives false.
    return ok && !deletable.empty();
}

bool ScheduledList::Clear() {
    if (!m_ui.DestructiveQuestion("您确认要否清空所有定时列表？已提交到服务器尚未执行的记录不能被清空。", kCaptionQuestion))
        return false;
    // Both deletes keep kScheduledSubmitted batches. The IS NULL test is needed because 发送状态 <> ?
    // is not true for a NULL status, so such batches and their details would otherwise stay.
    DbTransaction tx(m_ctx.db);
    // Details first, while their batches still say which ones go.
    bool ok = tx.Active() &&
              m_ctx.db.Execute("DELETE FROM 发送记录明细表 WHERE 发送组ID IN (SELECT ID FROM 发送记录表 WHERE 发送模式 = 2 AND "
                               "(发送状态 <> ? OR 发送状态 IS NULL))",
                               {kScheduledSubmitted}) &&
              m_ctx.db.Execute("DELETE FROM 发送记录表 WHERE 发送模式 = 2 AND (发送状态 <> ? OR 发送状态 IS NULL)",
                               {kScheduledSubmitted}) &&
              tx.Commit();
    if (!ok) m_ui.MessageBox("本地数据库操作失败!" + m_ctx.db.GetErrorDescription(), kCaptionNotice, MsgIcon::Information);
    Refresh();
    return ok;
}

bool ScheduledList::CopyText(const std::vector<int>& ids, std::string& text) {
    if (ids.empty()) {
        m_ui.MessageBox("请选择要查复制短信内容的记录!", kCaptionNotice, MsgIcon::Information);
        return false;
    }
    CADORecordset rs(m_ctx.db);
    // Only the first selected ID's text is copied; false without a notice when that batch is gone.
    if (!rs.Open("SELECT 发送内容 FROM 发送记录表 WHERE ID = ?", {ids.front()}) || rs.IsEOF()) return false;
    text = rs.GetFieldText("发送内容");
    return true;
}

bool ScheduledList::Export(const std::string& path, const ExportProgress& progress) {
    if (m_rows.empty()) {
        m_ui.MessageBox("没有可导出的定时列表记录!", kCaptionNotice, MsgIcon::Information);
        return false;
    }
    std::string error;
    // Reads every scheduled batch from the table, oldest first; m_rows only decides whether there
    // is anything to export.
    const bool ok = ExportQuery(m_ctx.db, "发送状态,发送内容,发送时间,发送成功统计,发送失败统计",
                                "发送记录表 WHERE 发送模式=2 ORDER BY 发送时间", {}, path, "定时记录", error, progress);
    return FinishRecordExport(m_ui, ok, error, "导出定时列表记录到[" + path + "]完成！");
}

}  // namespace dovl
