#pragma once
// Reading the cells of a workbook a user hands in: Excel 97 (".xls"), Office Open XML (".xlsx")
// and delimited text (".csv", ".txt"). One reader for every import of the program, so numbers,
// dates and empty cells come out the same whichever screen asks.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dovl {

struct SheetCell {
    enum class Kind { Empty, Text, Number, Date };
    Kind kind = Kind::Empty;
    std::string text;          // UTF-8, as the sheet shows it: numbers without a ".0"/".0000" tail
                               // (13800138000.0 and 1.38001380001E10 both give "13800138001"-style
                               // whole digits; 2500.5 gives "2500.5"), dates "%d-%d-%d", empty ""
    double number = 0;         // Number and Date kinds
    int year = 0, month = 0, day = 0;  // Date kind
};
using SheetRow = std::vector<SheetCell>;
struct SheetTable { std::string name; std::vector<SheetRow> rows; };  // rows as stored, header first

// Sheet names of a workbook chosen by extension (.xls FreeXL, .xlsx orcus, .csv/.txt one sheet
// named after the file). False and a clear Chinese message in `error` for a corrupt, truncated,
// encrypted or unreadable file (never throws, never crashes).
bool ListWorkbookSheets(const std::string& path, std::vector<std::string>& names, std::string& error);
// One sheet's cells. `progress(rowsRead)` may be empty; returning false cancels (then false, error "已取消").
// Leading empty rows are left out, so the first row is the header; every row has as many cells
// as the widest row (missing cells Empty). Merged cells are read as stored: the value in the
// top-left cell, the others empty.
bool ReadWorkbookSheet(const std::string& path, int sheetIndex, SheetTable& table, std::string& error,
                       const std::function<bool(std::int64_t)>& progress = {});

// A number as the sheet shows it: whole values as plain digits, others with up to 15 significant digits.
std::string SheetNumberText(double value);
// A text that spells a whole number as a decimal or in exponent form ("13800138000.0",
// "13800138000.", "1.3800138001E10") as plain digits; any other text unchanged.
std::string WholeNumberText(std::string_view text);

}  // namespace dovl
