#pragma once
// Contact import from a workbook into a folder: which sheet column feeds which contact column,
// the preview values (dates for 生日 and "日期" columns, "NULL" otherwise), and the import of
// every row in one transaction: new numbers become contacts, invalid and existing numbers go
// to the refused list, and with "替换号码重复的名片资料" the six system fields of an existing
// contact are updated. Values are bound; column names are quoted identifiers.
#include <functional>
#include <string>
#include <vector>

#include "workbook/WorkbookReader.h"

namespace dovl {

class AppContext;
class UiPort;

struct ImportColumn {
    std::string name;    // the caption (vwName), which is also the column of 用户表
    bool system = true;  // "系统默认" or "自定义"
};

struct ContactImportResult {
    int imported = 0;
    std::vector<std::string> refused;  // invalid or already present numbers, in import order
    bool cancelled = false;
};

// The text a preview cell holds that stands for NULL.
inline constexpr const char* kImportNull = "NULL";

class ContactImport {
public:
    ContactImport(AppContext& ctx, UiPort& ui) : m_ctx(ctx), m_ui(ui) {}

    // The contact columns, system columns first, then the custom ones whose column exists.
    bool Columns(std::vector<ImportColumn>& columns);

    // The texts of the sheet's first row (trimmed), one per sheet column.
    static std::vector<std::string> Headers(const SheetTable& table);
    // For each contact column the first sheet column whose header is its caption, else -1.
    static std::vector<int> MappingByHeader(const std::vector<ImportColumn>& columns, const std::vector<std::string>& headers);
    // The preview text of a cell for a contact column fed by the sheet column `header`: for
    // 生日, or a header containing "日期", a date cell as "%d-%d-%d" and any other cell "NULL";
    // a number stored as a decimal in 手机号码 as its digits; otherwise the trimmed text.
    static std::string PreviewText(const std::string& column, const std::string& header, const SheetCell& cell);
    // The preview list: one row per data row of the sheet, one text per contact column ("" for
    // an unmapped column).
    static std::vector<std::vector<std::string>> Preview(const SheetTable& table, const std::vector<ImportColumn>& columns,
                                                         const std::vector<int>& mapping);

    // Imports the data rows of `table` into `folder`, last row first. `mapping[i]` is the sheet
    // column of `columns[i]` (-1: not imported). `progress(done, total)` may cancel by returning
    // false: then nothing stays imported. Shows refusals and failures itself; false then (and for
    // a cancel, with result.cancelled set).
    bool Run(int folder, const SheetTable& table, const std::vector<ImportColumn>& columns,
             const std::vector<int>& mapping, bool replace, ContactImportResult& result,
             const std::function<bool(int, int)>& progress = {});

    // Run over sheet `sheetIndex` of a workbook file, each contact column fed by the sheet
    // column of the same caption. A file that cannot be read is refused with the reader's message.
    bool RunFile(int folder, const std::string& path, int sheetIndex, bool replace, ContactImportResult& result,
                 const std::function<bool(int, int)>& progress = {});

    // "导入成功名片数[%d],错误或重复号码数[%d]". With refused numbers and `canExport`, the
    // message is confirmed and "是否需要导出错误或重复的号码？" asked: true when both are
    // answered OK (the caller then exports the refused list with sheet kRefusedSheet).
    bool ReportResult(const ContactImportResult& result, bool canExport);

private:
    bool Refuse(const std::string& text);

    AppContext& m_ctx;
    UiPort& m_ui;
};

inline constexpr const char* kRefusedSheet = "错误或重复号码";

std::string ImportResultText(const ContactImportResult& result);

}  // namespace dovl
