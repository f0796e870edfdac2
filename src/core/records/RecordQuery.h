#pragma once
// The record query page ("记录查询"): sent, received, scheduled or failed-number records by
// name, number, status and a span of whole days.
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "store/SqlParam.h"
#include "workbook/Exports.h"

namespace dovl {

class AppContext;
class UiPort;

enum class RecordType { Sent, Received, Scheduled, Failed };

// The type combo's words, and the type of a word (false for an unknown word).
const char* RecordTypeName(RecordType type);
bool RecordTypeFromName(const std::string& name, RecordType& type);
// The types the combo offers: 异常记录 only when the account's white-list setting is positive.
std::vector<RecordType> RecordTypesFor(const AppContext& ctx);
// The status choices of a type (none for 接收记录); the first is "全部状态".
std::vector<std::string> RecordStatusChoices(RecordType type);
// The list's column captions of a type.
std::vector<std::string> RecordColumns(RecordType type);

inline constexpr const char* kAllStatuses = "全部状态";

struct RecordQueryInput {
    RecordType type = RecordType::Sent;
    std::string status = kAllStatuses;
    std::string name;
    std::string number;
    DateTime start;  // only the date counts: from the start of this day
    DateTime end;    // only the date counts: to the end of this day
};

// One result row; `cells` follow RecordColumns(type).
struct RecordRow {
    int id = 0;
    std::vector<std::string> cells;
};

// The start of the day of `t` (00:00:00).
DateTime DayStart(const DateTime& t);

// Ends a record export: shows `doneText` on success, nothing when it was cancelled, else
// "导出记录失败：" and the reason. Returns `ok`.
bool FinishRecordExport(UiPort& ui, bool ok, const std::string& error, const std::string& doneText);

class RecordQuery {
public:
    RecordQuery(AppContext& ctx, UiPort& ui) : m_ctx(ctx), m_ui(ui) {}

    // "查询记录". Refuses an apostrophe in the name or number ("查询内容不能包含[']符号!") and an
    // end day before the start day, with a notice; the rows are left as they were then.
    bool Run(const RecordQueryInput& input);
    const std::vector<RecordRow>& Rows() const { return m_rows; }
    RecordType Type() const { return m_type; }

    // "导出记录": the result of the last query; 异常记录 through the failed-number export of its
    // query, the other types as the list shows them (sheet "查询记录").
    bool Export(const std::string& path, const ExportProgress& progress = {});

private:
    AppContext& m_ctx;
    UiPort& m_ui;
    RecordType m_type = RecordType::Sent;
    std::vector<RecordRow> m_rows;
    std::string m_sql;  // the last query, with its values
    std::vector<SqlParam> m_params;
};

}  // namespace dovl
