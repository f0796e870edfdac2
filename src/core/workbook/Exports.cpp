/*
 * Writes query results or list rows to a one-sheet workbook through CSpreadSheet. The public
 * routines only build a statement or a row order and hand it on. ExportSelect reads database rows
 * straight from a prepared statement, and ExportListRows reads the cells of an ExportListSource.
 * Both ask the progress callback before the file is created and again every kProgressStep rows.
 * Both end with Commit on success, or with Discard on a failure or cancel, so a file is put in
 * place only when every row was written.
 */
#include "workbook/Exports.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>

#include "store/CADODatabase.h"
#include "store/CADORecordset.h"
#include "workbook/CSpreadSheet.h"

namespace dovl {
namespace {

// How often (in rows) the progress callback is asked.
constexpr std::int64_t kProgressStep = 256;

// With no callback nothing is ever cancelled.
bool Cancelled(const ExportProgress& progress, std::int64_t done, std::int64_t total) {
    return progress && !progress(done, total);
}

// The writer's own description wins over the sheet's fixed error text.
std::string SheetError(const CSpreadSheet& sheet) {
    const std::string& detail = sheet.GetErrorDetail();
    return detail.empty() ? sheet.GetLastError() : detail;
}

// Text of a result value: numbers as the recordset shows them, NULL as an empty cell.
std::string ValueText(sqlite3_stmt* stmt, int c) {
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(stmt, c));
    case SQLITE_FLOAT: {
        // A float uses 15 significant digits; a trailing '.' left by that text is dropped, so
        // "12." becomes "12".
        std::string t = FloatToFieldText(sqlite3_column_double(stmt, c), 15);
        if (!t.empty() && t.back() == '.') t.pop_back();
        return t;
    }
    default: {
        const unsigned char* t = sqlite3_column_text(stmt, c);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)))
                 : std::string();
    }
    }
}

// Runs `select` and writes its rows under `header` (the result's column names when empty).
bool ExportSelect(CADODatabase& db, const std::string& select, const std::vector<SqlParam>& params,
                  std::vector<std::string> header, const std::string& path, const std::string& sheetName,
                  std::string& error, const ExportProgress& progress) {
    // The total comes from a second query that wraps the select, run only when someone watches
    // progress; without a callback it stays 0.
    std::int64_t total = 0;
    if (progress) {
        CADORecordset count(db);
        if (!count.Open("SELECT COUNT(*) FROM (" + select + ")", params)) {
            error = "本地数据库查询失败: " + count.GetErrorDescription();
            return false;
        }
        long n = 0;
        count.GetFieldValue(0, n);
        total = n;
    }
    // Asked before the sheet exists, so a cancel here creates no temporary file at all.
    if (Cancelled(progress, 0, total)) {
        error = kExportCancelled;
        return false;
    }
    CSpreadSheet sheet(path, sheetName);
    if (!sheet.IsOpen()) {
        error = SheetError(sheet);
        return false;
    }
    int code = 0;
    std::string description;
    sqlite3_stmt* stmt = db.PrepareBound(select, params, code, description);
    if (!stmt) {
        sheet.Discard();
        error = "本地数据库查询失败: " + description;
        return false;
    }
    const int columns = sqlite3_column_count(stmt);
    // An empty header takes the result's column names, such as the aliases in ExportQuery's
    // fields.
    if (header.empty())
        for (int c = 0; c < columns; ++c) {
            const char* name = sqlite3_column_name(stmt, c);
            header.emplace_back(name ? name : "");
        }
    bool ok = sheet.AddHeaders(header);
    std::int64_t done = 0;
    // Rows are as wide as the narrower of result and header. Extra result columns are dropped, and
    // a header longer than the result leaves its last columns without values.
    std::vector<std::string> row(static_cast<std::size_t>(std::min<int>(columns, static_cast<int>(header.size()))));
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (std::size_t c = 0; c < row.size(); ++c) row[c] = ValueText(stmt, static_cast<int>(c));
        ok = sheet.AddRow(row);
        // The callback is asked at 256, 512, … rows written. A cancel releases the statement and
        // discards the sheet before returning.
        if (ok && ++done % kProgressStep == 0 && Cancelled(progress, done, total)) {
            db.ReleaseStatement(stmt);
            sheet.Discard();
            error = kExportCancelled;
            return false;
        }
    }
    // With ok still true, rc other than SQLITE_DONE means a step error. A sheet error leaves ok
    // false and is reported below with the sheet's text.
    if (ok && rc != SQLITE_DONE) {
        description = sqlite3_errmsg(db.GetActiveConnection());
        db.ReleaseStatement(stmt);
        sheet.Discard();
        error = "本地数据库查询失败: " + description;
        return false;
    }
    // The statement is released before Commit on both outcomes.
    db.ReleaseStatement(stmt);
    if (!ok || !sheet.Commit()) {
        error = SheetError(sheet);
        sheet.Discard();
        return false;
    }
    // A final call reports the full count; its answer no longer changes the result.
    if (progress) progress(done, total);
    return true;
}

