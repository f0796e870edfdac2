/*
 * Backs the send-record list of 发送记录表. LoadSendRecords builds a filtered query, and the delete and
 * clear operations remove batches together with their rows in 发送记录明细表 inside one transaction. The
 * export functions ignore the list's filter. FiguresOf splits one batch's counts into bar
 * segments, and LoadDailyFigures sums parts per calendar day over a span ending today.
 */
#include "records/SendRecords.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "UiPort.h"
#include "app/AppContext.h"
#include "store/CADODatabase.h"
#include "store/CADORecordset.h"
#include "workbook/Exports.h"

namespace dovl {
namespace {

long FieldLong(const CADORecordset& rs, const char* name) {
    long v = 0;
    rs.GetFieldValue(name, v);
    return v;
}

}  // namespace

// A scheduled batch still 已提交 counts all its parts as pending. Otherwise failures are clamped into
// 0..total and the rest count as delivered. Example: sent 10 and failed 13 gives failed 10,
// delivered 0; a negative sent gives all zeros.
BatchFigures FiguresOf(const SendRecordRow& row) {
    BatchFigures f;
    const long total = std::max(0L, row.sent);
    if (row.mode == 2 && row.kind == "已提交") {
        f.pending = total;
        return f;
    }
    f.failed = std::clamp(row.failed, 0L, total);
    f.delivered = total - f.failed;
    return f;
}

bool LoadSendRecords(CADODatabase& db, const SendRecordFilter& filter, std::vector<SendRecordRow>& rows) {
    rows.clear();
    // With no kind ticked the list is empty and the call returns true without a query.
    if (!filter.kinds.Any()) return true;
    std::string sql = "SELECT ID, 发送状态, 发送时间, 发送成功统计, 发送失败统计, 发送内容, 发送模式 FROM 发送记录表 WHERE ";
    // "1 = 1" keeps the WHERE valid, so every later condition can start with AND.
    sql += filter.withScheduled ? "1 = 1 " : "发送模式 <> 2 ";
    std::vector<SqlParam> params;
    // The boxes exclude only the three kind words; any other status, such as that of a scheduled
    // batch, passes them.
    if (!filter.kinds.normal) sql += " AND 发送状态 <> '普通发送'";
    if (!filter.kinds.custom) sql += " AND 发送状态 <> '自定义发送'";
    if (!filter.kinds.birthday) sql += " AND 发送状态 <> '生日短信'";
    if (filter.from) {
        sql += " AND 发送时间 >= ?";
        params.emplace_back(SqlDate{*filter.from});
    }
    if (filter.before) {
        sql += " AND 发送时间 < ?";
        params.emplace_back(SqlDate{*filter.before});
    }
    if (!filter.number.empty()) {
        // instr matches the number anywhere inside a recipient number. Example: "138" keeps every
        // batch that has any recipient number containing "138".
        sql += " AND ID IN (SELECT 发送组ID FROM 发送记录明细表 WHERE instr(接收号码, ?) > 0)";
        params.emplace_back(filter.number);
    }
    sql += filter.withScheduled ? " ORDER BY ID" : " ORDER BY 发送状态, 发送时间 ";
    CADORecordset rs(db);
    if (!rs.Open(sql, params)) return false;
    rows.reserve(static_cast<std::size_t>(rs.GetRecordCount()));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        SendRecordRow r;
        r.id = FieldLong(rs, "ID");
        r.kind = rs.GetFieldText("发送状态");
        rs.GetFieldValue("发送时间", r.time, "%Y-%m-%d %H:%M");
        r.sent = FieldLong(rs, "发送成功统计");
        r.failed = FieldLong(rs, "发送失败统计");
        r.text = rs.GetFieldText("发送内容");
        r.mode = static_cast<int>(FieldLong(rs, "发送模式"));
        rows.push_back(std::move(r));
    }
    return true;
}

std::string RecordCounterText(std::size_t count) { return "记录条数:" + std::to_string(count); }

bool DeleteSendRecords(AppContext& ctx, UiPort& ui, const std::vector<long>& ids) {
    if (ids.empty()) {
        ui.MessageBox("请选择要删除的发送记录!", "提示", MsgIcon::Information);
        return false;
    }
    if (!ui.DestructiveQuestion("您确认要删除选中的发送记录及所有明细记录？", "询问")) return false;
    DbTransaction tx(ctx.db);
    bool ok = tx.Active();
    for (long id : ids) {
        // The chain stops at the first failure, and the commit happens only when every delete
        // succeeded.
        ok = ok && ctx.db.Execute("DELETE FROM 发送记录表 WHERE ID = ?", {id});
        ok = ok && ctx.db.Execute("DELETE FROM 发送记录明细表 WHERE 发送组ID = ?", {id});
    }
    if (ok) ok = tx.Commit();
    if (!ok) ui.MessageBox("删除发送记录失败：" + ctx.db.GetErrorDescription(), "提示", MsgIcon::Information);
    return ok;
}

