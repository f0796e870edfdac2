/*
 * Fetches the number report from the service's WhitelistTX.asp request, stores each reported
 * number in 失败号码表 and serves that table to the list view. CheckAbnormalNumbers only sends the
 * request and passes the reply to ApplyWhitelistReply. ApplyWhitelistReply parses and stores the
 * reply and builds the two report lines. AbnormalCheckState carries the empty-pass counter and the
 * last send size that sets the check period. The list functions share one join with 用户表 for the
 * contact's name and one filter clause from Where.
 */
#include "records/FailedNumbers.h"

#include <cstdio>

#include "UiPort.h"
#include "app/AppContext.h"
#include "platform/IniFile.h"
#include "service/ServiceClient.h"
#include "service/ServiceConventions.h"
#include "service/SysLog.h"
#include "service/XmlReply.h"
#include "store/CADODatabase.h"
#include "store/CADORecordset.h"
#include "workbook/Exports.h"

namespace dovl {
namespace {

const char* Where(FailedFilter filter) {
    // The always-true clause in the unfiltered case lets callers append " AND ..." without
    // checking whether a WHERE exists.
    return filter == FailedFilter::NotWhiteListed ? " WHERE a.状态 = '非白名单号码'" : " WHERE 1 = 1";
}

constexpr const char* kFromJoin = " FROM 失败号码表 a LEFT JOIN 用户表 b ON a.手机号码 = b.手机号码";

std::string Trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    // Text made only of whitespace gives an empty string.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

int AbnormalCheckPeriod(const AbnormalCheckState& state) {
    // A last send of up to 5000 numbers, 5000 included, uses the short period; 5001 uses the long
    // one.
    return state.lastSendSize <= 5000 ? kAbnormalShortPeriodMs : kAbnormalLongPeriodMs;
}

AbnormalCheckResult ApplyWhitelistReply(AppContext& ctx, UiPort& ui, AbnormalCheckState& state, const std::string& reply,
                                        const DateTime& now) {
    AbnormalCheckResult r;
    r.ran = true;
    r.periodMs = AbnormalCheckPeriod(state);
    r.count = TextToInt(Trimmed(ReplyField(reply, "SMSBuyW")));
    // A count below 1 is an empty pass: nothing is stored, the views are not updated and the
    // report lines stay empty.
    if (r.count < 1) {
        ++state.emptyPasses;
        return r;
    }
    state.emptyPasses = 0;
    const std::string list = ReplyField(reply, "WhitelistT");
    DbTransaction tx(ctx.db);
    bool ok = tx.Active();
    std::size_t start = 0;
    // Each item must end with ';': "A*2;B*1;" stores two rows, while text after the last ';' is
    // not read.
    for (std::size_t end; ok && (end = list.find(';', start)) != std::string::npos; start = end + 1) {
        const std::string item = list.substr(start, end - start);
        const auto star = item.find('*');
        if (star == std::string::npos) continue;  // not "number*count"
        const std::string number = Trimmed(item.substr(0, star));
        if (number.empty()) continue;
        // The first failed insert ends the loop; the text after '*' is trimmed and converted to
        // the stored count.
        ok = ctx.db.Execute("INSERT INTO 失败号码表 (手机号码, 接收时间, 数量, 状态) VALUES (?, ?, ?, ?)",
                            {number, SqlDate{now}, TextToInt(Trimmed(item.substr(star + 1))), kFailedNotWhiteListed});
        if (ok) ++r.stored;
    }
    if (ok) ok = tx.Commit();
    if (!ok) {
        r.storeFailed = true;
        // The transaction was not committed, so nothing is kept, and stored goes back to 0 even
        // when some inserts succeeded.
        r.stored = 0;
        WriteSysLog(ctx.InstallDir(), "保存异常号码失败：" + ctx.db.GetErrorDescription());
    }
    // The views refresh even when storing failed, as long as a positive count was reported.
    ui.UpdateViews(kHintFailedNumbers);
    char buf[160];
    // The fields are written without leading zeros, for example 9:5:3 for three seconds after five
    // past nine.
    std::snprintf(buf, sizeof buf, "%d年%d月%d日%d:%d:%d", now.year, now.month, now.day, now.hour, now.minute, now.second);
    r.line1 = std::string("异常报告：系统于") + buf + "监测到";
    r.line2 = std::to_string(r.count) + "个号码发送异常！";
    return r;
}

AbnormalCheckResult CheckAbnormalNumbers(AppContext& ctx, ServiceClient& client, UiPort& ui, AbnormalCheckState& state,
                                         const Clock& clock) {
    const SessionInfo& s = ctx.session;
    // An offline session, a RsGroupid of 0 or less or an inactive state returns a default result
    // with ran left false, and no request is made.
    if (!s.Online || s.RsGroupid <= 0 || !state.Active()) return {};
    const std::string address = s.CurServer + "WhitelistTX.asp";
    std::string reply;
    client.Get(address,
               "UserID=" + EncodeParamValue(s.Account) + "&Account=" + EncodeParamValue(s.UserName) +
                   "&ActiveID=" + EncodeParamValue(s.ActiveID),
               reply);
    WriteSysLog(ctx.InstallDir(), address + " 登录返回数据：" + reply);
    return ApplyWhitelistReply(ctx, ui, state, reply, clock.Now());
}

bool LoadFailedCounters(CADODatabase& db, FailedFilter filter, FailedCounters& out) {
    out = {};
    CADORecordset rs(db);
    // Both totals come from one aggregate row over the same join and filter as the list.
    if (!rs.Open(std::string("SELECT count(*) AS PhoneCount, sum(a.数量) AS SMSCount") + kFromJoin + Where(filter), {}))
        return false;
    if (!rs.IsEOF()) {
        rs.GetFieldValue("PhoneCount", out.records);
        long sum = 0;  // NULL over no rows reads as 0
        if (rs.GetFieldValue("SMSCount", sum)) out.messages = sum;
    }
    return true;
}

std::string FailedCounterText(const FailedCounters& c) {
    return "记录：" + std::to_string(c.records) + " 条数：" + std::to_string(c.messages);
}

bool LoadFailedNumbers(CADODatabase& db, FailedFilter filter, std::optional<long> beforeId,
                       std::vector<FailedNumberRow>& rows) {
    rows.clear();
    std::string sql = std::string("SELECT a.ID, b.姓名, a.手机号码, a.数量, a.接收时间, a.状态") + kFromJoin + Where(filter);
    std::vector<SqlParam> params;
    // Pages go by ID in descending order: passing the smallest ID of the last page as beforeId
    // gives the next kFailedPageSize rows.
    if (beforeId) {
        sql += " AND a.ID < ?";
        params.emplace_back(*beforeId);
    }
    sql += " ORDER BY a.ID DESC LIMIT " + std::to_string(kFailedPageSize);
    CADORecordset rs(db);
    if (!rs.Open(sql, params)) return false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        FailedNumberRow r;
        rs.GetFieldValue(0, r.id);
        rs.GetFieldValue(1, r.name);
        rs.GetFieldValue(2, r.number);
        rs.GetFieldValue(3, r.count);
        rs.GetFieldValue(4, r.time, "%Y-%m-%d %H:%M");
        rs.GetFieldValue(5, r.status);
        rows.push_back(std::move(r));
    }
    return true;
}

bool DeleteFailedNumbers(AppContext& ctx, UiPort& ui, const std::vector<long>& ids, std::vector<long>& deleted) {
    deleted.clear();
    if (ids.empty()) {
        ui.MessageBox("请选择要删除的记录!", "提示", MsgIcon::Information);
        return false;
    }
    if (!ui.DestructiveQuestion("您确认要删除选中的所有记录？状态为：”非白名单号码“的记录不能被删除", "询问")) return false;
    DbTransaction tx(ctx.db);
    bool ok = tx.Active();
    // From the last selected row to the first; rows still waiting for an upload file stay.
    for (auto it = ids.rbegin(); ok && it != ids.rend(); ++it) {
        ok = ctx.db.Execute("DELETE FROM 失败号码表 WHERE ID = ? AND (状态 IS NULL OR 状态 <> ?)", {*it, kFailedNotWhiteListed});
        // Only IDs whose delete removed a row are reported, so selected rows with status
        // kFailedNotWhiteListed are left out of deleted.
        if (ok && ctx.db.GetRecordsAffected() > 0) deleted.push_back(*it);
    }
    if (ok) ok = tx.Commit();
    if (!ok) {
        deleted.clear();
        ui.MessageBox("删除记录失败：" + ctx.db.GetErrorDescription(), "提示", MsgIcon::Information);
    }
    return ok;
}

bool ClearFailedNumbers(AppContext& ctx, UiPort& ui) {
    if (!ui.DestructiveQuestion("您确认要否清空所有异常记录列表？", "询问")) return false;
    // Unlike the selective delete, this removes every row, including those with status
    // kFailedNotWhiteListed.
    if (ctx.db.Execute("DELETE FROM 失败号码表")) return true;
    ui.MessageBox("清除记录失败：" + ctx.db.GetErrorDescription(), "提示", MsgIcon::Information);
    return false;
}

bool ClearFailedNumbersFileMade(AppContext& ctx, UiPort& ui) {
    if (!ui.DestructiveQuestion("您确认是否要清空所有已生成过白名单文件的记录？", "询问")) return false;
    if (ctx.db.Execute("DELETE FROM 失败号码表 WHERE 状态 = ?", {kFailedFileMade})) return true;
    ui.MessageBox("清除记录失败：" + ctx.db.GetErrorDescription(), "提示", MsgIcon::Information);
    return false;
}

bool FailedNumbersToCopy(UiPort& ui, const std::vector<std::string>& numbers, std::string& text) {
    text.clear();
    if (numbers.empty()) {
        ui.MessageBox("请选择要复制手机号码的记录!", "提示", MsgIcon::Information);
        return false;
    }
    // Each number is followed by a newline, the last one included.
    for (const std::string& n : numbers) text += n + "\n";
    return true;
}

bool HasFailedNumbersToExport(AppContext& ctx, UiPort& ui, FailedFilter filter) {
    FailedCounters c;
    // A count that cannot be read is treated like an empty list.
    if (LoadFailedCounters(ctx.db, filter, c) && c.records > 0) return true;
    ui.MessageBox("没有可导出的查询记录!", "提示", MsgIcon::Information);
    return false;
}

bool ExportFailedNumberList(AppContext& ctx, UiPort& ui, FailedFilter filter, const std::string& path) {
    if (!HasFailedNumbersToExport(ctx, ui, filter)) return false;
    const std::string select = std::string("SELECT a.ID, b.姓名, a.手机号码, a.数量, a.接收时间, a.状态") + kFromJoin +
                               Where(filter) + " ORDER BY a.接收时间 DESC";
    std::string error;
    if (!ExportFailedNumbers(ctx.db, select, {}, path, "查询记录", error)) {
        // A cancelled export returns false without a message.
        if (error != kExportCancelled) ui.MessageBox("导出记录失败：" + error, "提示", MsgIcon::Information);
        return false;
    }
    ui.MessageBox("导出查询短信记录到[" + path + "]完成！", "提示", MsgIcon::Information);
    return true;
}

}  // namespace dovl
