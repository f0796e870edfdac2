/*
 * Turns a spreadsheet, read as rows of cells, into the screen's data table. The first sheet row
 * gives the column names, and a mapping pairs each table column with a sheet column, the number
 * column first. The overload without a mapping builds one from the header, refusing a missing
 * number column or a repeated name, then hands over to the mapping overload, which copies every
 * non-blank row. A mapping by name also goes to and from one "name=sheet|..." text.
 */
#include "send/CustomWorkbook.h"

#include "send/SendScreen.h"

namespace dovl {
namespace {

// A negative column (an unmapped one) or one past the row's end reads as the empty text, so short
// rows need no padding.
const std::string& CellText(const SheetRow& row, int col) {
    static const std::string kEmpty;
    return col >= 0 && static_cast<std::size_t>(col) < row.size() ? row[static_cast<std::size_t>(col)].text : kEmpty;
}

// A row whose cells are all blank after TrimBlanks is skipped rather than kept as a recipient
// without a number.
bool EmptyRow(const SheetRow& row) {
    for (const SheetCell& c : row)
        if (!TrimBlanks(c.text).empty()) return false;
    return true;
}

}  // namespace

std::vector<std::string> SheetColumnNames(const SheetTable& sheet) {
    std::vector<std::string> out;
    if (sheet.rows.empty()) return out;
    for (const SheetCell& c : sheet.rows.front()) out.push_back(TrimBlanks(c.text));
    return out;
}

bool CustomTableFromSheet(const SheetTable& sheet, CustomTable& out, std::string& error) {
    const std::vector<std::string> names = SheetColumnNames(sheet);
    std::vector<CustomColumnMapping> mapping;
    int number = -1;
    // The last header cell named like the number column wins; an earlier one is refused below as a
    // repeated name, since the mapping already holds that name.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == kCustomNumberColumn) number = static_cast<int>(i);
    if (number < 0) {
        error = "表格第一行没有[手机号码]列！";
        return false;
    }
    mapping.push_back({kCustomNumberColumn, number});
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Blank header cells drop their sheet column.
        if (static_cast<int>(i) == number || names[i].empty()) continue;
        bool seen = false;
        for (const auto& m : mapping) seen = seen || m.column == names[i];
        if (seen) {
            error = "表格第一行的列名[" + names[i] + "]重复！";
            return false;
        }
        mapping.push_back({names[i], static_cast<int>(i)});
    }
    return CustomTableFromSheet(sheet, mapping, out, error);
}

bool CustomTableFromSheet(const SheetTable& sheet, const std::vector<CustomColumnMapping>& mapping, CustomTable& out,
                          std::string& error) {
    // The table's first column is always the number, so a mapping must start with it.
    if (mapping.empty() || mapping.front().column != kCustomNumberColumn) {
        error = "[手机号码]列不能删除！";
        return false;
    }
    if (mapping.front().sheetColumn < 0) {
        error = "手机号码字段不能为空!";
        return false;
    }
    CustomTable t;
    for (const auto& m : mapping) t.columns.push_back(m.column);
    // Row 0 is the header. Only the number is trimmed; the other values stay as typed.
    for (std::size_t r = 1; r < sheet.rows.size(); ++r) {
        const SheetRow& row = sheet.rows[r];
        if (EmptyRow(row)) continue;
        std::vector<std::string> values;
        values.reserve(mapping.size());
        for (std::size_t i = 0; i < mapping.size(); ++i) {
            const std::string& v = CellText(row, mapping[i].sheetColumn);
            values.push_back(i == 0 ? TrimBlanks(v) : v);
        }
        t.rows.push_back(std::move(values));
    }
    out = std::move(t);
    return true;
}

std::string CustomTableExportSource::CellText(int row, int column) const {
    // The row index is not checked, so it must be in range; a missing column reads as "".
    const auto& r = m_table.rows[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(column) < r.size() ? r[static_cast<std::size_t>(column)] : std::string();
}

std::string MappingToIniText(const std::vector<std::pair<std::string, std::string>>& byName) {
    std::string out;
    for (const auto& [column, sheet] : byName) {
        // A pair whose text holds "|" or "=" is dropped, since it would split wrongly when read
        // back: {"姓名","B"},{"金额","C"} gives "姓名=B|金额=C".
        if ((column + sheet).find_first_of("|=") != std::string::npos) continue;
        if (!out.empty()) out += '|';
        out += column + "=" + sheet;
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> MappingFromIniText(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t b = 0;
    while (b < text.size()) {
        std::size_t e = text.find('|', b);
        if (e == std::string::npos) e = text.size();
        const std::string piece = text.substr(b, e - b);
        const std::size_t eq = piece.find('=');
        // Each piece splits at its first "=", so the sheet part keeps any later "="; pieces
        // without "=" or with an empty name are skipped.
        if (eq != std::string::npos && eq > 0) out.emplace_back(piece.substr(0, eq), piece.substr(eq + 1));
        b = e + 1;
    }
    return out;
}

}  // namespace dovl
