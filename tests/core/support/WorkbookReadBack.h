/*
 * Reads a written workbook back into plain per-sheet text grids for test assertions. For ".xlsx",
 * orcus drives the Factory, which hands one Strings table shared by all sheets and one Sheet per
 * worksheet it appends. Shared-string cells are only recorded as ids while parsing and are
 * resolved in Finish once the whole file has been read, so ReadXlsxBack calls Finish before taking
 * each sheet's rows. For ".xls", FreeXL is walked sheet by sheet and cell by cell. Numbers,
 * booleans and other non-text cells come back as marked text rather than as their values, so a
 * cell written with the wrong type never matches an expected text.
 */
#pragma once
// Reads a written workbook back for tests, every sheet and cell as text: ".xls" with FreeXL,
// ".xlsx" with orcus, ".csv" as bytes. Independent of the program's own reader, so a writer
// fault is not hidden by a matching reader fault.
#include <freexl.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <string>
#include <vector>

namespace dovl::test {

// The ".xlsx" path leaves rows ragged, each only as long as its last written cell, while the
// ".xls" path fills a full rows-by-columns rectangle.
struct ReadSheet {
    std::string name;
    std::vector<std::vector<std::string>> rows;  // up to the last row holding a cell
};

namespace readback_detail {
namespace ss = orcus::spreadsheet;

// Collects shared strings in index order: append returns the new entry's position, which is the id
// that set_string later refers to. Formatting calls are ignored.
class Strings : public ss::iface::import_shared_strings {
public:
    std::size_t append(std::string_view s) override { v.emplace_back(s); return v.size() - 1; }
    std::size_t add(std::string_view s) override { return append(s); }
    void set_segment_font(std::size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void append_segment(std::string_view s) override { seg += s; }
    // The segments of a rich-text string join into one entry, and seg is cleared so the next rich
    // string starts empty.
    std::size_t commit_segments() override { std::size_t i = append(seg); seg.clear(); return i; }
    std::vector<std::string> v;
    std::string seg;
};

class Sheet : public ss::iface::import_sheet {
public:
    // Keeps a reference to the factory's string table, which must outlive the sheet until Finish
    // has run.
    Sheet(Strings& s, std::string n) : strings(s) { out.name = std::move(n); }
    void set_auto(ss::row_t r, ss::col_t c, std::string_view s) override { Put(r, c, std::string(s)); }
    // Only the id is stored here; it becomes text in Finish, after the whole file has been read.
    void set_string(ss::row_t r, ss::col_t c, ss::string_id_t i) override { ids.push_back({r, c, i}); }
    // The prefix and std::to_string mark numbers, e.g. 5 becomes "#NUM5.000000", so a number never
    // passes for the text "5".
    void set_value(ss::row_t r, ss::col_t c, double v) override { Put(r, c, "#NUM" + std::to_string(v)); }
    void set_bool(ss::row_t r, ss::col_t c, bool v) override { Put(r, c, v ? "TRUE" : "FALSE"); }
    // Date and time cells are dropped, which leaves the cell empty.
    void set_date_time(ss::row_t, ss::col_t, int, int, int, int, int, double) override {}
    void set_format(ss::row_t, ss::col_t, std::size_t) override {}
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, std::size_t) override {}
    void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override {}
    ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }
    // Grows the row list and the row to reach the cell; skipped cells stay empty. E.g. Put(2, 1,
    // "x") on an empty sheet gives 3 rows, and row 2 holds {"", "x"}.
    void Put(std::size_t r, std::size_t c, std::string s) {
        if (out.rows.size() <= r) out.rows.resize(r + 1);
        if (out.rows[r].size() <= c) out.rows[r].resize(c + 1);
        out.rows[r][c] = std::move(s);
    }
    void Finish() {
        // An id past the end of the string table becomes "#BADSTRING" instead of an out-of-range
        // read.
        for (auto& [r, c, i] : ids) Put(r, c, i < strings.v.size() ? strings.v[i] : "#BADSTRING");
    }
    struct Id { ss::row_t r; ss::col_t c; ss::string_id_t i; };
    Strings& strings;
    std::vector<Id> ids;
    ReadSheet out;
};

// "B12" ("$B$12" too) as 0-based row and column; ranges "A1:B2".
class References : public ss::iface::import_reference_resolver {
public:
    // Letters count in base 26 with A as 1, and digits in base 10: "AB12" gives col 28 and row 12,
    // so 0-based column 27 and row 11. Lowercase letters throw.
    ss::src_address_t resolve_address(std::string_view a) override {
        int col = 0, row = 0;
        for (char c : a) {
            if (c >= 'A' && c <= 'Z') col = col * 26 + (c - 'A' + 1);
            else if (c >= '0' && c <= '9') row = row * 10 + (c - '0');
            else if (c != '$') throw std::invalid_argument("not a cell reference");
        }
        if (col == 0 || row == 0) throw std::invalid_argument("not a cell reference");
        ss::src_address_t out{};
        out.row = row - 1;
        out.column = col - 1;
        return out;
    }
    ss::src_range_t resolve_range(std::string_view r) override {
        const std::size_t colon = r.find(':');
        // A reference without a colon is a range of that one cell.
        if (colon == std::string_view::npos) return {resolve_address(r), resolve_address(r)};
        return {resolve_address(r.substr(0, colon)), resolve_address(r.substr(colon + 1))};
    }
};

// Owns the one string table, the resolver and the sheets in the order orcus appends them; a sheet
// is looked up by name or by index.
class Factory : public ss::iface::import_factory {
public:
    ss::iface::import_shared_strings* get_shared_strings() override { return &strings; }
    ss::iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override { return &refs; }
    ss::iface::import_sheet* append_sheet(ss::sheet_t, std::string_view name) override {
        sheets.push_back(std::make_unique<Sheet>(strings, std::string(name)));
        return sheets.back().get();
    }
    ss::iface::import_sheet* get_sheet(std::string_view name) override {
        for (auto& s : sheets) if (s->out.name == name) return s.get();
        return nullptr;
    }
    ss::iface::import_sheet* get_sheet(ss::sheet_t i) override {
        return i >= 0 && std::size_t(i) < sheets.size() ? sheets[i].get() : nullptr;
    }
    void finalize() override {}
    Strings strings;
    References refs;
    std::vector<std::unique_ptr<Sheet>> sheets;
};
}  // namespace readback_detail

