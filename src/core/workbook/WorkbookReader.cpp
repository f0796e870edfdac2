/*
 * Reads one sheet of a workbook into a SheetTable of typed cells, or lists a workbook's sheet
 * names. The extension first limits input to Excel kinds and delimited text. For Excel kinds, the
 * file's leading bytes then choose FreeXL for compound files or the zip-and-XML path for packages.
 * Each reader feeds cells into a TableBuilder, which checks bounds, counts rows for the progress
 * callback and finally trims blank rows and evens out widths. Damage and cancel travel as the
 * Damaged and Cancelled exceptions and become error texts at the two entry points, which also
 * clear the rows of a failed read.
 */
#include "workbook/WorkbookReader.h"

#include <freexl.h>

#include <orcus/sax_parser.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "platform/TextCodec.h"

namespace dovl {
namespace {

// Sheet limits of the newest Excel; a reference beyond them marks a damaged file.
constexpr std::int64_t kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr std::int64_t kProgressEvery = 1000;

const char* const kCancelled = "已取消";

// Thrown by TableBuilder when the callback says stop; it carries nothing and is caught ahead of
// the std::exception handlers.
struct Cancelled {};
// A structural fault found while reading; caught as std::exception and reported with the
// damaged-file text.
struct Damaged : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string CorruptMessage(const std::string& path) {
    return "文件[" + path + "]已损坏或不是有效的工作簿，无法读取!";
}
std::string EncryptedMessage(const std::string& path) {
    return "文件[" + path + "]设有密码保护，请先在Excel中取消密码后再导入!";
}
std::string OpenMessage(const std::string& path) { return "无法打开文件[" + path + "]!"; }

// An extension counts only after the last separator: "dir.v2/file" gives empty text, and
// "Book.XLSX" gives "xlsx".
std::string LowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// The file name without folder and last extension; a leading dot stays, so ".csv" keeps its whole
// name.
std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

// Loads the whole file; false when it cannot be opened or the read fails part way.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return false;
    bytes = std::move(buf).str();
    return true;
}

// ---- numbers and dates -------------------------------------------------------------------

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    // Counts in eras of 400 years whose years run from March, so mp 10 and 11 are January and
    // February and belong to the next year (hence the y adjustment). For example, z = 0 gives
    // 1970-01-01.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2 ? 1 : 0));
}

// The inverse of CivilFromDays: January and February count as months of the previous year, so a
// leap day falls at that year's end. 1970-01-01 gives 0.
std::int64_t DaysFromCivil(int y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// 1899-12-30 and 1904-01-01 as days since 1970-01-01.
constexpr std::int64_t kEpoch1900 = -25569;
constexpr std::int64_t kEpoch1904 = -24107;

void SetDate(SheetCell& cell, int y, int m, int d, double serial) {
    // Text is year-month-day without padding, as in "1990-5-3"; cell.number keeps the serial
    // given.
    cell.kind = SheetCell::Kind::Date;
    cell.year = y;
    cell.month = m;
    cell.day = d;
    cell.number = serial;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d-%d-%d", y, m, d);
    cell.text = buf;
}

// A date serial of the workbook's date system; false for a value no date can show.
bool SetDateFromSerial(SheetCell& cell, double serial, bool date1904) {
    // Serials below 1, not finite or beyond the upper bound are refused, and the caller then keeps
    // the value as a number.
    if (!std::isfinite(serial) || serial < 1 || serial > 2958465.0) return false;
    // Only the whole-day part counts: a time fraction is left out of the date but kept in
    // cell.number.
    std::int64_t days = static_cast<std::int64_t>(std::floor(serial));
    int y, m, d;
    if (date1904) {
        CivilFromDays(kEpoch1904 + days, y, m, d);
    } else if (days == 60) {
        y = 1900, m = 2, d = 29;  // the day the 1900 system counts although it never was
    } else {
        if (days < 60) ++days;  // before that day the serials are one ahead of the calendar
        CivilFromDays(kEpoch1900 + days, y, m, d);
    }
    SetDate(cell, y, m, d, serial);
    return true;
}

// Days counted from 1899-12-30: 1970-01-01 gives 25569.
double SerialFromDate(int y, int m, int d) { return static_cast<double>(DaysFromCivil(y, m, d) - kEpoch1900); }

// The whole text must be consumed and the value must be finite. from_chars takes no '+', so one is
// skipped first. "1e999" fails as out of range.
bool ParseDouble(std::string_view s, double& value) {
    if (s.empty()) return false;
    if (s.front() == '+') s.remove_prefix(1);
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && ptr == s.data() + s.size() && std::isfinite(value);
}

// "-12", "2500.5", "13800138000.0", "13800138000.", "1.38001380001E10": a plain decimal number
// without a leading zero in front of further digits (those are codes, kept as text).
bool LooksLikeNumber(std::string_view s) {
    // "0.5", "-7" and "1." pass; "0123" (a code), ".5" (no integer digits) and "1e" (no exponent
    // digits) fail.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    const std::size_t intBegin = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    const std::size_t intLen = i - intBegin;
    if (intLen == 0 || (intLen > 1 && s[intBegin] == '0')) return false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const std::size_t expBegin = i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        if (i == expBegin) return false;
    }
    return i == s.size();
}

