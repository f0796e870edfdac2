#include "send/NumberWorkbook.h"

#include <freexl.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <stdexcept>
#include <string>

namespace dovl {
namespace {

namespace ss = orcus::spreadsheet;

// A number cell as text: whole numbers as integers (a mobile number stored as a number).
std::string NumberText(double value) {
    char buf[64];
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", value);
    else
        std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

// The shared strings of the workbook, kept whole (formatting segments joined).
class SharedStrings : public ss::iface::import_shared_strings {
public:
    std::size_t append(std::string_view s) override {
        m_strings.emplace_back(s);
        return m_strings.size() - 1;
    }
    std::size_t add(std::string_view s) override {
        const auto it = m_index.find(std::string(s));
        if (it != m_index.end()) return it->second;
        const std::size_t i = append(s);
        m_index.emplace(std::string(s), i);
        return i;
    }
    void set_segment_font(std::size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void append_segment(std::string_view s) override { m_segments += s; }
    std::size_t commit_segments() override {
        const std::size_t i = append(m_segments);
        m_segments.clear();
        return i;
    }
    const std::string& At(std::size_t i) const {
        static const std::string empty;
        return i < m_strings.size() ? m_strings[i] : empty;
    }

private:
    std::vector<std::string> m_strings;
    std::map<std::string, std::size_t> m_index;
    std::string m_segments;
};

// A worksheet that keeps the cells of its first column only.
class FirstColumn : public ss::iface::import_sheet {
public:
    explicit FirstColumn(const SharedStrings& strings) : m_strings(strings) {}

    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override { Put(row, col, std::string(s)); }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t sindex) override { Put(row, col, m_strings.At(sindex)); }
    void set_value(ss::row_t row, ss::col_t col, double value) override { Put(row, col, NumberText(value)); }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override { Put(row, col, value ? "TRUE" : "FALSE"); }
    void set_date_time(ss::row_t, ss::col_t, int, int, int, int, int, double) override {}
    void set_format(ss::row_t, ss::col_t, std::size_t) override {}
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, std::size_t) override {}
    void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override {}
    ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

    std::vector<std::string> Cells() const {
        std::vector<std::string> out;
        for (const auto& [row, text] : m_cells) out.push_back(text);
        return out;
    }

private:
    void Put(ss::row_t row, ss::col_t col, std::string text) {
        if (col == 0 && !text.empty()) m_cells[row] = std::move(text);
    }
    const SharedStrings& m_strings;
    std::map<ss::row_t, std::string> m_cells;
};

// Cell references of the form "B12" ("$B$12" too) as 0-based row and column; ranges "A1:B2".
class A1References : public ss::iface::import_reference_resolver {
public:
    ss::src_address_t resolve_address(std::string_view address) override {
        ss::src_address_t a{0, 0, 0};
        int col = 0, row = 0;
        for (char c : address) {
            if (c >= 'A' && c <= 'Z') col = col * 26 + (c - 'A' + 1);
            else if (c >= 'a' && c <= 'z') col = col * 26 + (c - 'a' + 1);
            else if (c >= '0' && c <= '9') row = row * 10 + (c - '0');
            else if (c != '$') throw std::invalid_argument("not a cell reference");
        }
        if (col == 0 || row == 0) throw std::invalid_argument("not a cell reference");
        a.row = row - 1;
        a.column = col - 1;
        return a;
    }
    ss::src_range_t resolve_range(std::string_view range) override {
        const std::size_t colon = range.find(':');
        if (colon == std::string_view::npos) {
            const ss::src_address_t a = resolve_address(range);
            return {a, a};
        }
        return {resolve_address(range.substr(0, colon)), resolve_address(range.substr(colon + 1))};
    }
};

// Hands the reader the first worksheet; every later one is read into a sheet that is dropped.
class Factory : public ss::iface::import_factory {
public:
    ss::iface::import_shared_strings* get_shared_strings() override { return &m_strings; }
    ss::iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override { return &m_references; }
    ss::iface::import_sheet* append_sheet(ss::sheet_t, std::string_view name) override {
        m_sheets.emplace_back(std::make_unique<FirstColumn>(m_strings));
        m_names.emplace(std::string(name), m_sheets.size() - 1);
        return m_sheets.back().get();
    }
    ss::iface::import_sheet* get_sheet(std::string_view name) override {
        const auto it = m_names.find(std::string(name));
        return it == m_names.end() ? nullptr : m_sheets[it->second].get();
    }
    ss::iface::import_sheet* get_sheet(ss::sheet_t index) override {
        return index >= 0 && std::size_t(index) < m_sheets.size() ? m_sheets[index].get() : nullptr;
    }
    void finalize() override {}

    std::vector<std::string> FirstSheetCells() const { return m_sheets.empty() ? std::vector<std::string>{} : m_sheets[0]->Cells(); }

private:
    SharedStrings m_strings;
    A1References m_references;
    std::vector<std::unique_ptr<FirstColumn>> m_sheets;
    std::map<std::string, std::size_t> m_names;
};

bool EndsWith(const std::string& text, const char* tail) {
    const std::size_t n = std::char_traits<char>::length(tail);
    if (text.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != tail[i]) return false;
    return true;
}

// An Excel 97 workbook (".xls"): the first column of the first worksheet.
bool ReadXlsColumn(const std::string& path, std::vector<std::string>& cells) {
    const void* handle = nullptr;
    if (freexl_open(path.c_str(), &handle) != FREEXL_OK) {
        if (handle) freexl_close(handle);
        return false;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    bool ok = freexl_select_active_worksheet(handle, 0) == FREEXL_OK &&
              freexl_worksheet_dimensions(handle, &rows, &columns) == FREEXL_OK;
    for (unsigned int r = 0; ok && columns > 0 && r < rows; ++r) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(handle, r, 0, &v) != FREEXL_OK) continue;
        std::string text;
        switch (v.type) {
        case FREEXL_CELL_INT: text = std::to_string(v.value.int_value); break;
        case FREEXL_CELL_DOUBLE: text = NumberText(v.value.double_value); break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            if (v.value.text_value) text = v.value.text_value;
            break;
        default: break;
        }
        if (!text.empty()) cells.push_back(std::move(text));
    }
    freexl_close(handle);
    return ok;
}

// "13800138000.0" and "13800138000." (numbers stored as decimals) lose the tail.
std::string CutDecimalTail(std::string text) {
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
    else if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

bool ReadWorkbookColumn(const std::string& path, std::vector<std::string>& cells, std::string& error) {
    cells.clear();
    if (EndsWith(path, ".xls")) {
        if (ReadXlsColumn(path, cells)) return true;
        error = "打开加载文件[" + path + "]失败!";
        return false;
    }
    try {
        Factory factory;
        orcus::orcus_xlsx reader(&factory);
        reader.read_file(path);
        cells = factory.FirstSheetCells();
        return true;
    } catch (const std::exception&) {
        error = "打开加载文件[" + path + "]失败!";
        return false;
    }
}

bool ReadNumberWorkbook(const std::string& path, NumberFilterResult& result, std::string& error,
                        const std::vector<std::string>& existing) {
    std::vector<std::string> cells;
    if (!ReadWorkbookColumn(path, cells, error)) return false;
    for (std::string& c : cells) c = CutDecimalTail(std::move(c));
    result = FilterNumberLines(cells, existing);
    return true;
}

}  // namespace dovl