// Every sheet of an ".xlsx" file; false when orcus cannot read it.
inline bool ReadXlsxBack(const std::string& path, std::vector<ReadSheet>& sheets) {
    // Any exception, from orcus or from resolve_address, returns false; sheets are only appended
    // after read_file returns, so a failed parse adds none.
    try {
        readback_detail::Factory f;
        orcus::orcus_xlsx reader(&f);
        reader.read_file(path);
        for (auto& s : f.sheets) {
            // Finish must run before the rows are moved out.
            s->Finish();
            sheets.push_back(std::move(s->out));
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Every sheet of an ".xls" file; false when FreeXL cannot read it.
inline bool ReadXlsBack(const std::string& path, std::vector<ReadSheet>& sheets) {
    const void* h = nullptr;
    if (freexl_open(path.c_str(), &h) != FREEXL_OK) {
        // A failed open may still leave a handle behind, so it is closed here.
        if (h) freexl_close(h);
        return false;
    }
    unsigned int count = 0;
    bool ok = freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count) == FREEXL_OK;
    // Once ok turns false no later sheet is read; a partly filled sheet is still appended and
    // false is returned.
    for (unsigned short i = 0; ok && i < count; ++i) {
        ReadSheet s;
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short cols = 0;
        ok = freexl_get_worksheet_name(h, i, &name) == FREEXL_OK && freexl_select_active_worksheet(h, i) == FREEXL_OK &&
             freexl_worksheet_dimensions(h, &rows, &cols) == FREEXL_OK;
        if (!ok) break;
        s.name = name ? name : "";
        // Every sheet is a full rectangle of empty texts, which text cells then fill.
        s.rows.assign(rows, std::vector<std::string>(cols));
        for (unsigned r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) { ok = false; break; }
                // Numbers, dates and every other non-empty kind become "#OTHER".
                if (v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT) s.rows[r][c] = v.value.text_value;
                else if (v.type != FREEXL_CELL_NULL) s.rows[r][c] = "#OTHER";
            }
        sheets.push_back(std::move(s));
    }
    freexl_close(h);
    return ok;
}

// The file's raw bytes, including any byte-order mark; a file that cannot be opened gives "".
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace dovl::test