// "1990-5-3", "1990/05/03", "1990-05-03 08:00:00": a year first date of a text file.
bool ParseDateText(std::string_view s, int& y, int& m, int& d) {
    // Anything from the first space or 'T' on, such as a time, is ignored. Each part has one to
    // four digits, both separators must be the same '-' or '/', and the day is checked against the
    // month: "1900-02-29" fails, "2000-02-29" passes, and "1990-05/03" fails.
    const std::size_t space = s.find_first_of(" T");
    if (space != std::string_view::npos) s = s.substr(0, space);
    int parts[3] = {0, 0, 0};
    int n = 0;
    std::size_t i = 0;
    char sep = 0;
    while (n < 3) {
        const std::size_t b = i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        if (i == b || i - b > 4) return false;
        std::from_chars(s.data() + b, s.data() + i, parts[n]);
        ++n;
        if (n == 3) break;
        if (i >= s.size() || (s[i] != '-' && s[i] != '/')) return false;
        if (sep && s[i] != sep) return false;
        sep = s[i++];
    }
    if (i != s.size()) return false;
    y = parts[0], m = parts[1], d = parts[2];
    if (y < 1000 || m < 1 || m > 12 || d < 1) return false;
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= (m == 2 && !leap ? 28 : kDays[m - 1]);
}

// The text is the sheet's display form, so 2500.0 shows as "2500".
void SetNumber(SheetCell& cell, double value) {
    cell.kind = SheetCell::Kind::Number;
    cell.number = value;
    cell.text = SheetNumberText(value);
}

// A cell of a text file: empty, a number, a date, or text.
SheetCell TextFileCell(std::string text) {
    // An empty field yields an Empty cell, which TableBuilder::Put skips.
    SheetCell cell;
    if (text.empty()) return cell;
    double value = 0;
    int y, m, d;
    // Numbers are tried before dates. "+12" becomes text "12", "2500.50" becomes "2500.5", and
    // "13800138000" keeps its digits as written.
    if (LooksLikeNumber(text) && ParseDouble(text, value)) {
        cell.kind = SheetCell::Kind::Number;
        cell.number = value;
        // Long digit strings keep their digits; decimal and exponent forms become what a sheet shows.
        cell.text = text.find_first_of(".eE") == std::string::npos ? std::move(text) : SheetNumberText(value);
        if (!cell.text.empty() && cell.text.front() == '+') cell.text.erase(0, 1);
        return cell;
    }
    // A date also carries its 1900-system serial in number.
    if (ParseDateText(text, y, m, d)) {
        SetDate(cell, y, m, d, SerialFromDate(y, m, d));
        return cell;
    }
    cell.kind = SheetCell::Kind::Text;
    cell.text = std::move(text);
    return cell;
}

// ---- the table being filled --------------------------------------------------------------

class TableBuilder {
public:
    TableBuilder(SheetTable& table, const std::function<bool(std::int64_t)>& progress)
        : m_table(table), m_progress(progress) {}

    // Bounds are checked even for empty cells. Rows and columns grow on demand, so a row holds
    // cells only up to its last filled column, and m_width tracks the widest filled column seen.
    void Put(std::int64_t row, std::int64_t col, SheetCell cell) {
        if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxColumns) throw Damaged("cell outside the sheet");
        if (cell.kind == SheetCell::Kind::Empty) return;
        auto& rows = m_table.rows;
        if (static_cast<std::size_t>(row) >= rows.size()) rows.resize(static_cast<std::size_t>(row) + 1);
        SheetRow& r = rows[static_cast<std::size_t>(row)];
        if (static_cast<std::size_t>(col) >= r.size()) r.resize(static_cast<std::size_t>(col) + 1);
        r[static_cast<std::size_t>(col)] = std::move(cell);
        m_width = std::max<std::size_t>(m_width, static_cast<std::size_t>(col) + 1);
    }

    // Called after each row read: reports progress and honours a cancel.
    void RowDone() {
        // Every kProgressEvery rows the callback gets the count read; a false answer throws
        // Cancelled out of the reader.
        ++m_rowsRead;
        if (m_progress && m_rowsRead % kProgressEvery == 0 && !m_progress(m_rowsRead)) throw Cancelled{};
    }

    void Finish() {
        auto& rows = m_table.rows;
        auto blank = [](const SheetRow& r) {
            return std::all_of(r.begin(), r.end(), [](const SheetCell& c) { return c.kind == SheetCell::Kind::Empty; });
        };
        // Blank rows before the first and after the last filled row are dropped, so row 0 of the
        // table is the first row with content. Inner blank rows stay, every row is padded to
        // m_width, and a last callback may still cancel.
        const auto first = std::find_if_not(rows.begin(), rows.end(), blank);
        rows.erase(rows.begin(), first);
        while (!rows.empty() && blank(rows.back())) rows.pop_back();
        for (SheetRow& r : rows) r.resize(m_width);
        if (m_progress && !m_progress(m_rowsRead)) throw Cancelled{};
    }

private:
    SheetTable& m_table;
    const std::function<bool(std::int64_t)>& m_progress;
    std::int64_t m_rowsRead = 0;
    std::size_t m_width = 0;
};

