#pragma once
// Reading receiving numbers out of an Excel workbook (".xls" or ".xlsx"): the first column of the first
// worksheet, each cell as the workbook reader gives it, a number stored as a decimal ("13800138000.0",
// "1.38001380001E10") turned into its digits, then filtered as the lines of a number file are.
#include <string>
#include <vector>

#include "send/NumberList.h"

namespace dovl {

// The first-column texts of the first worksheet, in row order (empty cells left out); the name's
// extension chooses the format (".xls", else ".xlsx"). False with
// "打开加载文件[path]失败!" in `error` when the file cannot be read as a workbook.
bool ReadWorkbookColumn(const std::string& path, std::vector<std::string>& cells, std::string& error);

// ReadWorkbookColumn, then the decimal tails cut and the file loader's filter applied.
bool ReadNumberWorkbook(const std::string& path, NumberFilterResult& result, std::string& error,
                        const std::vector<std::string>& existing = {});

}  // namespace dovl
