/*
 * Maps sheet columns to contact columns, renders preview texts and imports them. Columns lists the
 * usable contact columns, and Headers with MappingByHeader pairs them with sheet columns. Preview
 * turns each data row into texts through PreviewText. Run builds one INSERT and one UPDATE from
 * the mapped columns and applies each preview row, last row first, inside a single transaction.
 * RunFile chains these steps for a workbook file, and ReportResult shows the counts.
 */
#include "addressbook/ContactImport.h"

#include <algorithm>

#include "UiPort.h"
#include "addressbook/AddressBookSql.h"
#include "app/AppContext.h"
#include "send/MessageRules.h"
#include "store/CADORecordset.h"
#include "store/SqlParam.h"

namespace dovl {
namespace {

constexpr const char* kNumberColumn = "手机号码";
constexpr const char* kBirthdayColumn = "生日";
// The system fields an existing contact takes over from the sheet when replacing.
const char* const kReplacedFields[] = {"姓名", "称呼", "性别", "生日", "状态", "备注"};
constexpr int kProgressStep = 100;

// The text "NULL" binds an SQL NULL in any column, even when a cell literally holds that word. 生日
// is bound as date text, and everything else as plain text.
SqlParam ValueParam(const std::string& column, const std::string& value) {
    if (value == kImportNull) return SqlParam();
    if (column == kBirthdayColumn) return SqlParam::DateText(value);
    return SqlParam(value);
}

}  // namespace

// Example: 3 imported and 2 refused give "导入成功名片数[3],错误或重复号码数[2]".
std::string ImportResultText(const ContactImportResult& result) {
    return "导入成功名片数[" + std::to_string(result.imported) + "],错误或重复号码数[" +
           std::to_string(result.refused.size()) + "]";
}

bool ContactImport::Refuse(const std::string& text) {
    m_ui.MessageBox(text, kNoticeCaption, MsgIcon::Information);
    return false;
}

bool ContactImport::Columns(std::vector<ImportColumn>& columns) {
    columns.clear();
    std::vector<std::string> existing;
    CADORecordset rs(m_ctx.db);
    if (!UserTableColumns(m_ctx.db, existing) ||
        !rs.Open("SELECT vwName, fldType FROM 名片列自定义 WHERE tblName = '用户表' ORDER BY fldType, ID"))
        return false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        int type = 2;
        // fldType 2 marks a custom column; any other value counts as system.
        rs.GetFieldValue("fldType", type);
        const std::string name = rs.GetFieldText("vwName");
        // A definition whose column is missing takes no value.
        if (HasColumn(existing, name)) columns.push_back({name, type != 2});
    }
    // stable_sort keeps the fldType, ID order within each group while moving system columns (true)
    // ahead of custom ones.
    std::stable_sort(columns.begin(), columns.end(), [](const ImportColumn& a, const ImportColumn& b) { return a.system > b.system; });
    return true;
}

std::vector<std::string> ContactImport::Headers(const SheetTable& table) {
    std::vector<std::string> headers;
    if (!table.rows.empty())
        for (const SheetCell& c : table.rows.front()) headers.push_back(TrimText(c.text));
    return headers;
}

std::vector<int> ContactImport::MappingByHeader(const std::vector<ImportColumn>& columns,
                                                const std::vector<std::string>& headers) {
    std::vector<int> mapping(columns.size(), -1);
    // For each contact column the first matching header wins, because mapping[i] >= 0 ends the
    // search. Empty headers never match.
    for (std::size_t i = 0; i < columns.size(); ++i)
        for (std::size_t h = 0; h < headers.size() && mapping[i] < 0; ++h)
            if (!headers[h].empty() && headers[h] == columns[i].name) mapping[i] = static_cast<int>(h);
    return mapping;
}

std::string ContactImport::PreviewText(const std::string& column, const std::string& header, const SheetCell& cell) {
    // Date columns accept only date-kind cells, so a text cell holding "2020-01-01" previews as
    // NULL. A header containing "日期" makes this apply to any contact column.
    if (column == kBirthdayColumn || header.find("日期") != std::string::npos)
        return cell.kind == SheetCell::Kind::Date ? cell.text : kImportNull;
    std::string text = TrimText(cell.text);
    if (column == kNumberColumn) text = WholeNumberText(text);
    return text;
}