// ---- Excel 97 (.xls) through FreeXL --------------------------------------------------------

struct XlsHandle {
    // Owns a FreeXL handle and closes it on every return path.
    const void* handle = nullptr;
    ~XlsHandle() {
        if (handle) freexl_close(handle);
    }
};

// Opens the workbook (`full`: with its cells) and refuses an encrypted one.
bool OpenXls(const std::string& path, bool full, XlsHandle& xls, std::string& error) {
    // The info-only open is enough for sheet names; cells need the full open.
    const int rc = full ? freexl_open(path.c_str(), &xls.handle) : freexl_open_info(path.c_str(), &xls.handle);
    if (rc == FREEXL_FILE_NOT_FOUND) {
        error = OpenMessage(path);
        return false;
    }
    if (rc != FREEXL_OK) {
        error = CorruptMessage(path);
        return false;
    }
    unsigned int password = 0;
    if (freexl_get_info(xls.handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
        error = EncryptedMessage(path);
        return false;
    }
    return true;
}

bool ListXlsSheets(const std::string& path, std::vector<std::string>& names, std::string& error) {
    XlsHandle xls;
    if (!OpenXls(path, false, xls, error)) return false;
    unsigned int count = 0;
    if (freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
        error = CorruptMessage(path);
        return false;
    }
    // Names are asked for by an unsigned short index, hence the 65535 limit.
    for (unsigned int i = 0; i < count && i < 65535; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(xls.handle, static_cast<unsigned short>(i), &name) != FREEXL_OK) {
            error = CorruptMessage(path);
            return false;
        }
        names.emplace_back(name ? name : "");
    }
    return true;
}

// "YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS" as FreeXL gives date cells.
bool ParseXlsDate(const char* text, SheetCell& cell) {
    int y, m, d;
    if (!text || std::sscanf(text, "%d-%d-%d", &y, &m, &d) != 3) return false;
    SetDate(cell, y, m, d, SerialFromDate(y, m, d));
    return true;
}

bool ReadXlsSheet(const std::string& path, int sheetIndex, SheetTable& table, std::string& error,
                  const std::function<bool(std::int64_t)>& progress) {
    XlsHandle xls;
    if (!OpenXls(path, true, xls, error)) return false;
    unsigned int count = 0;
    // A missing sheet count or an index outside it reports the missing sheet by its 1-based
    // number.
    if (freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || sheetIndex < 0 ||
        static_cast<unsigned int>(sheetIndex) >= count) {
        error = "工作簿中没有第" + std::to_string(sheetIndex + 1) + "张表格!";
        return false;
    }
    const char* name = nullptr;
    unsigned int rows = 0;
    unsigned short columns = 0;
    // The sheet is made active before its dimensions and cells are asked for.
    if (freexl_get_worksheet_name(xls.handle, static_cast<unsigned short>(sheetIndex), &name) != FREEXL_OK ||
        freexl_select_active_worksheet(xls.handle, static_cast<unsigned short>(sheetIndex)) != FREEXL_OK ||
        freexl_worksheet_dimensions(xls.handle, &rows, &columns) != FREEXL_OK) {
        error = CorruptMessage(path);
        return false;
    }
    table.name = name ? name : "";
    TableBuilder builder(table, progress);
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            // A cell FreeXL cannot give is left empty rather than treated as damage.
            if (freexl_get_cell_value(xls.handle, r, c, &v) != FREEXL_OK) continue;
            SheetCell cell;
            switch (v.type) {
            case FREEXL_CELL_INT: SetNumber(cell, v.value.int_value); break;
            case FREEXL_CELL_DOUBLE: SetNumber(cell, v.value.double_value); break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
                // A date in a form ParseXlsDate does not read stays as FreeXL's text; one without
                // text stays empty.
                if (!ParseXlsDate(v.value.text_value, cell) && v.value.text_value) {
                    cell.kind = SheetCell::Kind::Text;
                    cell.text = v.value.text_value;
                }
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_TIME:
                // Empty strings stay Empty, and time values are kept as FreeXL's text.
                if (v.value.text_value && *v.value.text_value) {
                    cell.kind = SheetCell::Kind::Text;
                    cell.text = v.value.text_value;
                }
                break;
            default: break;
            }
            // Put raises Damaged for an address beyond the sheet limits.
            builder.Put(r, c, std::move(cell));
        }
        builder.RowDone();
    }
    // Trims and pads the rows and makes the final progress call.
    builder.Finish();
    return true;
}

// ---- Office Open XML (.xlsx) -----------------------------------------------------------------

// An XML handler base: attributes arrive before their element's start, so they are kept until then.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    void doctype(const orcus::sax::doctype_declaration&) {}
    void start_declaration(std::string_view) {}
    void end_declaration(std::string_view) {}
    // The parser reports attributes before the start of their element, so they are collected here
    // and read by Start.
    void attribute(const orcus::sax::parser_attribute& a) {
        m_attrs.emplace_back(std::string(a.ns), std::string(a.name), std::string(a.value));
    }
    // Cleared right after Start, so the views Attr returns are only good inside Start, and any
    // value kept must be copied.
    void start_element(const orcus::sax::parser_element& e) {
        Start(e.name);
        m_attrs.clear();
    }
    void end_element(const orcus::sax::parser_element& e) { End(e.name); }
    void characters(std::string_view text, bool) { Text(text); }

