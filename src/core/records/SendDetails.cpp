/*
 * Serves the detail dialog of one batch. LoadBatchInfo reads the batch, and LoadSendDetails lists
 * its recipient rows from 发送记录明细表 under display rules. Delete, export, re-send and cancel all work
 * from those rows and the batch. The list and the export share AddFilter, so both keep the rows
 * whose stored status the ticked boxes allow. The export rebuilds its query through
 * DetailExportSource and joins texts only when the list did. Re-send and cancel go to the service
 * first and write local rows only after it has taken the request, each write inside its own
 * transaction.
 */
#include "records/SendDetails.h"

#include <algorithm>
#include <set>

#include "UiPort.h"
#include "app/AppContext.h"
#include "platform/TextCodec.h"
#include "productivity/SendSingleMessage.h"
#include "send/MessageRules.h"
#include "service/ServiceClient.h"
#include "service/ServiceConventions.h"
#include "session/SessionKeeper.h"
#include "store/CADODatabase.h"
#include "store/CADORecordset.h"
#include "workbook/Exports.h"

namespace dovl {
namespace {

// Reads a numeric field into a long that starts at 0; the result of the read is not checked.
long FieldLong(const CADORecordset& rs, const char* name) {
    long v = 0;
    rs.GetFieldValue(name, v);
    return v;
}

// Strips spaces, tabs and line ends at both ends. An all-blank string ends empty, because the
// first erase gets npos and removes everything. Example: " 123;\r\n" becomes "123;".
std::string Trimmed(std::string s) {
    const char* blanks = " \t\r\n";
    s.erase(0, s.find_first_not_of(blanks));
    s.erase(s.find_last_not_of(blanks) + 1);
    return s;
}

// The conditions of the unticked boxes; a row without a status counts as sent.
void AddFilter(const DetailFilter& f, const char* column, std::string& sql, std::vector<SqlParam>& params) {
    // Each unticked box adds one "<>" condition and one parameter, in the order sent, pending,
    // failed, so placeholders and parameters stay aligned. A NULL status compares as 已发送, so
    // unticking 已发记录 also hides rows with no status. Example: with only 待发记录 unticked, " AND
    // IFNULL(A.发送状态, '已发送') <> ?" is appended with the parameter 待发送.
    const std::string status = std::string("IFNULL(") + column + ", '已发送')";
    for (auto [ticked, word] : {std::pair{f.sent, kDetailStatusSent}, std::pair{f.pending, kDetailStatusPending},
                                std::pair{f.failed, kDetailStatusFailed}}) {
        if (ticked) continue;
        sql += " AND " + status + " <> ?";
        params.emplace_back(word);
    }
}

}  // namespace

bool LoadBatchInfo(CADODatabase& db, long id, BatchInfo& out) {
    CADORecordset rs(db);
    // Returns false both when the query fails and when no batch has this ID, so callers cannot
    // tell the two apart.
    if (!rs.Open("SELECT ID, 发送状态, 发送内容, 发送模式 FROM 发送记录表 WHERE ID = ?", {id}) || rs.IsEOF()) return false;
    out.id = id;
    out.status = rs.GetFieldText("发送状态");
    out.text = rs.GetFieldText("发送内容");
    out.mode = static_cast<int>(FieldLong(rs, "发送模式"));
    return true;
}

bool LoadSendDetails(CADODatabase& db, const BatchInfo& batch, const DetailFilter& filter, DetailList& out) {
    out = DetailList{};
    // With every box unticked the list is empty and the call still succeeds, without a query.
    if (!filter.Any()) return true;
    std::string sql =
        "SELECT A.ID, A.发送状态, A.发送时间, A.接收号码, A.发送内容, A.拆分条数, A.失败条数, B.姓名 FROM 发送记录明细表 A "
        "LEFT OUTER JOIN 用户表 B ON A.接收号码 = B.手机号码 WHERE A.发送组ID = ?";
    std::vector<SqlParam> params{batch.id};
    AddFilter(filter, "A.发送状态", sql, params);
    // The filter and the order work on the stored status, not on the status the loop below shows.
    sql += " ORDER BY A.发送状态, A.ID";
    CADORecordset rs(db);
    if (!rs.Open(sql, params)) return false;
    out.rows.reserve(static_cast<std::size_t>(rs.GetRecordCount()));
    // Rows of a custom batch never get the batch text appended.
    const bool joinsText = batch.status != kBatchCustom;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        DetailRow r;
        r.id = FieldLong(rs, "ID");
        r.status = rs.GetFieldText("发送状态");
        if (r.status.empty()) r.status = kDetailStatusSent;  // re-sent, no report yet
        rs.GetFieldValue("发送时间", r.time, "%H:%M");
        r.number = rs.GetFieldText("接收号码");
        r.text = rs.GetFieldText("发送内容");
        r.parts = FieldLong(rs, "拆分条数");
        r.failedParts = FieldLong(rs, "失败条数");
        r.name = rs.GetFieldText("姓名");
        // Length is counted in UTF-16 units. Example: a 5-unit prefix is shown with the batch text
        // after it, and shortText is set, which later makes the export join texts the same way.
        if (joinsText && Utf16Length(r.text) < kShortDetailText) {
            r.text += batch.text;
            out.shortText = true;
        }
        // The overrides run in this order. A cancelled batch shows every row cancelled, then a row
        // whose failed parts equal its parts shows failed anyway and enables re-send. Equal counts
        // include both being 0.
        if (batch.status == kBatchCancelled) r.status = kDetailStatusCancelled;
        if (r.parts == r.failedParts) {
            r.status = kDetailStatusFailed;
            out.resendEnabled = true;
        }
        // A stored failed status with no failed parts counted shows all parts failed. Example:
        // parts 3 and failedParts 0 shows 3.
        if (r.status == kDetailStatusFailed && r.failedParts == 0) r.failedParts = r.parts;
        out.rows.push_back(std::move(r));
    }
    return true;
}

