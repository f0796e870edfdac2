/*
 * Turns the first-column cells of a workbook's first sheet into receiving numbers:
 * ReadWorkbookColumn collects the non-empty cells, ReadNumberWorkbook rewrites each with
 * WholeNumberText and applies FilterNumberLines against `existing`.
 */
#include "send/NumberWorkbook.h"

#include "workbook/WorkbookReader.h"

namespace dovl {

bool ReadWorkbookColumn(const std::string& path, std::vector<std::string>& cells, std::string& error) {
    cells.clear();
    SheetTable table;
    std::string why;
    // The reader's own reason in `why` is dropped; only the fixed message reaches the caller.
    if (!ReadWorkbookSheet(path, 0, table, why)) {
        error = "打开加载文件[" + path + "]失败!";
        return false;
    }
    for (const SheetRow& row : table.rows)
        if (!row.empty() && !row[0].text.empty()) cells.push_back(row[0].text);
    return true;
}

bool ReadNumberWorkbook(const std::string& path, NumberFilterResult& result, std::string& error,
                        const std::vector<std::string>& existing) {
    std::vector<std::string> cells;
    if (!ReadWorkbookColumn(path, cells, error)) return false;
    for (std::string& c : cells) c = WholeNumberText(c);
    result = FilterNumberLines(cells, existing);
    return true;
}

}  // namespace dovl