protected:
    virtual void Start(std::string_view name) = 0;
    virtual void End(std::string_view) {}
    virtual void Text(std::string_view) {}
    // The value of attribute `name` (with `prefixed`: only a namespaced one, such as r:id).
    std::string_view Attr(std::string_view name, bool prefixed = false) const {
        // The first match wins. With prefixed, an unprefixed attribute of the same name is
        // skipped, so r:id is found but plain id is not.
        for (const auto& [ns, n, v] : m_attrs)
            if (n == name && (!prefixed || !ns.empty())) return v;
        return {};
    }

private:
    std::vector<std::tuple<std::string, std::string, std::string>> m_attrs;
};

template <typename Handler>
void ParseXml(const std::vector<unsigned char>& data, Handler& handler) {
    // The buffer must stay alive for the whole parse.
    orcus::sax_parser<Handler> parser(reinterpret_cast<const char*>(data.data()), data.size(), handler);
    parser.parse();
}

struct Relationship {
    std::string id, type, target;
};

class RelsHandler : public XmlHandler {
public:
    std::vector<Relationship> rels;

protected:
    void Start(std::string_view name) override {
        if (name == "Relationship")
            rels.push_back({std::string(Attr("Id")), std::string(Attr("Type")), std::string(Attr("Target"))});
    }
};

struct SheetEntry {
    std::string name, relId;
};

class WorkbookHandler : public XmlHandler {
public:
    std::vector<SheetEntry> sheets;
    bool date1904 = false;

protected:
    void Start(std::string_view name) override {
        if (name == "sheet") {
            // The namespaced id (r:id) links the sheet to its part through the workbook's
            // relationships.
            sheets.push_back({std::string(Attr("name")), std::string(Attr("id", true))});
        } else if (name == "workbookPr") {
            // Marks number serials as counted in the 1904 system.
            const std::string_view v = Attr("date1904");
            date1904 = v == "1" || v == "true";
        }
    }
};

class SharedStringsHandler : public XmlHandler {
public:
    std::vector<std::string> strings;

protected:
    void Start(std::string_view name) override {
        // Each si becomes one entry, so an "s" cell's value indexes this list. Its t runs are
        // joined, and phonetic (rPh) text is left out.
        if (name == "si") m_current.clear(), m_inSi = true;
        else if (name == "rPh") m_inPhonetic = true;
        else if (name == "t") m_inT = true;
    }
    void End(std::string_view name) override {
        if (name == "si") strings.push_back(std::move(m_current)), m_current.clear(), m_inSi = false;
        else if (name == "rPh") m_inPhonetic = false;
        else if (name == "t") m_inT = false;
    }
    void Text(std::string_view text) override {
        if (m_inSi && m_inT && !m_inPhonetic) m_current += text;
    }

private:
    std::string m_current;
    bool m_inSi = false, m_inT = false, m_inPhonetic = false;
};

// Whether a number format code shows a date: year, day or month letters outside quotes,
// brackets and escapes in its first section (a month "m" next to hours or seconds is minutes).
bool IsDateFormatCode(std::string_view code) {
    // Only the first section is read. Quoted text, bracketed parts and the character after \, _ or
    // * are skipped. "yyyy-mm-dd" is a date, "0.00" is not, and "mm:ss" is not, because the s
    // makes m count as minutes.
    bool y = false, d = false, m = false, h = false, s = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
        if (c == ';') break;
        if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            if (close == std::string_view::npos) break;
            i = close;
        } else if (c == '[') {
            const std::size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos) break;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == 'y') y = true;
        else if (c == 'd') d = true;
        else if (c == 'm') m = true;
        else if (c == 'h') h = true;
        else if (c == 's') s = true;
    }
    // An h or s anywhere in the section makes m count as minutes.
    return y || d || (m && !h && !s);
}

// Format ids that need no numFmt entry and are treated as date formats here.
bool IsBuiltInDateFormat(int id) {
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) ||
           id == 57 || id == 58;
}

class StylesHandler : public XmlHandler {
public:
    std::vector<bool> xfIsDate;

    // Must run after parsing. It turns each cellXfs xf, in order, into whether its format is a
    // date, with a custom code taking precedence over the built-in id. The position is a cell's s
    // attribute.
    void Resolve() {
        for (int id : m_xfFormats) {
            const auto it = m_codes.find(id);
            xfIsDate.push_back(it != m_codes.end() ? IsDateFormatCode(it->second) : IsBuiltInDateFormat(id));
        }
    }

protected:
    void Start(std::string_view name) override {
        if (name == "numFmt") {
            int id = -1;
            const std::string_view v = Attr("numFmtId");
            // An unreadable id stays -1 and matches no xf.
            std::from_chars(v.data(), v.data() + v.size(), id);
            m_codes[id] = std::string(Attr("formatCode"));
        } else if (name == "cellXfs") {
            m_inCellXfs = true;
        } else if (name == "xf" && m_inCellXfs) {
            // An xf without numFmtId means format 0, which is not a date.
            int id = 0;
            const std::string_view v = Attr("numFmtId");
            std::from_chars(v.data(), v.data() + v.size(), id);
            m_xfFormats.push_back(id);
        }
    }
    void End(std::string_view name) override {
        if (name == "cellXfs") m_inCellXfs = false;
    }

private:
    std::map<int, std::string> m_codes;
    std::vector<int> m_xfFormats;
    bool m_inCellXfs = false;
};

