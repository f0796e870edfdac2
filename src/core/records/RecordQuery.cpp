/*
 * Builds and runs the record query page's SQL and keeps the last result for export. Run first
 * checks the input, then builds one SELECT with values for the chosen record type from AddLike and
 * AddSpan pieces. It reads each row into display cells in the order RecordColumns gives and only
 * then replaces the stored type, SQL, values and rows. Export reuses that stored state: 异常记录
 * results rerun the saved query through the failed-number export, and the other types are written
 * from the stored rows through RowsSource.
 */
#include "records/RecordQuery.h"

#include "UiPort.h"
#include "addressbook/AddressBookSql.h"
#include "app/AppContext.h"
#include "store/CADORecordset.h"
#include "store/Schema.h"

namespace dovl {
namespace {

constexpr const char* kCaptionNotice = "提示";
// Minute precision for every time cell, so seconds never reach the list or the list export.
constexpr const char* kRowTimeFormat = "%Y-%m-%d %H:%M";

struct TypeName {
    RecordType type;
    const char* name;
};
// One table serves both directions of the mapping, so a type added here is found by RecordTypeName
// and RecordTypeFromName alike.
constexpr TypeName kTypeNames[] = {{RecordType::Sent, "发送记录"},
                                   {RecordType::Received, "接收记录"},
                                   {RecordType::Scheduled, "定时记录"},
                                   {RecordType::Failed, "异常记录"}};

// " AND <column> LIKE ?" with the text as a contains pattern.
void AddLike(std::string& sql, std::vector<SqlParam>& params, const char* column, const std::string& text) {
    // An empty filter adds neither clause nor value, which keeps the ? placeholders and the params
    // vector in step.
    if (text.empty()) return;
    // The backslash is declared as the LIKE escape character for the pattern that ContainsPattern
    // builds.
    sql += std::string(" AND ") + column + " LIKE ? ESCAPE '\\'";
    params.emplace_back(ContainsPattern(text));
}

// " AND <column> >= ? AND <column> < ?": the whole days from `start` to `end`.
void AddSpan(std::string& sql, std::vector<SqlParam>& params, const char* column, const DateTime& start, const DateTime& end) {
    // The end bound is exclusive at the start of the day after `end`: a start of day D at 15:30
    // and an end of day E at 08:00 give D 00:00 <= t < E+1 00:00, so every time on day E is
    // included.
    sql += std::string(" AND ") + column + " >= ? AND " + column + " < ?";
    params.emplace_back(SqlDate{DayStart(start)});
    params.emplace_back(SqlDate{DayStart(end).AddSeconds(86400)});
}

}  // namespace

const char* RecordTypeName(RecordType type) {
    for (const TypeName& t : kTypeNames)
        if (t.type == type) return t.name;
    // Empty text for a type that kTypeNames does not list.
    return "";
}

// Leaves `type` unchanged when the word is unknown.
bool RecordTypeFromName(const std::string& name, RecordType& type) {
    for (const TypeName& t : kTypeNames)
        if (name == t.name) {
            type = t.type;
            return true;
        }
    return false;
}

std::vector<RecordType> RecordTypesFor(const AppContext& ctx) {
    std::vector<RecordType> out{RecordType::Sent, RecordType::Received, RecordType::Scheduled};
    // Zero or a negative RsGroupid leaves only the first three types.
    if (ctx.session.RsGroupid > 0) out.push_back(RecordType::Failed);
    return out;
}

std::vector<std::string> RecordStatusChoices(RecordType type) {
    switch (type) {
        case RecordType::Sent:
        case RecordType::Scheduled: return {kAllStatuses, "已发送", "发送失败"};
        case RecordType::Failed: return {kAllStatuses, "非白名单号码", "已生成过白名单文件"};
        case RecordType::Received: break;
    }
    // Received has no status column, so it gets no choices at all, not even 全部状态.
    return {};
}

std::vector<std::string> RecordColumns(RecordType type) {
    switch (type) {
        case RecordType::Received: return {"时间", "姓名", "手机号码", "短信内容"};
        case RecordType::Failed: return {"姓名", "手机号码", "数量", "接收时间", "状态"};
        default: return {"状态", "时间", "姓名", "手机号码", "短信内容"};
    }
}

DateTime DayStart(const DateTime& t) {
    DateTime d = t;
    d.hour = d.minute = d.second = 0;
    return d;
}

bool RecordQuery::Run(const RecordQueryInput& in) {
    // These checks run on the untrimmed input and before any member changes, so a refused query
    // keeps the previous rows, type and saved SQL.
    if (ContainsApostrophe(in.name) || ContainsApostrophe(in.number)) {
        m_ui.MessageBox("查询内容不能包含[']符号!", kCaptionNotice, MsgIcon::Information);
        return false;
    }
    // Days are compared, not times, so an end earlier in the day than the start on the same day
    // still passes.
    if (DayStart(in.end) < DayStart(in.start)) {
        m_ui.MessageBox("结束时间不能早于开始时间!", kCaptionNotice, MsgIcon::Information);
        return false;
    }
    const std::string name = TrimText(in.name), number = TrimText(in.number);
    // An empty status and 全部状态 both mean that no status clause is added.
    const bool anyStatus = in.status.empty() || in.status == kAllStatuses;
    std::string sql;
    std::vector<SqlParam> params;
    switch (in.type) {
        case RecordType::Sent:
        case RecordType::Scheduled:
            // Each detail with its batch: the shown text is the detail's own text (a prefix, or
            // nothing) followed by the batch text.
            sql = "SELECT A.ID, A.发送时间, A.接收号码, A.发送内容 AS 明细内容, B.姓名, A.发送状态, C.发送内容 AS 批内容 "
                  "FROM (发送记录明细表 A INNER JOIN 发送记录表 C ON A.发送组ID = C.ID) "
                  "LEFT OUTER JOIN 用户表 B ON A.接收号码 = B.手机号码 WHERE A.发送模式 = ?";
            // 发送模式 0 selects sent records and 2 selects scheduled ones. This is the first
            // placeholder's value, so every later value must be appended in clause order.
            params.emplace_back(in.type == RecordType::Sent ? 0 : 2);
            AddLike(sql, params, "B.姓名", name);
            AddLike(sql, params, "A.接收号码", number);
            if (!anyStatus) {
                sql += " AND A.发送状态 = ?";
                params.emplace_back(in.status);
            }
            AddSpan(sql, params, "A.发送时间", in.start, in.end);
            sql += " ORDER BY A.发送时间, A.ID";
            break;
        case RecordType::Received:
            sql = "SELECT A.ID, A.回复时间, A.回复号码, A.回复内容, B.姓名 FROM 回复记录表 A LEFT OUTER JOIN 用户表 B ON "
                  "A.回复号码 = B.手机号码 WHERE 1 = 1";
            AddLike(sql, params, "B.姓名", name);
            AddLike(sql, params, "A.回复号码", number);
            AddSpan(sql, params, "A.回复时间", in.start, in.end);
            sql += " ORDER BY A.回复时间, A.ID";
            break;
        case RecordType::Failed:
            // The failed-number table is ensured before it is read; if that fails, the query ends
            // with false and no notice from here.
            if (!EnsureFailedNumberTable(m_ctx.db)) return false;
            sql = "SELECT a.ID, b.姓名, a.手机号码, a.数量, a.接收时间, a.状态 FROM 失败号码表 a LEFT JOIN 用户表 b ON "
                  "a.手机号码 = b.手机号码 WHERE 1 = 1";
            AddLike(sql, params, "b.姓名", name);
            AddLike(sql, params, "a.手机号码", number);
            if (!anyStatus) {
                sql += " AND a.状态 = ?";
                params.emplace_back(in.status);
            }
            AddSpan(sql, params, "a.接收时间", in.start, in.end);
            // Newest first by ID, unlike the other types, which list oldest first by time with ID
            // breaking ties.
            sql += " ORDER BY a.ID DESC";
            break;
    }
    CADORecordset rs(m_ctx.db);
    if (!rs.Open(sql, params)) {
        m_ui.MessageBox("本地数据库操作失败!" + rs.GetErrorDescription(), kCaptionNotice, MsgIcon::Information);
        return false;
    }
    // Stored only after the recordset opened, so Export always works from the last query that
    // succeeded; the old rows are dropped here and not earlier.
    m_type = in.type;
    m_sql = sql;
    m_params = params;
    m_rows.clear();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        RecordRow row;
        rs.GetFieldValue("ID", row.id);
        std::string time;
        switch (in.type) {
            case RecordType::Sent:
            case RecordType::Scheduled:
                rs.GetFieldValue("发送时间", time, kRowTimeFormat);
                row.cells = {rs.GetFieldText("发送状态"), time, rs.GetFieldText("姓名"), rs.GetFieldText("接收号码"),
                             rs.GetFieldText("明细内容") + rs.GetFieldText("批内容")};
                break;
            case RecordType::Received:
                rs.GetFieldValue("回复时间", time, kRowTimeFormat);
                row.cells = {time, rs.GetFieldText("姓名"), rs.GetFieldText("回复号码"), rs.GetFieldText("回复内容")};
                break;
            case RecordType::Failed:
                rs.GetFieldValue("接收时间", time, kRowTimeFormat);
                row.cells = {rs.GetFieldText("姓名"), rs.GetFieldText("手机号码"), rs.GetFieldText("数量"), time,
                             rs.GetFieldText("状态")};
                break;
        }
        m_rows.push_back(std::move(row));
    }
    return true;
}