std::string DetailCounterText(std::size_t count) { return "号码个数[" + std::to_string(count) + "]"; }

bool DeleteSendDetails(AppContext& ctx, UiPort& ui, const std::vector<long>& ids) {
    if (ids.empty()) {
        ui.MessageBox("请选择要删除的明细记录!", "提示", MsgIcon::Information);
        return false;
    }
    if (!ui.DestructiveQuestion("您确认要删除选中的所有明细记录？", "询问")) return false;
    DbTransaction tx(ctx.db);
    bool ok = tx.Active();
    // The && chain stops at the first failing delete and skips the rest. A commit is attempted
    // only when every delete succeeded, and any failure shows the database error.
    for (long id : ids) ok = ok && ctx.db.Execute("DELETE FROM 发送记录明细表 WHERE ID = ?", {id});
    if (ok) ok = tx.Commit();
    if (!ok) ui.MessageBox("删除明细记录失败：" + ctx.db.GetErrorDescription(), "提示", MsgIcon::Information);
    return ok;
}

namespace {

// The source of the detail export: every row of the batch the boxes let through, once. With
// `shortText` the short or empty texts are joined with the batch text, the others kept whole.
std::string DetailExportSource(const BatchInfo& batch, const DetailFilter& filter, bool shortText,
                               std::vector<SqlParam>& params) {
    const std::string from =
        " FROM (发送记录明细表 A INNER JOIN 发送记录表 C ON A.发送组ID = C.ID) LEFT OUTER JOIN 用户表 B ON A.接收号码 = B.手机号码"
        " WHERE A.发送组ID = ?";
    // Holds the SQL form of the list's join rule: the text is missing or under 22 characters, in a
    // batch that is not custom. The two halves of the UNION ALL use this rule and its negation.
    const std::string joined = "((A.发送内容 IS NULL OR length(A.发送内容) < 22) AND C.发送状态 <> '自定义发送')";
    const std::string fields = "SELECT A.发送状态 AS 发送状态, A.发送时间 AS 发送时间, B.姓名 AS 姓名, A.接收号码 AS 接收号码, ";
    const std::string counts = ", A.拆分条数 AS 拆分条数, A.失败条数 AS 失败条数, A.ID AS 明细ID";
    std::string sql;
    // Each half carries its own placeholders, so the batch ID and the filter words are pushed
    // twice, in placeholder order. Example: with only 待发记录 unticked the parameters are {id, "待发送",
    // id, "待发送"}.
    if (shortText) {
        sql = fields + "IFNULL(A.发送内容, '') || IFNULL(C.发送内容, '') AS 发送内容" + counts + from + " AND " + joined;
        params.emplace_back(batch.id);
        AddFilter(filter, "A.发送状态", sql, params);
        sql += " UNION ALL " + fields + "A.发送内容 AS 发送内容" + counts + from + " AND NOT " + joined;
        params.emplace_back(batch.id);
        AddFilter(filter, "A.发送状态", sql, params);
    } else {
        sql = fields + "A.发送内容 AS 发送内容" + counts + from;
        params.emplace_back(batch.id);
        AddFilter(filter, "A.发送状态", sql, params);
    }
    // The result is meant to follow "FROM". The union sits in parentheses, and the ORDER BY sorts
    // the outer select by stored status, then detail ID. No status is relabelled here, so the
    // exported statuses are the stored ones.
    return "(" + sql + ") ORDER BY 发送状态, 明细ID";
}

const char* const kDetailExportFields = "发送状态,发送时间,姓名,接收号码,发送内容,拆分条数,失败条数";

}  // namespace

