/*
 * Lists the replies stored in 回复记录表 together with the name of the contact who has the number, and
 * carries out the reply page's commands. Refresh rebuilds m_rows. Delete, Clear and FetchNow
 * re-read it afterwards with an empty filter, so a filter applied earlier is dropped. Answer calls
 * SendersOf to collect distinct sender numbers and then sends one signed message to each.
 * CopyText, SendersOf and Export read the database directly rather than the rows on show.
 */
#include "records/ReplyRecords.h"

#include <algorithm>

#include "UiPort.h"
#include "addressbook/AddressBookSql.h"
#include "app/AppContext.h"
#include "productivity/SendSingleMessage.h"
#include "records/RecordQuery.h"
#include "send/MessageRules.h"
#include "store/CADORecordset.h"

namespace dovl {
namespace {

constexpr const char* kCaptionNotice = "提示";
constexpr const char* kCaptionQuestion = "询问";

}  // namespace

ReplyRecords::ReplyRecords(AppContext& ctx, ServiceClient& client, UiPort& ui) : m_ctx(ctx), m_client(client), m_ui(ui) {}

bool ReplyRecords::Refresh(const ReplyFilter& filter) {
    // Cleared first, so a query that fails to open leaves an empty list rather than the previous
    // one.
    m_rows.clear();
    std::string sql =
        "SELECT A.ID, A.回复内容, A.回复时间, A.回复号码, B.姓名 FROM 回复记录表 A LEFT OUTER JOIN 用户表 B ON A.回复号码 = "
        "B.手机号码 WHERE 1 = 1";
    std::vector<SqlParam> params;
    if (filter.from) {
        sql += " AND A.回复时间 >= ?";
        params.emplace_back(SqlDate{DayStart(*filter.from)});
    }
    if (filter.to) {
        sql += " AND A.回复时间 < ?";
        // The upper bound is exclusive at the start of the day after `to`, so every reply received
        // on that day is listed.
        params.emplace_back(SqlDate{DayStart(*filter.to).AddSeconds(86400)});
    }
    if (!filter.number.empty()) {
        sql += " AND A.回复号码 LIKE ? ESCAPE '\\'";
        params.emplace_back(ContainsPattern(filter.number));
    }
    // ID breaks ties between replies with the same time, which keeps the order stable between
    // refreshes.
    sql += " ORDER BY A.回复时间, A.ID";
    CADORecordset rs(m_ctx.db);
    if (!rs.Open(sql, params)) return false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        ReplyRow r;
        rs.GetFieldValue("ID", r.id);
        rs.GetFieldValue("回复时间", r.time, "%Y-%m-%d %H:%M");
        r.name = rs.GetFieldText("姓名");
        r.number = rs.GetFieldText("回复号码");
        r.text = rs.GetFieldText("回复内容");
        m_rows.push_back(std::move(r));
    }
    return true;
}

bool ReplyRecords::Delete(const std::vector<int>& ids) {
    if (ids.empty()) {
        m_ui.MessageBox("请选择要删除的回复记录!", kCaptionNotice, MsgIcon::Information);
        return false;
    }
    if (!m_ui.DestructiveQuestion("您确认要删除选中的所有回复记录？", kCaptionQuestion)) return false;
    DbTransaction tx(m_ctx.db);
    bool ok = tx.Active();
    // Each delete runs only while every earlier step succeeded; the first failure skips the
    // remaining deletes and the commit.
    for (int id : ids) ok = ok && m_ctx.db.Execute("DELETE FROM 回复记录表 WHERE ID = ?", {id});
    ok = ok && tx.Commit();
    if (!ok) m_ui.MessageBox("本地数据库操作失败!" + m_ctx.db.GetErrorDescription(), kCaptionNotice, MsgIcon::Information);
    // Re-reads with an empty filter whether or not the delete succeeded.
    Refresh();
    return ok;
}