bool ClearSendRecords(AppContext& ctx, UiPort& ui) {
    if (!ui.DestructiveQuestion("您确认要清空所有发送记录？", "询问")) return false;
    // Details go by their batch: a scheduled batch keeps all of its details, also the refused
    // ones written with mode 0.
    DbTransaction tx(ctx.db);
    // Details are deleted first because their subquery looks up the batches that the second
    // statement removes; in the other order no detail would match.
    bool ok = tx.Active() &&
              ctx.db.Execute("DELETE FROM 发送记录明细表 WHERE 发送组ID IN (SELECT ID FROM 发送记录表 WHERE 发送模式 <> 2)") &&
              ctx.db.Execute("DELETE FROM 发送记录表 WHERE 发送模式 <> 2") && tx.Commit();
    if (!ok) ui.MessageBox("清空发送记录失败：" + ctx.db.GetErrorDescription(), "提示", MsgIcon::Information);
    return ok;
}

bool SendRecordTextToCopy(UiPort& ui, const std::vector<const SendRecordRow*>& selected, std::string& text) {
    // Only the first selected row is used, and a null first pointer is treated as no selection.
    if (selected.empty() || !selected.front()) {
        ui.MessageBox("请选择要复制短信内容的记录!", "提示", MsgIcon::Information);
        return false;
    }
    text = selected.front()->text;
    return true;
}

bool LoadSendRecordExport(CADODatabase& db, RecordTable& out) {
    out.header = {"发送状态", "发送内容", "发送时间", "发送成功统计", "发送失败统计"};
    out.rows.clear();
    CADORecordset rs(db);
    if (!rs.Open("SELECT 发送状态,发送内容,发送时间,发送成功统计,发送失败统计 FROM 发送记录表 WHERE 发送模式<>2 ORDER BY 发送时间", {}))
        return false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        std::vector<std::string> row(5);
        // Cells are read by position, so the query's column order must match the header.
        for (int c = 0; c < 5; ++c) rs.GetFieldValue(c, row[static_cast<std::size_t>(c)]);
        out.rows.push_back(std::move(row));
    }
    return true;
}

bool ExportSendRecords(AppContext& ctx, UiPort& ui, std::size_t listed, const std::string& path) {
    if (listed == 0) {
        ui.MessageBox("没有可导出的发送记录!", "提示", MsgIcon::Information);
        return false;
    }
    std::string error;
    // `listed` only decides whether to export; the file holds every unscheduled batch whatever the
    // list's filter.
    if (!ExportQuery(ctx.db, "发送状态,发送内容,发送时间,发送成功统计,发送失败统计", "发送记录表 WHERE 发送模式<>2 ORDER BY 发送时间", {},
                     path, "发送记录", error)) {
        if (error != kExportCancelled) ui.MessageBox("导出发送记录失败：" + error, "提示", MsgIcon::Information);
        return false;
    }
    ui.MessageBox("导出发送记录到[" + path + "]完成！", "提示", MsgIcon::Information);
    return true;
}

bool LoadDailyFigures(CADODatabase& db, const DateTime& today, int days, std::vector<DayFigures>& out) {
    out.clear();
    if (days < 1) return true;
    DateTime end = today;
    end.hour = end.minute = end.second = 0;
    end = end.AddSeconds(24 * 3600);  // the start of tomorrow
    // Day by day through local midnights, so a daylight-saving change cannot skip a day.
    std::vector<DateTime> starts;
    // Stepping back 12 hours from a midnight lands inside the previous day, and zeroing the time
    // gives that day's midnight. Example: with days 3 the starts are D, D-1, D-2, then reversed to
    // oldest first.
    DateTime day = today;
    day.hour = day.minute = day.second = 0;
    for (int i = 0; i < days; ++i) {
        starts.push_back(day);
        day = day.AddSeconds(-12 * 3600);
        day.hour = day.minute = day.second = 0;
    }
    std::reverse(starts.begin(), starts.end());
    // Each day's DateString keys its slot; result rows whose first ten characters match no slot
    // are skipped.
    std::map<std::string, std::size_t> index;
    for (const DateTime& d : starts) {
        index[d.DateString()] = out.size();
        out.push_back({d.DateString(), 0, 0});
    }
    CADORecordset rs(db);
    // The span runs from the first day's midnight to tomorrow's. It excludes 已取消 batches but not
    // scheduled ones, so a scheduled batch counts on the day of its 发送时间.
    if (!rs.Open("SELECT substr(发送时间, 1, 10) AS 日期, SUM(发送成功统计) AS 发送, SUM(发送失败统计) AS 失败 FROM 发送记录表 "
                 "WHERE 发送时间 >= ? AND 发送时间 < ? AND 发送状态 <> '已取消' GROUP BY substr(发送时间, 1, 10)",
                 {SqlDate{starts.front()}, SqlDate{end}})) {
        // A query failure leaves `out` empty rather than a list of zeros.
        out.clear();
        return false;
    }
    for (; !rs.IsEOF(); rs.MoveNext()) {
        auto it = index.find(rs.GetFieldText("日期"));
        if (it == index.end()) continue;
        out[it->second].sent = FieldLong(rs, "发送");
        out[it->second].failed = FieldLong(rs, "失败");
    }
    return true;
}

}  // namespace dovl