bool LoadSendDetailExport(CADODatabase& db, const BatchInfo& batch, const DetailFilter& filter, bool shortText,
                          RecordTable& out) {
    out.header = {"发送状态", "发送时间", "姓名", "接收号码", "发送内容", "拆分条数", "失败条数"};
    out.rows.clear();
    std::vector<SqlParam> params;
    const std::string source = DetailExportSource(batch, filter, shortText, params);
    CADORecordset rs(db);
    if (!rs.Open(std::string("SELECT ") + kDetailExportFields + " FROM " + source, params)) return false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        // Cells are read by position, so kDetailExportFields and the header must keep the same
        // seven columns in the same order.
        std::vector<std::string> row(7);
        for (int c = 0; c < 7; ++c) rs.GetFieldValue(c, row[static_cast<std::size_t>(c)]);
        out.rows.push_back(std::move(row));
    }
    return true;
}

bool ExportSendDetails(AppContext& ctx, UiPort& ui, const BatchInfo& batch, const DetailFilter& filter,
                       const DetailList& shown, const std::string& path) {
    if (shown.rows.empty()) {
        ui.MessageBox("没有可导出的明细记录!", "提示", MsgIcon::Information);
        return false;
    }
    std::vector<SqlParam> params;
    // The export takes shortText from the shown list, so texts are joined in the file only when
    // some listed row was joined.
    const std::string source = DetailExportSource(batch, filter, shown.shortText, params);
    std::string error;
    if (!ExportQuery(ctx.db, kDetailExportFields, source, params, path, "发送明细记录", error)) {
        // A kExportCancelled result returns false without any message.
        if (error != kExportCancelled) ui.MessageBox("导出明细记录失败：" + error, "提示", MsgIcon::Information);
        return false;
    }
    ui.MessageBox("导出明细记录到[" + path + "]完成！", "提示", MsgIcon::Information);
    return true;
}