// "B12" or "$B$12" as 0-based row and column; false when it is not a cell reference.
bool ParseCellRef(std::string_view ref, std::int64_t& row, std::int64_t& col) {
    // Letters count in base 26 from A = 1, and digits from 1. "AB12" gives column 1*26+2 = 28 and
    // row 12, returned as 27 and 11. Values over the limits, row 0 or trailing text fail.
    std::int64_t c = 0, r = 0;
    std::size_t i = 0;
    if (i < ref.size() && ref[i] == '$') ++i;
    const std::size_t letters = i;
    for (; i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i])); ++i) {
        c = c * 26 + (std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
        if (c > kMaxColumns) return false;
    }
    if (i == letters) return false;
    if (i < ref.size() && ref[i] == '$') ++i;
    const std::size_t digits = i;
    for (; i < ref.size() && std::isdigit(static_cast<unsigned char>(ref[i])); ++i) {
        r = r * 10 + (ref[i] - '0');
        if (r > kMaxRows) return false;
    }
    if (i == digits || i != ref.size() || r == 0) return false;
    row = r - 1;
    col = c - 1;
    return true;
}

class SheetHandler : public XmlHandler {
public:
    SheetHandler(TableBuilder& builder, const std::vector<std::string>& strings, const std::vector<bool>& xfIsDate,
                 bool date1904)
        : m_builder(builder), m_strings(strings), m_xfIsDate(xfIsDate), m_date1904(date1904) {}

protected:
    void Start(std::string_view name) override {
        // A row without a usable r follows the previous one, and the column restarts before its
        // first cell.
        if (name == "row") {
            const std::string_view r = Attr("r");
            std::int64_t n = 0;
            if (!r.empty() && std::from_chars(r.data(), r.data() + r.size(), n).ec == std::errc() && n >= 1) m_row = n - 1;
            else ++m_row;
            m_col = -1;
        } else if (name == "c") {
            // A cell without r takes the next column of the current row.
            std::int64_t row = m_row, col = m_col + 1;
            const std::string_view ref = Attr("r");
            // A reference that is present but unreadable counts as damage, not as a skipped cell.
            if (!ref.empty() && !ParseCellRef(ref, row, col)) throw Damaged("bad cell reference");
            m_cellRow = row;
            m_col = col;
            m_type = std::string(Attr("t"));
            m_style = 0;
            const std::string_view s = Attr("s");
            // A missing or bad s leaves style 0.
            std::from_chars(s.data(), s.data() + s.size(), m_style);
            m_value.clear();
            m_inline.clear();
            m_inCell = true;
        } else if (m_inCell && name == "v") {
            m_inV = true;
        } else if (m_inCell && name == "is") {
            m_inIs = true;
        } else if (m_inIs && name == "rPh") {
            m_inPhonetic = true;
        } else if (m_inIs && name == "t") {
            m_inT = true;
        }
    }
    void End(std::string_view name) override {
        // The cell is built and stored at its end, once its value or inline text has arrived.
        if (name == "c" && m_inCell) {
            m_inCell = false;
            m_builder.Put(m_cellRow, m_col, Cell());
        } else if (name == "v") {
            m_inV = false;
        } else if (name == "is") {
            m_inIs = false;
        } else if (name == "rPh") {
            m_inPhonetic = false;
        } else if (name == "t") {
            m_inT = false;
        } else if (name == "row") {
            // Each row end counts toward progress, including rows without cells.
            m_builder.RowDone();
        }
    }
    // Text may arrive in several pieces, so it is appended.
    void Text(std::string_view text) override {
        if (m_inV) m_value += text;
        else if (m_inIs && m_inT && !m_inPhonetic) m_inline += text;
    }

private:
    // The t attribute picks the reading: a shared-string index, inline text (falling back to v), a
    // formula string or error as text, a boolean as TRUE/FALSE, or ISO date text. Anything else is
    // a number, and an empty value yields an Empty cell.
    SheetCell Cell() {
        SheetCell cell;
        auto text = [&cell](std::string t) {
            if (t.empty()) return;
            cell.kind = SheetCell::Kind::Text;
            cell.text = std::move(t);
        };
        if (m_type == "s") {
            std::size_t index = 0;
            const auto [p, ec] = std::from_chars(m_value.data(), m_value.data() + m_value.size(), index);
            if (ec != std::errc() || index >= m_strings.size()) throw Damaged("bad shared string index");
            text(m_strings[index]);
        } else if (m_type == "inlineStr") {
            text(m_inline.empty() ? m_value : m_inline);
        } else if (m_type == "str" || m_type == "e") {
            text(m_value);
        } else if (m_type == "b") {
            text(m_value == "1" || m_value == "true" ? "TRUE" : "FALSE");
        } else if (m_type == "d") {
            int y, m, d;
            if (ParseDateText(m_value, y, m, d)) SetDate(cell, y, m, d, SerialFromDate(y, m, d));
            else text(m_value);
        } else if (!m_value.empty()) {
            double value = 0;
            // A number cell must hold a number. Under a date style it becomes a date when the
            // serial is in range, and otherwise stays a number.
            if (!ParseDouble(m_value, value)) throw Damaged("bad number");
            const bool date = m_style >= 0 && static_cast<std::size_t>(m_style) < m_xfIsDate.size() && m_xfIsDate[m_style];
            if (!date || !SetDateFromSerial(cell, value, m_date1904)) SetNumber(cell, value);
        }
        return cell;
    }