std::vector<std::vector<std::string>> ContactImport::Preview(const SheetTable& table, const std::vector<ImportColumn>& columns,
                                                             const std::vector<int>& mapping) {
    const std::vector<std::string> headers = Headers(table);
    static const SheetCell empty;
    std::vector<std::vector<std::string>> rows;
    // Row 0 is the header. The guard keeps size()-1 from wrapping around when the table is empty.
    rows.reserve(table.rows.empty() ? 0 : table.rows.size() - 1);
    for (std::size_t r = 1; r < table.rows.size(); ++r) {
        const SheetRow& row = table.rows[r];
        std::vector<std::string> out(columns.size());
        for (std::size_t i = 0; i < columns.size() && i < mapping.size(); ++i) {
            const int c = mapping[i];
            if (c < 0) continue;
            // A cell past the end of a short row reads as an empty cell: "" for most columns, NULL
            // for date columns.
            const SheetCell& cell = static_cast<std::size_t>(c) < row.size() ? row[c] : empty;
            out[i] = PreviewText(columns[i].name, static_cast<std::size_t>(c) < headers.size() ? headers[c] : "", cell);
        }
        rows.push_back(std::move(out));
    }
    return rows;
}

bool ContactImport::Run(int folder, const SheetTable& table, const std::vector<ImportColumn>& columns,
                        const std::vector<int>& mapping, bool replace, ContactImportResult& result,
                        const std::function<bool(int, int)>& progress) {
    result = {};
    {
        CADORecordset rs(m_ctx.db);
        // The folder must exist before anything is written. The scope closes this recordset before
        // the transaction begins.
        if (folder <= 0 || !rs.Open("SELECT 目录编号 FROM 目录表 WHERE 目录编号 = ?", {folder}) || rs.IsEOF())
            return Refuse("请选择需要导入名片的目录!");
    }
    const std::size_t width = Headers(table).size();
    // The mapped contact columns (system first, as listed), with their quoted names.
    std::vector<std::size_t> mapped;
    std::vector<std::string> quoted;
    int numberAt = -1;
    for (std::size_t i = 0; i < columns.size() && i < mapping.size(); ++i) {
        // Mappings at or past the header width are dropped here, although Preview would still read
        // them. Example: with 3 header cells, a mapping of 5 is ignored.
        if (mapping[i] < 0 || static_cast<std::size_t>(mapping[i]) >= width) continue;
        std::string q;
        if (!QuoteColumnName(columns[i].name, q)) continue;
        // numberAt is a position in `mapped`, not in `columns`.
        if (columns[i].name == kNumberColumn) numberAt = static_cast<int>(mapped.size());
        mapped.push_back(i);
        quoted.push_back(q);
    }
    if (numberAt < 0) return Refuse("手机号码字段不能为空!");

    std::string insert = "INSERT INTO 用户表 (", marks;
    for (const std::string& q : quoted) insert += q + ", ", marks += "?, ";
    // Example: with 手机号码 and 姓名 mapped, the statement becomes "INSERT INTO 用户表 (q1, q2, 组别) VALUES
    // (?, ?, ?)", with the folder bound last.
    insert += "组别) VALUES (" + marks + "?)";
    std::string update;
    std::vector<std::size_t> updated;  // positions in `mapped` of the replaced fields
    // The SET list follows kReplacedFields order, not mapping order. `updated` records those
    // positions, so the parameters bind in the same order. 手机号码 and custom columns are never
    // updated.
    for (const char* field : kReplacedFields)
        for (std::size_t m = 0; m < mapped.size(); ++m)
            if (columns[mapped[m]].name == field) {
                update += (update.empty() ? "" : ", ") + quoted[m] + " = ?";
                updated.push_back(m);
            }
    if (!update.empty()) update = "UPDATE 用户表 SET " + update + " WHERE 手机号码 = ?";

    const std::vector<std::vector<std::string>> preview = Preview(table, columns, mapping);
    const int total = static_cast<int>(preview.size());
    m_ui.SetStatusText("正在从表格导入名片数据.....");
    m_ui.ProgressStart(total);
    auto finish = [&](const std::string& status) {
        m_ui.ProgressHide();
        m_ui.SetStatusText(status);
    };
    // A cancel rolls the whole import back (the transaction ends uncommitted).
    auto cancel = [&] {
        finish("导入已取消");
        result = {};
        result.cancelled = true;
        m_ui.MessageBox("导入已取消，未导入任何名片!", kNoticeCaption, MsgIcon::Information);
        return false;
    };

    DbTransaction tx(m_ctx.db);
    if (!tx.Active()) {
        finish("");
        return Refuse(kDbFailedText);
    }
    int done = 0;
    std::vector<SqlParam> params;
    // The last sheet row is handled first. When a number repeats in the sheet, the lowest such row
    // is inserted and the earlier rows land in `refused`, or replace it when `replace` is set.
    for (auto it = preview.rbegin(); it != preview.rend(); ++it, ++done) {
        // The callback runs every 100 rows, starting at 0. For 250 rows it sees 0, 100 and 200,
        // and later (250, 250).
        if (done % kProgressStep == 0) {
            m_ui.ProgressSet(done);
            if (progress && !progress(done, total)) return cancel();
        }
        const std::vector<std::string>& row = *it;
        // Preview rows are indexed by contact column, hence row[i]. A NULL in 手机号码 keeps the row
        // from counting as blank.
        const bool blank = std::all_of(mapped.begin(), mapped.end(), [&](std::size_t i) {
            return row[i].empty() || (row[i] == kImportNull && columns[i].name != kNumberColumn);
        });
        if (blank) continue;  // an empty row of the sheet
        const std::string& number = row[mapped[numberAt]];
        if (!IsValidPhoneNumber(number)) {
            result.refused.push_back(number);
            continue;
        }
        bool exists = false;
        {
            CADORecordset rs(m_ctx.db);
            // The lookup runs on the same connection as the uncommitted inserts, so rows added
            // earlier in this run are found.
            if (!rs.Open("SELECT 记录编号 FROM 用户表 WHERE 手机号码 = ?", {number})) {
                finish("");
                // Each failure returns without committing.
                return Refuse(kDbFailedText);
            }
            exists = !rs.IsEOF();
        }
        params.clear();
        if (!exists) {
            for (std::size_t i : mapped) params.push_back(ValueParam(columns[i].name, row[i]));
            params.emplace_back(folder);
            if (!m_ctx.db.Execute(insert, params)) {
                finish("");
                return Refuse(kDbFailedText);
            }
            ++result.imported;
            continue;
        }
        // An existing number is listed as refused even when its row is then replaced.
        result.refused.push_back(number);
        if (!replace || update.empty()) continue;
        for (std::size_t m : updated) params.push_back(ValueParam(columns[mapped[m]].name, row[mapped[m]]));
        params.emplace_back(number);
        if (!m_ctx.db.Execute(update, params)) {
            finish("");
            return Refuse(kDbFailedText);
        }
    }
    // The final (total, total) call can still cancel after every row was written.
    if (progress && !progress(total, total)) return cancel();
    if (!tx.Commit()) {
        finish("");
        // A failed commit clears the counts, since nothing stays imported.
        result = {};
        return Refuse(kDbFailedText);
    }
    m_ui.ProgressSet(total);
    finish("导入数据完成");
    // Views refresh only after a successful commit.
    m_ui.UpdateViews(kHintAddressBook);
    return true;
}

bool ContactImport::RunFile(int folder, const std::string& path, int sheetIndex, bool replace,
                            ContactImportResult& result, const std::function<bool(int, int)>& progress) {
    result = {};
    std::vector<ImportColumn> columns;
    if (!Columns(columns)) return Refuse(kDbFailedText);
    SheetTable table;
    std::string error;
    if (!ReadWorkbookSheet(path, sheetIndex, table, error)) return Refuse(error);
    // Here the mapping comes only from header captions; no mapping is chosen by hand.
    return Run(folder, table, columns, MappingByHeader(columns, Headers(table)), replace, result, progress);
}

bool ContactImport::ReportResult(const ContactImportResult& result, bool canExport) {
    const std::string text = ImportResultText(result);
    // With nothing refused, or with exporting not allowed, only the counts are shown and the
    // result is false.
    if (result.refused.empty() || !canExport) {
        m_ui.MessageBox(text, kNoticeCaption, MsgIcon::Information);
        return false;
    }
    return m_ui.Question(text, kNoticeCaption, MsgIcon::Information) &&
           m_ui.Question("是否需要导出错误或重复的号码？", kQuestionCaption, MsgIcon::Question);
}

}  // namespace dovl