namespace {

// The shown result as the list export reads it.
class RowsSource : public ExportListSource {
public:
    // Column titles are copied, but the rows are held by reference, so this source must not
    // outlive the vector it was given; Export builds it as a temporary for the one ExportList
    // call.
    RowsSource(RecordType type, const std::vector<RecordRow>& rows) : m_columns(RecordColumns(type)), m_rows(rows) {}
    int ColumnCount() const override { return static_cast<int>(m_columns.size()); }
    std::string ColumnTitle(int column) const override { return m_columns[static_cast<size_t>(column)]; }
    int RowCount() const override { return static_cast<int>(m_rows.size()); }
    std::string CellText(int row, int column) const override {
        const auto& cells = m_rows[static_cast<size_t>(row)].cells;
        // A row with fewer cells than there are columns gives empty text instead of reading past
        // its end.
        return static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)] : std::string();
    }

private:
    std::vector<std::string> m_columns;
    const std::vector<RecordRow>& m_rows;
};

}  // namespace

bool FinishRecordExport(UiPort& ui, bool ok, const std::string& error, const std::string& doneText) {
    if (ok) ui.MessageBox(doneText, kCaptionNotice, MsgIcon::Information);
    else if (error != kExportCancelled) ui.MessageBox("导出记录失败：" + error, kCaptionNotice, MsgIcon::Information);
    return ok;
}

bool RecordQuery::Export(const std::string& path, const ExportProgress& progress) {
    if (m_rows.empty()) {
        m_ui.MessageBox("没有可导出的查询记录!", kCaptionNotice, MsgIcon::Information);
        return false;
    }
    std::string error;
    // 异常记录 reruns the saved SQL and values against the database, so it exports what the table
    // holds at export time; the other types export the rows exactly as they were read.
    const bool ok = m_type == RecordType::Failed
                        ? ExportFailedNumbers(m_ctx.db, m_sql, m_params, path, "异常记录", error, progress)
                        : ExportList(RowsSource(m_type, m_rows), path, "查询记录", error, progress);
    return FinishRecordExport(m_ui, ok, error, "导出查询短信记录到[" + path + "]完成！");
}

}  // namespace dovl