    TableBuilder& m_builder;
    const std::vector<std::string>& m_strings;
    const std::vector<bool>& m_xfIsDate;
    bool m_date1904;
    // Both start at -1, so a first row or cell without r lands at 0.
    std::int64_t m_row = -1, m_col = -1, m_cellRow = 0;
    std::string m_type, m_value, m_inline;
    int m_style = 0;
    bool m_inCell = false, m_inV = false, m_inIs = false, m_inT = false, m_inPhonetic = false;
};

// The parts of a package that lead to its sheets.
class XlsxPackage {
public:
    // Member order matters: m_bytes, then the stream over them, then the zip over the stream, so
    // each exists before the next is built. The root relationships name the workbook part, falling
    // back to xl/workbook.xml, and the workbook part itself must exist.
    explicit XlsxPackage(std::string bytes)
        : m_bytes(std::move(bytes)),
          m_stream(reinterpret_cast<const std::uint8_t*>(m_bytes.data()), m_bytes.size()),
          m_zip(&m_stream) {
        m_zip.load();
        m_workbookPart = "xl/workbook.xml";
        std::vector<unsigned char> data;
        if (Read("_rels/.rels", data, false)) {
            RelsHandler rels;
            ParseXml(data, rels);
            for (const Relationship& r : rels.rels)
                if (EndsWith(r.type, "/officeDocument")) m_workbookPart = Resolve("", r.target);
        }
        const std::size_t slash = m_workbookPart.find_last_of('/');
        m_base = slash == std::string::npos ? "" : m_workbookPart.substr(0, slash + 1);
        Read(m_workbookPart, data, true);
        ParseXml(data, m_workbook);
        // Workbook part "xl/workbook.xml" gives base "xl/" and relationships
        // "xl/_rels/workbook.xml.rels".
        const std::string relsPart = m_base + "_rels/" + m_workbookPart.substr(m_base.size()) + ".rels";
        if (Read(relsPart, data, false)) {
            RelsHandler rels;
            ParseXml(data, rels);
            m_rels = std::move(rels.rels);
        }
    }

    const std::vector<SheetEntry>& Sheets() const { return m_workbook.sheets; }

    // Shared strings and styles are optional. The sheet part is found through the workbook
    // relationships by the sheet's relationship id and must exist.
    void ReadSheet(std::size_t index, TableBuilder& builder) {
        std::vector<unsigned char> data;
        SharedStringsHandler strings;
        if (Read(PartOfType("/sharedStrings", "sharedStrings.xml"), data, false)) ParseXml(data, strings);
        StylesHandler styles;
        if (Read(PartOfType("/styles", "styles.xml"), data, false)) ParseXml(data, styles);
        styles.Resolve();
        std::string part;
        for (const Relationship& r : m_rels)
            if (r.id == m_workbook.sheets[index].relId) part = Resolve(m_base, r.target);
        if (part.empty()) throw Damaged("sheet without a part");
        Read(part, data, true);
        SheetHandler sheet(builder, strings.strings, styles.xfIsDate, m_workbook.date1904);
        ParseXml(data, sheet);
    }

private:
    static bool EndsWith(std::string_view s, std::string_view tail) {
        return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
    }

    // A relationship target relative to `base` (or absolute from the package root) as an entry name.
    static std::string Resolve(const std::string& base, const std::string& target) {
        // A leading '/' means from the package root. "." and empty pieces are dropped, and ".."
        // removes the previous piece without going past the root. Base "xl/" with
        // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", and with "../media/a.png"
        // gives "media/a.png".
        std::string path = !target.empty() && target.front() == '/' ? target.substr(1) : base + target;
        std::vector<std::string> parts;
        std::size_t b = 0;
        while (b <= path.size()) {
            std::size_t e = path.find('/', b);
            if (e == std::string::npos) e = path.size();
            const std::string piece = path.substr(b, e - b);
            if (piece == "..") {
                if (!parts.empty()) parts.pop_back();
            } else if (!piece.empty() && piece != ".") {
                parts.push_back(piece);
            }
            b = e + 1;
        }
        std::string out;
        for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
        return out;
    }

    // Takes the first relationship whose type ends with the tail; without one, the usual name
    // under the workbook's folder.
    std::string PartOfType(std::string_view typeTail, const char* fallback) const {
        for (const Relationship& r : m_rels)
            if (EndsWith(r.type, typeTail)) return Resolve(m_base, r.target);
        return m_base + fallback;
    }