// Writes `rows` (indexes into `list`, in the order given) under the list's column titles.
bool ExportListRows(const ExportListSource& list, const std::vector<int>& rows, const std::string& path,
                    const std::string& sheetName, std::string& error, const ExportProgress& progress) {
    const std::int64_t total = static_cast<std::int64_t>(rows.size());
    if (Cancelled(progress, 0, total)) {
        error = kExportCancelled;
        return false;
    }
    CSpreadSheet sheet(path, sheetName);
    if (!sheet.IsOpen()) {
        error = SheetError(sheet);
        return false;
    }
    std::vector<std::string> header;
    for (int c = 0; c < list.ColumnCount(); ++c) header.push_back(list.ColumnTitle(c));
    // The header is the list's column titles, and each row takes exactly that many cells.
    bool ok = sheet.AddHeaders(header);
    std::vector<std::string> values(header.size());
    std::int64_t done = 0;
    for (int r : rows) {
        if (!ok) break;
        for (int c = 0; c < static_cast<int>(values.size()); ++c) values[static_cast<std::size_t>(c)] = list.CellText(r, c);
        ok = sheet.AddRow(values);
        if (ok && ++done % kProgressStep == 0 && Cancelled(progress, done, total)) {
            sheet.Discard();
            error = kExportCancelled;
            return false;
        }
    }
    if (!ok || !sheet.Commit()) {
        error = SheetError(sheet);
        sheet.Discard();
        return false;
    }
    if (progress) progress(done, total);
    return true;
}

}  // namespace

bool ExportQuery(CADODatabase& db, const std::string& fields, const std::string& fromClause,
                 const std::vector<SqlParam>& params, const std::string& path, const std::string& sheet,
                 std::string& error, const ExportProgress& progress) {
    // Fields and from clause are joined as plain text; only values go through params.
    return ExportSelect(db, "SELECT " + fields + " FROM " + fromClause, params, {}, path, sheet, error, progress);
}

bool ExportAllContacts(CADODatabase& db, const std::string& path, const std::string& sheet, std::string& error,
                       const ExportProgress& progress) {
    return ExportSelect(db,
                        "SELECT a.目录全名,b.手机号码,b.姓名,b.称呼,b.性别,format(b.生日, 'yyyy-mm-dd') AS 生日,b.状态,b.备注 "
                        "FROM 目录表 a INNER JOIN 用户表 b ON a.目录编号 = b.组别 ORDER BY a.目录编号, b.记录编号",
                        {}, {"目录全名", "手机号码", "姓名", "称呼", "性别", "生日", "状态", "备注"}, path, sheet, error,
                        progress);
}

bool ExportFailedNumbers(CADODatabase& db, const std::string& select, const std::vector<SqlParam>& params,
                         const std::string& path, const std::string& sheet, std::string& error,
                         const ExportProgress& progress) {
    return ExportSelect(db, select, params, {"ID", "姓名", "手机号码", "数量", "接收时间", "状态"}, path, sheet, error,
                        progress);
}

bool ExportList(const ExportListSource& list, const std::string& path, const std::string& sheet, std::string& error,
                const ExportProgress& progress) {
    std::vector<int> rows;
    // Rows are listed last to first: RowCount 3 gives 2, 1, 0.
    for (int r = list.RowCount() - 1; r >= 0; --r) rows.push_back(r);
    return ExportListRows(list, rows, path, sheet, error, progress);
}

bool ExportSelectedRows(const ExportListSource& list, const std::vector<int>& rows, const std::string& path,
                        const std::string& sheet, std::vector<int>& written, std::string& error,
                        const ExportProgress& progress) {
    // Cleared first, so it stays empty on any failure.
    written.clear();
    std::vector<int> order;
    // Out-of-range indexes are dropped, and the rest are sorted high to low and deduplicated: {1,
    // 5, 1, -2, 9} with 6 rows becomes {5, 1}.
    for (int r : rows)
        if (r >= 0 && r < list.RowCount()) order.push_back(r);
    std::sort(order.begin(), order.end(), std::greater<int>());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    if (!ExportListRows(list, order, path, sheet, error, progress)) return false;
    // Only a full success hands the order to the caller.
    written = std::move(order);
    return true;
}

bool ExportNumberList(const std::vector<std::string>& numbers, const std::string& path, const std::string& sheet,
                      std::string& error, const ExportProgress& progress) {
    // A one-column source over the caller's vector; it holds a reference that is valid only for
    // this call.
    class Numbers : public ExportListSource {
    public:
        explicit Numbers(const std::vector<std::string>& n) : m_n(n) {}
        int ColumnCount() const override { return 1; }
        std::string ColumnTitle(int) const override { return "手机号码"; }
        int RowCount() const override { return static_cast<int>(m_n.size()); }
        std::string CellText(int row, int) const override { return m_n[static_cast<std::size_t>(row)]; }

    private:
        const std::vector<std::string>& m_n;
    } source(numbers);
    // Numbers keep their given order, unlike ExportList.
    std::vector<int> rows(numbers.size());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
    return ExportListRows(source, rows, path, sheet, error, progress);
}

}  // namespace dovl