ResendOutcome ResendSendDetails(AppContext& ctx, ServiceClient& client, UiPort& ui, const BatchInfo& batch,
                                const std::vector<DetailRow>& selected) {
    ResendOutcome out;
    if (selected.empty()) {
        ui.MessageBox("请选择要重发的明细记录!", "提示", MsgIcon::Information);
        return out;
    }
    if (!ui.Question("您确认要重发选中的所有明细记录？", "询问")) return out;
    out.asked = true;
    if (!ctx.session.Online) {
        ui.MessageBox(kTextNotConnected, "提示", MsgIcon::Information);
        return out;
    }
    const MessageRuleValues values = ctx.RuleValues();
    // Works from the last selected row upward; the rule values are read once, before the loop.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const DetailRow& row = *it;
        const std::string job = SendSingleMessage(ctx, client, ui, row.number, row.text);
        if (job.empty()) {
            ++out.refused;
            continue;
        }
        // The text goes out as shown; the parts are those of that very text.
        const long parts = CountParts(static_cast<int>(Utf16Length(row.text)), row.number, values);
        std::string stored = row.text;
        // For a batch that is not custom, the new row stores the trimmed per-recipient text read
        // back from the original row, not the joined text, so the list joins the batch text again.
        // A failed read stores an empty text.
        if (batch.status != kBatchCustom) {
            CADORecordset rs(ctx.db);
            stored = rs.Open("SELECT 发送内容 FROM 发送记录明细表 WHERE ID = ?", {row.id}) && !rs.IsEOF()
                         ? Trimmed(rs.GetFieldText("发送内容"))
                         : std::string();
        }
        // The service has taken it: the balance and the batch count follow even if the local
        // row cannot be written.
        ctx.session.SMSStock -= parts;
        out.parts += parts;
        ++out.resent;
        // The insert and the count update share one transaction. The new row has mode 0 and no
        // 发送状态, so the list shows it as sent. If the write fails, the balance and the outcome
        // counts above have already changed.
        DbTransaction tx(ctx.db);
        bool ok = tx.Active() &&
                  ctx.db.Execute("INSERT INTO 发送记录明细表 (SMID, 接收号码, 发送内容, 发送时间, 发送模式, 发送组ID, 拆分条数 ) "
                                 "VALUES (?, ?, ?, Now(), 0, ?, ?)",
                                 {job, row.number, stored, batch.id, parts}) &&
                  ctx.db.Execute("UPDATE 发送记录表 SET 发送成功统计 = 发送成功统计 + ? WHERE ID = ?", {parts, batch.id}) &&
                  tx.Commit();
        if (!ok) ui.MessageBox("重发记录保存失败：" + ctx.db.GetErrorDescription(), "提示", MsgIcon::Information);
    }
    // The views are told to update only when at least one row went out.
    if (out.resent > 0) ui.UpdateViews(kHintSendRecords);
    return out;
}