    // An entry that is present but unreadable is always damage; a missing one only when required.
    bool Read(const std::string& entry, std::vector<unsigned char>& data, bool required) {
        bool found = false;
        for (std::size_t i = 0, n = m_zip.get_file_entry_count(); i < n && !found; ++i)
            found = m_zip.get_file_entry_name(i) == entry;
        if (found && m_zip.read_file_entry(entry, data)) return true;
        if (found || required) throw Damaged("unreadable part " + entry);
        return false;
    }

    std::string m_bytes;
    orcus::zip_archive_stream_blob m_stream;
    orcus::zip_archive m_zip;
    std::string m_workbookPart, m_base;
    WorkbookHandler m_workbook;
    std::vector<Relationship> m_rels;
};

// ---- delimited text (.csv, .txt) -------------------------------------------------------------

// The text of a delimited file: UTF-16 with its mark (Excel's "Unicode text"), else UTF-8
// (mark removed) or GBK.
bool DecodeTextFile(const std::string& path, std::string& text, std::string& error) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        error = OpenMessage(path);
        return false;
    }
    std::string why;
    if (DecodeTextFileBytes(bytes, text, why)) return true;
    error = "无法读取文件[" + path + "]：" + why + "!";
    return false;
}

// Tab when the first line holds one and no comma (Excel's text export), else comma.
char ChooseDelimiter(std::string_view text) {
    // Only the first line decides: "a\tb" gives tab, "a\tb,c" gives comma.
    const std::string_view first = text.substr(0, text.find_first_of("\r\n"));
    if (first.find('\t') != std::string_view::npos && first.find(',') == std::string_view::npos) return '\t';
    return ',';
}

bool ReadTextSheet(const std::string& path, SheetTable& table, std::string& error,
                   const std::function<bool(std::int64_t)>& progress) {
    std::string text;
    if (!DecodeTextFile(path, text, error)) return false;
    table.name = BaseName(path);
    TableBuilder builder(table, progress);
    const char delim = ChooseDelimiter(text);
    std::int64_t row = 0, col = 0;
    std::string field;
    bool quoted = false, wasQuoted = false;
    // A quoted field is text as written ("" is an empty cell); a bare one may be a number or a date.
    auto endField = [&]() {
        // An empty quoted field puts nothing, and col advances in every case, so the next field
        // lands one column on.
        if (wasQuoted && !field.empty()) builder.Put(row, col, SheetCell{SheetCell::Kind::Text, field});
        else if (!wasQuoted) builder.Put(row, col, TextFileCell(field));
        ++col;
        field.clear();
        wasQuoted = false;
    };
    std::size_t i = 0;
    const std::size_t n = text.size();
    bool lineHasContent = false;
    while (i < n) {
        const char c = text[i];
        // Inside quotes, delimiters and line breaks are field text, and a doubled quote is one
        // quote.
        if (quoted) {
            if (c == '"') {
                if (i + 1 < n && text[i + 1] == '"') field += '"', i += 2;
                else quoted = false, ++i;
            } else {
                field += c, ++i;
            }
            continue;
        }
        // A quote opens quoting only at the start of a field: "ab"c reads as the text abc, while
        // a"b stays a"b.
        if (c == '"' && field.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
            lineHasContent = true;
            ++i;
        } else if (c == delim) {
            endField();
            lineHasContent = true;
            ++i;
        } else if (c == '\r' || c == '\n') {
            if (lineHasContent || !field.empty()) endField();
            builder.RowDone();
            ++row;
            col = 0;
            lineHasContent = false;
            i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
        } else {
            field += c, ++i;
            lineHasContent = true;
        }
    }
    // An unclosed quote at the end is reported instead of returning a partial table.
    if (quoted) {
        error = "文件[" + path + "]的引号不成对，内容不完整，无法读取!";
        return false;
    }
    // A last line without a line break is closed here.
    if (lineHasContent || !field.empty()) {
        endField();
        builder.RowDone();
    }
    builder.Finish();
    return true;
}

// ---- choosing the reader --------------------------------------------------------------------

enum class Container { Missing, Zip, Ole2, Other };