bool ReplyRecords::Clear() {
    if (!m_ui.DestructiveQuestion("您确认要否清空所有回复记录？", kCaptionQuestion)) return false;
    const bool ok = m_ctx.db.Execute("DELETE FROM 回复记录表");
    if (!ok) m_ui.MessageBox("本地数据库操作失败!" + m_ctx.db.GetErrorDescription(), kCaptionNotice, MsgIcon::Information);
    Refresh();
    return ok;
}

bool ReplyRecords::CopyText(const std::vector<int>& ids, std::string& text) {
    if (ids.empty()) {
        m_ui.MessageBox("请选择要复制回复内容的记录!", kCaptionNotice, MsgIcon::Information);
        return false;
    }
    CADORecordset rs(m_ctx.db);
    // Only the first selected ID is used; false without a notice when that reply is no longer in
    // the table.
    if (!rs.Open("SELECT 回复内容 FROM 回复记录表 WHERE ID = ?", {ids.front()}) || rs.IsEOF()) return false;
    text = rs.GetFieldText("回复内容");
    return true;
}

bool ReplyRecords::SendersOf(const std::vector<int>& ids, std::vector<std::string>& numbers) {
    numbers.clear();
    if (ids.empty()) {
        m_ui.MessageBox("请选择要回复的记录!", kCaptionNotice, MsgIcon::Information);
        return false;
    }
    for (int id : ids) {
        CADORecordset rs(m_ctx.db);
        // A query that fails to open ends the gathering with false, and the numbers found so far
        // are left in `numbers`.
        if (!rs.Open("SELECT 回复号码 FROM 回复记录表 WHERE ID = ?", {id})) return false;
        if (!rs.IsEOF()) {
            // Blank numbers are dropped, and IDs that no longer exist are skipped.
            std::string n = TrimText(rs.GetFieldText("回复号码"));
            if (!n.empty()) numbers.push_back(std::move(n));
        }
    }
    // Sorting and then std::unique removes duplicates, so several replies from one sender get a
    // single answer.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return !numbers.empty();
}

int ReplyRecords::Answer(const std::vector<int>& ids, const std::string& text) {
    std::vector<std::string> numbers;
    if (!SendersOf(ids, numbers)) return 0;
    // Checked after the senders, so the notice for an empty selection comes before this one.
    if (TrimText(text).empty()) {
        m_ui.MessageBox("短信内容不能为空!", kCaptionNotice, MsgIcon::Information);
        return 0;
    }
    if (!m_ctx.session.Online) {
        m_ui.MessageBox("请先登录！", kCaptionNotice, MsgIcon::Information);
        return 0;
    }
    // The signature is added once, and every recipient gets the same text.
    const std::string signedText = ComposeWithSignature(TrimText(text), m_ctx.RuleValues());
    int sent = 0;
    for (const std::string& n : numbers)
        if (!SendSingleMessage(m_ctx, m_client, m_ui, n, signedText).empty()) ++sent;
    return sent;
}

ReplyFetchResult ReplyRecords::FetchNow() {
    ReplyFetcher fetcher(m_ctx, m_client, m_ui);
    ReplyFetchResult r = fetcher.FetchReplies();
    Refresh();
    return r;
}

bool ReplyRecords::Export(const std::string& path, const ExportProgress& progress) {
    if (m_rows.empty()) {
        m_ui.MessageBox("没有可导出的回复记录!", kCaptionNotice, MsgIcon::Information);
        return false;
    }
    std::string error;
    // Exports the whole table oldest first, whatever filter the list shows; m_rows only decides
    // whether there is anything to export.
    const bool ok = ExportQuery(m_ctx.db, "B.姓名,A.回复内容,A.回复时间,A.回复号码",
                                "回复记录表 A LEFT OUTER JOIN 用户表 B ON A.回复号码 = B.手机号码 ORDER BY A.回复时间", {},
                                path, "回复记录", error, progress);
    return FinishRecordExport(m_ui, ok, error, "导出回复记录到[" + path + "]完成！");
}

}  // namespace dovl