CancelOutcome CancelScheduledDetails(AppContext& ctx, ServiceClient& client, UiPort& ui, const BatchInfo& batch,
                                     const std::vector<DetailRow>& selected, bool ask) {
    CancelOutcome out;
    if (selected.empty()) {
        ui.MessageBox("请选择要取消的定时明细记录!", "提示", MsgIcon::Information);
        return out;
    }
    if (ask && !ui.Question("您确认要取消选中的所有定时明细记录？(每批最多取消100条)", "询问")) return out;
    out.asked = true;
    if (!ctx.session.Online) {
        ui.MessageBox(kTextNotConnected, "提示", MsgIcon::Information);
        return out;
    }
    // From the bottom upwards, up to the limit; the rest stay selected for the next run.
    std::vector<std::string> jobs;
    int taken = 0;
    // Walking bottom-up, only 已发送 rows use up the limit, and a row counts even when its SMID
    // cannot be read. Once 100 are taken, every further row goes to notTaken whatever its status.
    // Example: with 150 sent rows selected, the bottom 100 are taken and the top 50 are returned.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        if (taken >= kCancelRunLimit) {
            out.notTaken.push_back(it->id);
            continue;
        }
        if (it->status != kDetailStatusSent) continue;
        ++taken;
        CADORecordset rs(ctx.db);
        if (!rs.Open("SELECT SMID, 发送组ID FROM 发送记录明细表 WHERE ID = ?", {it->id}) || rs.IsEOF()) continue;
        std::string smid = Trimmed(rs.GetFieldText("SMID"));
        while (!smid.empty() && smid.back() == ';') smid.pop_back();
        while (!smid.empty() && smid.front() == ';') smid.erase(0, 1);
        // Every leading and trailing ';' is removed after trimming, and each job goes into the
        // request once, even when many rows share it.
        if (!smid.empty() && std::find(jobs.begin(), jobs.end(), smid) == jobs.end()) jobs.push_back(smid);
    }
    // notTaken was filled bottom-up; reversing it returns it in list order.
    std::reverse(out.notTaken.begin(), out.notTaken.end());
    if (!jobs.empty()) {
        std::string list;
        for (const std::string& j : jobs) list += (list.empty() ? "" : ";") + j;
        std::string encoded, why;
        // An encoding failure shows its reason and returns before the request and before the
        // balance refresh.
        if (!TryEncodeParamValue(list, encoded, &why)) {
            ui.MessageBox("服务器操作失败，原因[" + why + "]!", "提示", MsgIcon::Information);
            return out;
        }
        std::string reply;
        out.requested = true;
        // Whether the service cancelled is judged from the reply text by CheckReply, not from the
        // return of Get.
        client.Get(ctx.session.CurServer + "CancelSMS.asp", "ActiveID=" + ctx.session.ActiveID + "&JobID=" + encoded, reply);
        if (CheckReply(reply, true, &ctx.session.LastErrorText, &ui)) {
            out.accepted = true;
            // The service cancelled whole jobs: every row of the batch waiting under one of them.
            std::string in;
            std::vector<SqlParam> params{batch.id};
            // Adds one placeholder per job after the batch ID, matching the IN list.
            for (const std::string& j : jobs) {
                in += in.empty() ? "?" : ", ?";
                params.emplace_back(j);
            }
            DbTransaction tx(ctx.db);
            // Rows are matched by SMID trimmed of ';' and spaces in SQL, mirroring the trimming
            // above. Only rows stored as 已发送 change, so rows with no stored status are neither
            // updated nor counted as waiting.
            bool ok = tx.Active() &&
                      ctx.db.Execute("UPDATE 发送记录明细表 SET 发送状态='已取消' WHERE 发送组ID = ? AND 发送状态 = '已发送' AND "
                                     "TRIM(SMID, '; ') IN (" + in + ")",
                                     params);
            if (ok) out.cancelledRows = static_cast<int>(ctx.db.GetRecordsAffected());
            CADORecordset left(ctx.db);
            ok = ok && left.Open("SELECT COUNT(*) FROM 发送记录明细表 WHERE 发送组ID = ? AND 发送状态 = '已发送'", {batch.id});
            // Starts at 1, so a count that cannot be read never cancels the batch.
            long waiting = 1;
            if (ok) left.GetFieldValue(0, waiting);
            if (ok && waiting < 1) {
                ok = ctx.db.Execute("UPDATE 发送记录表 SET 发送状态='已取消' WHERE ID = ?", {batch.id});
                out.batchCancelled = ok;
            }
            ok = ok && tx.Commit();
            // On any failure nothing is committed and the outcome reports no rows cancelled; the
            // views are still updated afterwards.
            if (!ok) {
                out.cancelledRows = 0;
                out.batchCancelled = false;
                ui.MessageBox("取消记录保存失败：" + ctx.db.GetErrorDescription(), "提示", MsgIcon::Information);
            }
            ui.UpdateViews(kHintSendRecords);
        }
    }
    // Runs on every path past the online check except the encoding failure, whether or not the
    // service accepted.
    SessionKeeper(ctx, client, ui).RefreshBalance(true, 0);
    return out;
}

}  // namespace dovl