// Reads the whole file once and classes it by its leading bytes; the caller may keep the bytes.
Container Sniff(const std::string& path, std::string* bytes) {
    std::string data;
    if (!ReadWholeFile(path, data)) return Container::Missing;
    Container kind = Container::Other;
    if (data.compare(0, 4, "PK\x03\x04") == 0) kind = Container::Zip;
    else if (data.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") == 0) kind = Container::Ole2;
    if (bytes) *bytes = std::move(data);
    return kind;
}

// A password-protected Office Open XML workbook is a compound file holding "EncryptedPackage".
bool IsEncryptedPackage(const std::string& bytes) {
    // Each character is followed by a zero byte, matching the 16-bit form a compound file stores
    // names in.
    static const std::string name = [] {
        std::string s;
        for (char c : std::string("EncryptedPackage")) s += c, s += '\0';
        return s;
    }();
    return bytes.find(name) != std::string::npos;
}

bool IsTextExtension(const std::string& ext) { return ext == "csv" || ext == "txt"; }

// The extension, in any case, decides: xls, xlsx, xlsm, csv and txt pass; anything else gets the
// unsupported-type text.
bool UnsupportedExtension(const std::string& path, std::string& error) {
    const std::string ext = LowerExtension(path);
    if (ext == "xls" || ext == "xlsx" || ext == "xlsm" || IsTextExtension(ext)) return false;
    error = "不支持的文件类型[" + path + "]，请选择.xls、.xlsx、.csv或.txt文件!";
    return true;
}

// What an Excel file really holds decides the reader: a renamed ".xls" still opens, a
// password-protected ".xlsx" (a compound file) is named as such.
template <typename OnXls, typename OnXlsx>
bool DispatchExcel(const std::string& path, std::string& error, OnXls onXls, OnXlsx onXlsx) {
    // The Ole2 path runs outside this try, so its Damaged and Cancelled reach the caller's
    // handlers. The Zip path gets the bytes already read.
    std::string bytes;
    switch (Sniff(path, &bytes)) {
    case Container::Missing: error = OpenMessage(path); return false;
    case Container::Other: error = CorruptMessage(path); return false;
    // A compound file holding an encrypted package is a password-protected package, not an .xls.
    case Container::Ole2:
        if (IsEncryptedPackage(bytes)) {
            error = EncryptedMessage(path);
            return false;
        }
        return onXls();
    case Container::Zip:
        try {
            return onXlsx(std::move(bytes));
        } catch (const Cancelled&) {
            error = kCancelled;
            return false;
        } catch (const std::exception&) {
            error = CorruptMessage(path);
            return false;
        }
    }
    return false;
}

}  // namespace

// Whole values below 1e15 in size print in fixed form without a fraction, with "-0" as "0"; others
// use 15 significant digits in general form. 13800138000 gives "13800138000", 2500.5 gives
// "2500.5" and 1e15 gives "1e+15".
std::string SheetNumberText(double value) {
    char buf[64];
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
        const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 0);
        std::string out(buf, r.ptr);
        return out == "-0" ? "0" : out;
    }
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return std::string(buf, r.ptr);
}

// Only text with '.', 'e' or 'E' that is a whole number below 1e15 is rewritten: "13800138000.0"
// gives "13800138000", while "12", "0123.0" and "2.5" come back as given.
std::string WholeNumberText(std::string_view text) {
    double value = 0;
    if (text.find_first_of(".eE") == std::string_view::npos || !LooksLikeNumber(text) || !ParseDouble(text, value) ||
        value != std::floor(value) || std::fabs(value) >= 1e15)
        return std::string(text);
    return SheetNumberText(value);
}

bool ListWorkbookSheets(const std::string& path, std::vector<std::string>& names, std::string& error) {
    names.clear();
    if (UnsupportedExtension(path, error)) return false;
    try {
    // A text file has one sheet named after the file; it only has to open.
    if (IsTextExtension(LowerExtension(path))) {
        if (Sniff(path, nullptr) == Container::Missing) {
            error = OpenMessage(path);
            return false;
        }
        names.push_back(BaseName(path));
        return true;
    }
    return DispatchExcel(
        path, error, [&] { return ListXlsSheets(path, names, error); },
        [&](std::string bytes) {
            XlsxPackage package(std::move(bytes));
            for (const SheetEntry& s : package.Sheets()) names.push_back(s.name);
            return true;
        });
    } catch (const std::exception&) {
        // Names already collected are dropped along with the error.
        names.clear();
        error = CorruptMessage(path);
        return false;
    }
}

bool ReadWorkbookSheet(const std::string& path, int sheetIndex, SheetTable& table, std::string& error,
                       const std::function<bool(std::int64_t)>& progress) {
    // The table starts empty, so nothing from an earlier read survives.
    table = SheetTable{};
    if (UnsupportedExtension(path, error)) return false;
    const auto noSheet = [&] {
        error = "工作簿中没有第" + std::to_string(sheetIndex + 1) + "张表格!";
        return false;
    };
    bool ok = false;
    try {
        if (IsTextExtension(LowerExtension(path))) {
            // A text file has only sheet 0.
            if (sheetIndex != 0) return noSheet();
            ok = ReadTextSheet(path, table, error, progress);
        } else {
            ok = DispatchExcel(
                path, error, [&] { return ReadXlsSheet(path, sheetIndex, table, error, progress); },
                [&](std::string bytes) {
                    XlsxPackage package(std::move(bytes));
                    if (sheetIndex < 0 || static_cast<std::size_t>(sheetIndex) >= package.Sheets().size())
                        return noSheet();
                    // The sheet name is set from the workbook before the rows are read.
                    table.name = package.Sheets()[sheetIndex].name;
                    TableBuilder builder(table, progress);
                    package.ReadSheet(sheetIndex, builder);
                    // Finish runs here for packages; the FreeXL and text readers call it
                    // themselves.
                    builder.Finish();
                    return true;
                });
        }
    } catch (const Cancelled&) {
        error = kCancelled;
        ok = false;
    } catch (const std::exception&) {
        error = CorruptMessage(path);
        ok = false;
    }
    // On failure the rows read so far are dropped, though the name may remain.
    if (!ok) table.rows.clear();
    return ok;
}

}  // namespace dovl
