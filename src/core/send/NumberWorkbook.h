#pragma once
// Reading receiving numbers out of an Excel workbook (".xls" or ".xlsx"): the first column of the first
// worksheet, each cell as text, a trailing "." or ".0" of a number stored as a decimal cut, then
// filtered as the lines of a number file are. Cells written as inline strings (not shared
// strings, as spreadsheet programs write them) are not delivered by the library.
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
