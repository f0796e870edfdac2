#pragma once
// The export routines every list of the program uses to write what it shows to a workbook.
// Each writes one sheet (a header row, then the rows) to a temporary file beside `path` and puts
// it in place only when everything was written: an existing file is moved aside to
// "<path>.old"; a failed or cancelled export leaves no file and an existing one untouched.
// They return false with a reason in `error` (kExportCancelled when `progress` said stop); the
// caller shows its own completion message.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/SqlParam.h"

namespace dovl {

class CADODatabase;

// Called with the rows written so far and the rows to write; false cancels the export.
using ExportProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

// The `error` of an export that was cancelled.
inline constexpr const char* kExportCancelled = "已取消";

// Query export: "SELECT " + fields + " FROM " + fromClause, run on the local database with the
// values bound to its "?" placeholders; the header is the result's column names. The caller
// builds `fields` and `fromClause` from fixed text and quoted identifiers, never from values.
bool ExportQuery(CADODatabase& db, const std::string& fields, const std::string& fromClause,
                 const std::vector<SqlParam>& params, const std::string& path, const std::string& sheet,
                 std::string& error, const ExportProgress& progress = {});

// All-contacts export: 目录全名, 手机号码, 姓名, 称呼, 性别, 生日, 状态, 备注 of every contact
// with the full name of its folder, folder by folder.
bool ExportAllContacts(CADODatabase& db, const std::string& path, const std::string& sheet, std::string& error,
                       const ExportProgress& progress = {});

// Failed-number export: header ID, 姓名, 手机号码, 数量, 接收时间, 状态 over the rows of the
// caller's select (its six columns in that order), values bound.
bool ExportFailedNumbers(CADODatabase& db, const std::string& select, const std::vector<SqlParam>& params,
                         const std::string& path, const std::string& sheet, std::string& error,
                         const ExportProgress& progress = {});

// What a list shows, for the list exports.
class ExportListSource {
public:
    virtual ~ExportListSource() = default;
    virtual int ColumnCount() const = 0;
    virtual std::string ColumnTitle(int column) const = 0;
    virtual int RowCount() const = 0;
    virtual std::string CellText(int row, int column) const = 0;
};

// List export: the column titles as header, then every list row from the last to the first.
bool ExportList(const ExportListSource& list, const std::string& path, const std::string& sheet,
                std::string& error, const ExportProgress& progress = {});

// Selected-rows export: as the list export for the given rows only (from the highest index
// down). `written` receives the rows written, for the caller to remove from its list; on a
// failure or cancel nothing was written and it stays empty.
bool ExportSelectedRows(const ExportListSource& list, const std::vector<int>& rows, const std::string& path,
                        const std::string& sheet, std::vector<int>& written, std::string& error,
                        const ExportProgress& progress = {});

// Number-list export: header "手机号码", one number per row in the given order.
bool ExportNumberList(const std::vector<std::string>& numbers, const std::string& path, const std::string& sheet,
                      std::string& error, const ExportProgress& progress = {});

}  // namespace dovl
