/*
 * Writes workbooks of text cells in three formats behind one WorkbookWriter interface, each into a
 * temporary file beside the target that PutInPlace renames over the target on Commit. CSV rows are
 * quoted and streamed straight into the temporary file. XLSX rows go to libxlsxwriter with a text
 * number format, and a full sheet continues on "<name>_2", "<name>_3" and so on. XLS rows become
 * BIFF8 LABEL records appended to one anonymous body file. Commit then writes the globals, each
 * sheet's head, its body bytes and an EOF record into the "Workbook" stream of an OLE2 container
 * built with libgsf. The caller's order is Create, AddSheet, WriteRow any number of times, then
 * Commit.
 */
#include "workbook/WorkbookWriter.h"

#include <fcntl.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-utils.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

// Frees a workbook without writing it; exported by libxlsxwriter but left out of its headers.
extern "C" void lxw_workbook_free(lxw_workbook* workbook);

namespace dovl {
namespace {

// ASCII-only lowercasing; bytes of multi-byte UTF-8 characters pass through unchanged.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Extension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot inside a directory name is not an extension: "/tmp/a.b/report" gives "".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return Lower(path.substr(dot));
}

// Decodes one UTF-8 sequence at `i`; false (and one byte consumed) for an invalid one.
bool NextCodePoint(const std::string& s, std::size_t& i, char32_t& cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    int len = 0;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
    else { ++i; return false; }
    // A sequence cut short by the end of the text is invalid, and only its lead byte is consumed.
    if (i + len > s.size()) { ++i; return false; }
    for (int k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) { ++i; return false; }
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Smallest code point for each length, so overlong forms fail: C0 80 decodes to 0, which is
    // below 0x80, and is rejected. Surrogates and values above U+10FFFF are rejected as well.
    static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return false; }
    i += len;
    return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) { out += static_cast<char>(0xC0 | (cp >> 6)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u16string ToUtf16(const std::string& s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp;
        if (!NextCodePoint(s, i, cp)) cp = 0xFFFD;
        // Code points above the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// The first `units` UTF-16 code units of a text, never cutting a surrogate pair.
std::u16string CutUtf16(std::u16string s, std::size_t units) {
    if (s.size() <= units) return s;
    // If the last kept unit is a high surrogate, it is dropped with its partner: cutting to 3
    // units when unit 2 is 0xD83D keeps 2 units.
    if (units > 0 && s[units - 1] >= 0xD800 && s[units - 1] <= 0xDBFF) --units;
    s.resize(units);
    return s;
}

std::string FromUtf16(const std::u16string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size()) {
            // A high surrogate with a following unit is combined with that unit into one code
            // point.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::string ErrnoText() { return std::strerror(errno); }

// ---- .csv ---------------------------------------------------------------------------------

class CsvWriter : public WorkbookWriter {
public:
    CsvWriter(std::string path, std::string temp, std::FILE* file)
        : WorkbookWriter(std::move(path), std::move(temp)), m_file(file) {
        // A UTF-8 byte-order mark opens the file; if it cannot be written, m_ok is false and every
        // WriteRow fails.
        static const char bom[] = "\xEF\xBB\xBF";
        m_ok = std::fwrite(bom, 1, 3, m_file) == 3;
    }
    ~CsvWriter() override {
        if (m_file) std::fclose(m_file);
    }
    bool AddSheet(const std::string& name, std::string& error) override {
        if (!m_sheetNames.empty()) {
            error = "CSV 文件只能保存一个表格";
            return false;
        }
        TakeSheetName(name);
        return true;
    }
    bool WriteRow(const std::vector<std::string>& cells, std::string& error) override {
        if (m_sheetNames.empty()) {
            error = "写入数据前需要先添加表格";
            return false;
        }
        std::string line;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i) line += ',';
            const std::string text = CleanCellText(cells[i]);
            // Only cells holding a comma, quote, CR or LF are quoted, with inner quotes doubled:
            // say "hi", ok becomes "say ""hi"", ok".
            if (text.find_first_of(",\"\r\n") == std::string::npos) {
                line += text;
                continue;
            }
            line += '"';
            for (char c : text) {
                if (c == '"') line += '"';
                line += c;
            }
            line += '"';
        }
        line += "\r\n";
        if (!m_ok || std::fwrite(line.data(), 1, line.size(), m_file) != line.size()) {
            m_ok = false;
            error = "写入文件[" + m_path + "]失败: " + ErrnoText();
            return false;
        }
        return true;
    }
    bool Commit(std::string& error) override {
        if (m_committed) return true;
        // Short-circuits: after a failed write, flush and fsync are skipped, but the file is still
        // closed. fsync puts the data on disk before the rename in PutInPlace.
        const bool flushed = m_ok && std::fflush(m_file) == 0 && fsync(fileno(m_file)) == 0;
        const bool closed = std::fclose(m_file) == 0;
        // Cleared so the destructor does not close the stream a second time.
        m_file = nullptr;
        if (!flushed || !closed) {
            error = "写入文件[" + m_path + "]失败: " + ErrnoText();
            return false;
        }
        return PutInPlace(error);
    }

private:
    std::FILE* m_file;
    bool m_ok = true;
};

// ---- .xlsx --------------------------------------------------------------------------------

class XlsxWriter : public WorkbookWriter {
public:
    XlsxWriter(std::string path, std::string temp) : WorkbookWriter(std::move(path), std::move(temp)) {
        m_book = workbook_new(m_temp.c_str());
        // One shared format, used for every cell written.
        m_format = m_book ? workbook_add_format(m_book) : nullptr;
        // Every cell is text: numbers such as mobile numbers must not turn into numbers.
        if (m_format) format_set_num_format(m_format, "@");
    }
    ~XlsxWriter() override {
        if (m_book) lxw_workbook_free(m_book);
    }
    bool Ready() const { return m_book != nullptr; }

    bool AddSheet(const std::string& name, std::string& error) override {
        m_base = name;
        m_part = 1;
        return StartSheet(TakeSheetName(name), error);
    }
    bool WriteRow(const std::vector<std::string>& cells, std::string& error) override {
        if (!m_sheet) {
            error = "写入数据前需要先添加表格";
            return false;
        }
        if (cells.size() > static_cast<std::size_t>(kXlsxMaxColumns)) {
            error = "列数超过表格上限";
            return false;
        }
        // Row 1048576 is past the last XLSX row, so writing continues on a new sheet from row 0.
        // With base "客户", the next row lands on "客户_2", or on a further suffixed name if that one
        // is taken.
        if (m_row >= kXlsxMaxRows && !StartSheet(TakeSheetName(m_base + "_" + std::to_string(++m_part)), error))
            return false;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            // Empty texts are skipped, which leaves the cell blank rather than writing an empty
            // string.
            if (cells[c].empty()) continue;
            std::string text = CleanCellText(cells[c]);
            std::u16string wide = ToUtf16(text);
            // The 32767 limit counts UTF-16 units, not UTF-8 bytes, so the text is measured and
            // cut in UTF-16 without splitting a pair.
            if (wide.size() > 32767) text = FromUtf16(CutUtf16(std::move(wide), 32767));
            const lxw_error rc = worksheet_write_string(m_sheet, static_cast<lxw_row_t>(m_row),
                                                        static_cast<lxw_col_t>(c), text.c_str(), m_format);
            if (rc != LXW_NO_ERROR) {
                error = std::string("写入表格失败: ") + lxw_strerror(rc);
                return false;
            }
        }
        ++m_row;
        return true;
    }
    bool Commit(std::string& error) override {
        if (m_committed) return true;
        // A Commit with no AddSheet still produces one empty sheet named "Sheet1".
        if (m_sheetNames.empty() && !StartSheet(TakeSheetName("Sheet1"), error)) return false;
        const lxw_error rc = workbook_close(m_book);
        // workbook_close both writes and releases the workbook, so the pointer is cleared to keep
        // the destructor from freeing it again.
        m_book = nullptr;
        if (rc != LXW_NO_ERROR) {
            error = "写入文件[" + m_path + "]失败: " + lxw_strerror(rc);
            return false;
        }
        return PutInPlace(error);
    }

private:
    bool StartSheet(const std::string& name, std::string& error) {
        // StartSheet both opens the first sheet and the continuation sheets; each restarts the row
        // counter at 0.
        m_sheet = workbook_add_worksheet(m_book, name.c_str());
        m_row = 0;
        if (!m_sheet) error = "添加表格[" + name + "]失败";
        return m_sheet != nullptr;
    }

    lxw_workbook* m_book = nullptr;
    lxw_format* m_format = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    std::int64_t m_row = 0;
    std::string m_base;
    int m_part = 1;
};

// ---- .xls (BIFF8) -------------------------------------------------------------------------

// Little-endian record building.
void Put16(std::string& b, unsigned v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// A record is a 16-bit type, a 16-bit data length, then the data.
void PutRecord(std::string& b, unsigned type, const std::string& data) {
    Put16(b, type);
    Put16(b, static_cast<unsigned>(data.size()));
    b += data;
}
void PutUtf16(std::string& b, const std::u16string& s) {
    for (char16_t c : s) Put16(b, c);
}

// BIFF8 record type codes used by this writer.
constexpr unsigned kBof = 0x0809, kEof = 0x000A, kCodePage = 0x0042, kWindow1 = 0x003D, kFont = 0x0031,
                   kXf = 0x00E0, kStyle = 0x0293, kBoundSheet = 0x0085, kDimensions = 0x0200, kWindow2 = 0x023E,
                   kLabel = 0x0204;
// The largest data part one BIFF8 record may carry.
constexpr std::size_t kMaxRecordData = 8224;

std::string BofRecord(unsigned kind) {
    std::string d;
    Put16(d, 0x0600);  // BIFF8
    Put16(d, kind);    // 0x0005 workbook globals, 0x0010 worksheet
    Put16(d, 0x0DBB);
    Put16(d, 0x07CC);
    Put32(d, 0);
    Put32(d, 0x06);
    std::string r;
    PutRecord(r, kBof, d);
    return r;
}

std::string XfRecord(bool style) {
    std::string d;
    Put16(d, 0);                         // font
    Put16(d, style ? 0 : 49);            // number format: general for the style, "@" (text) for cells
    Put16(d, style ? 0xFFF5 : 0x0001);   // style XF / cell XF with parent 0, locked
    d += static_cast<char>(0x20);        // bottom aligned
    d += '\0';
    d += '\0';
    d += static_cast<char>(style ? 0 : 0xF8);
    Put32(d, 0);
    Put32(d, 0);
    Put16(d, 0x20C0);                    // pattern colours: automatic
    std::string r;
    PutRecord(r, kXf, d);
    return r;
}

class XlsWriter : public WorkbookWriter {
public:
    XlsWriter(std::string path, std::string temp) : WorkbookWriter(std::move(path), std::move(temp)) {
        // Anonymous scratch file holding the cell records of all sheets, one sheet after another.
        m_body = std::tmpfile();
    }
    ~XlsWriter() override {
        if (m_body) std::fclose(m_body);
    }
    bool Ready() const { return m_body != nullptr; }

    bool AddSheet(const std::string& name, std::string& error) override {
        m_base = name;
        m_part = 1;
        StartSheet(TakeSheetName(name));
        (void)error;
        return true;
    }
    bool WriteRow(const std::vector<std::string>& cells, std::string& error) override {
        if (m_sheets.empty()) {
            error = "写入数据前需要先添加表格";
            return false;
        }
        if (cells.size() > static_cast<std::size_t>(kXlsMaxColumns)) {
            error = "列数超过 .xls 表格上限 256 列";
            return false;
        }
        // The 65536th row filled the sheet, so a continuation sheet starts. Its records follow the
        // previous sheet's records in the body file.
        if (m_sheets.back().rows >= kXlsMaxRows) StartSheet(TakeSheetName(m_base + "_" + std::to_string(++m_part)));
        Sheet& sheet = m_sheets.back();
        // Row index within the current sheet, 0 to 65535, fits the 16-bit field.
        const unsigned row = static_cast<unsigned>(sheet.rows);
        m_buffer.clear();
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (cells[c].empty()) continue;
            // The largest label one record holds.
            const std::u16string text = CutUtf16(ToUtf16(CleanCellText(cells[c])), (kMaxRecordData - 9) / 2);
            std::string d;
            Put16(d, row);
            Put16(d, static_cast<unsigned>(c));
            // XF 15 is the single cell XF, written after the 15 style XFs in Globals.
            Put16(d, 15);  // the cell XF
            Put16(d, static_cast<unsigned>(text.size()));
            d += '\x01';   // UTF-16 characters
            PutUtf16(d, text);
            PutRecord(m_buffer, kLabel, d);
            // One past the highest non-empty column, used later for the sheet's DIMENSIONS record.
            sheet.columns = std::max<unsigned>(sheet.columns, static_cast<unsigned>(c) + 1);
        }
        // A row whose cells are all empty writes nothing, but it still counts as a row of the
        // sheet.
        if (!m_buffer.empty() && std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_body) != m_buffer.size()) {
            error = "写入临时文件失败: " + ErrnoText();
            return false;
        }
        sheet.length += m_buffer.size();
        ++sheet.rows;
        return true;
    }
    bool Commit(std::string& error) override {
        if (m_committed) return true;
        if (m_sheets.empty()) StartSheet(TakeSheetName("Sheet1"));
        // Pending writes are flushed before WriteContainer seeks in the body file and reads it
        // back.
        if (std::fflush(m_body) != 0) {
            error = "写入临时文件失败: " + ErrnoText();
            return false;
        }
        if (!WriteContainer(error)) return false;
        return PutInPlace(error);
    }

private:
    struct Sheet {
        std::string name;
        long offset = 0;           // of its cell records in the body file
        std::size_t length = 0;
        std::int64_t rows = 0;
        unsigned columns = 0;
    };

    void StartSheet(const std::string& name) {
        Sheet s;
        s.name = name;
        // Offsets follow one another because each sheet's records are appended right after the
        // previous sheet's records.
        s.offset = m_sheets.empty() ? 0 : m_sheets.back().offset + static_cast<long>(m_sheets.back().length);
        m_sheets.push_back(s);
    }

    // The globals stream: BOF, code page, window, four 宋体 fonts, the XFs, one style, then one
    // BOUNDSHEET per sheet carrying the stream offset of that sheet's BOF.
    std::string Globals(const std::vector<std::uint32_t>& sheetOffsets) const {
        std::string g = BofRecord(0x0005);
        std::string d;
        Put16(d, 1200);  // text is UTF-16
        PutRecord(g, kCodePage, d);
        d.clear();
        for (unsigned v : {0u, 0u, 0x3A5Cu, 0x23BEu, 0x38u, 0u, 0u, 1u, 0x258u}) Put16(d, v);
        PutRecord(g, kWindow1, d);
        for (int i = 0; i < 4; ++i) {
            d.clear();
            for (unsigned v : {200u, 0u, 0x7FFFu, 400u, 0u}) Put16(d, v);
            d += std::string(4, '\0');
            const std::u16string font = u"宋体";
            d += static_cast<char>(font.size());
            d += '\x01';
            PutUtf16(d, font);
            PutRecord(g, kFont, d);
        }
        for (int i = 0; i < 15; ++i) g += XfRecord(true);
        g += XfRecord(false);
        d.clear();
        Put16(d, 0x8000);
        d += '\0';
        d += static_cast<char>(0xFF);
        PutRecord(g, kStyle, d);
        for (std::size_t i = 0; i < m_sheets.size(); ++i) {
            d.clear();
            Put32(d, i < sheetOffsets.size() ? sheetOffsets[i] : 0);
            Put16(d, 0);
            const std::u16string name = ToUtf16(m_sheets[i].name);
            d += static_cast<char>(name.size());
            d += '\x01';
            PutUtf16(d, name);
            PutRecord(g, kBoundSheet, d);
        }
        PutRecord(g, kEof, {});
        return g;
    }

    // BOF, DIMENSIONS with the sheet's row count and column span, and WINDOW2, whose options
    // differ for the first sheet.
    std::string SheetHead(const Sheet& s, bool first) const {
        std::string h = BofRecord(0x0010);
        std::string d;
        Put32(d, 0);
        Put32(d, static_cast<std::uint32_t>(s.rows));
        Put16(d, 0);
        Put16(d, s.columns);
        Put16(d, 0);
        PutRecord(h, kDimensions, d);
        d.clear();
        Put16(d, first ? 0x06B6 : 0x00B6);
        Put16(d, 0);
        Put16(d, 0);
        Put32(d, 0x40);
        Put16(d, 0);
        Put16(d, 0);
        Put32(d, 0);
        PutRecord(h, kWindow2, d);
        return h;
    }

    bool WriteContainer(std::string& error) {
        static std::once_flag once;
        // libgsf is initialised once per process, whichever writer commits first.
        std::call_once(once, [] { gsf_init(); });
        // Where each sheet's BOF lands in the stream: after the globals and the sheets before it.
        std::vector<std::uint32_t> offsets;
        // Globals has the same length whatever the offsets are, because each offset is a fixed
        // 4-byte field. A pass with zeros therefore gives where the first sheet's BOF lands.
        std::uint64_t pos = Globals(std::vector<std::uint32_t>(m_sheets.size(), 0)).size();
        for (std::size_t i = 0; i < m_sheets.size(); ++i) {
            offsets.push_back(static_cast<std::uint32_t>(pos));
            // The + 4 is the sheet's EOF record: 2 bytes of type and 2 of length, with no data.
            pos += SheetHead(m_sheets[i], i == 0).size() + m_sheets[i].length + 4;
        }
        // BOUNDSHEET offsets are 32-bit, so a stream whose sheets end past 4 GiB cannot be
        // addressed.
        if (pos > 0xFFFFFFFFull) {
            error = "数据过多，超出 .xls 文件上限";
            return false;
        }
        GError* gerr = nullptr;
        GsfOutput* sink = gsf_output_stdio_new(m_temp.c_str(), &gerr);
        if (!sink) {
            error = "写入文件[" + m_path + "]失败: " + (gerr ? gerr->message : "");
            if (gerr) g_error_free(gerr);
            return false;
        }
        GsfOutfile* ole = gsf_outfile_msole_new(sink);
        GsfOutput* stream = gsf_outfile_new_child(ole, "Workbook", FALSE);
        bool ok = stream != nullptr;
        const auto write = [&](const std::string& bytes) {
            ok = ok && gsf_output_write(stream, bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
        };
        write(Globals(offsets));
        std::vector<char> chunk(1 << 16);
        for (std::size_t i = 0; ok && i < m_sheets.size(); ++i) {
            const Sheet& s = m_sheets[i];
            write(SheetHead(s, i == 0));
            // The sheet's records are copied from the body file in 64 KiB chunks. A read returning
            // 0 stops the copy with ok false.
            ok = ok && std::fseek(m_body, s.offset, SEEK_SET) == 0;
            for (std::size_t left = s.length; ok && left > 0;) {
                const std::size_t n = std::fread(chunk.data(), 1, std::min(left, chunk.size()), m_body);
                ok = n > 0 && gsf_output_write(stream, n, reinterpret_cast<const guint8*>(chunk.data()));
                left -= n;
            }
            std::string eof;
            PutRecord(eof, kEof, {});
            write(eof);
        }
        if (stream) {
            // The child stream is closed before its container.
            ok = gsf_output_close(stream) && ok;
            g_object_unref(stream);
        }
        // Closing the container closes the file under it.
        ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
        g_object_unref(ole);
        // The sink is closed here only if closing the container left it open.
        if (!gsf_output_is_closed(sink)) ok = gsf_output_close(sink) && ok;
        g_object_unref(sink);
        if (ok) {
            // The file is reopened by name to fsync it, because libgsf owns the descriptor it
            // wrote through.
            const int fd = ::open(m_temp.c_str(), O_RDONLY);
            ok = fd >= 0 && fsync(fd) == 0;
            if (fd >= 0) ::close(fd);
        }
        if (!ok) error = "写入文件[" + m_path + "]失败";
        return ok;
    }

    std::FILE* m_body = nullptr;
    std::vector<Sheet> m_sheets;
    std::string m_buffer;
    std::string m_base;
    int m_part = 1;
};

}  // namespace

std::string CleanCellText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        if (!NextCodePoint(text, i, cp)) cp = 0xFFFD;
        // Drops C0 controls other than tab, LF and CR, drops DEL, and drops the noncharacters
        // U+FFFE and U+FFFF.
        if ((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0x7F || cp == 0xFFFE || cp == 0xFFFF) continue;
        AppendUtf8(out, cp);
    }
    return out;
}

// Extension matching ignores case, so "A.XLS" gives Xls; ".txt" and files without an extension
// give Xlsx.
WorkbookFormat WorkbookFormatFor(const std::string& path) {
    const std::string ext = Extension(path);
    if (ext == ".xls") return WorkbookFormat::Xls;
    if (ext == ".csv") return WorkbookFormat::Csv;
    return WorkbookFormat::Xlsx;
}

std::unique_ptr<WorkbookWriter> WorkbookWriter::Create(const std::string& path, WorkbookFormat format, std::string& error) {
    // A path ending in "/" names no file.
    if (path.empty() || path.back() == '/') {
        error = "文件名不能为空";
        return nullptr;
    }
    const std::size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat st{};
    // An existing target that is not a regular file, such as a directory, is refused. A missing
    // target is fine.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "[" + path + "]不是文件，无法导出";
        return nullptr;
    }
    // For "/data/out.xlsx" the template is "/data/.out.xlsx.XXXXXX.part". mkstemps fills the six X
    // and keeps the 5-character ".part" suffix. The file sits in the target's directory so the
    // final rename stays on one filesystem.
    std::string temp = dir + "." + base + ".XXXXXX.part";
    const int fd = ::mkstemps(temp.data(), 5);
    if (fd < 0) {
        error = "无法创建文件[" + path + "]: " + ErrnoText();
        return nullptr;
    }
    std::unique_ptr<WorkbookWriter> writer;
    switch (format) {
    case WorkbookFormat::Csv: {
        std::FILE* file = ::fdopen(fd, "wb");
        if (!file) break;
        writer = std::make_unique<CsvWriter>(path, temp, file);
        return writer;
    }
    case WorkbookFormat::Xlsx: {
        ::close(fd);
        auto x = std::make_unique<XlsxWriter>(path, temp);
        if (x->Ready()) return x;
        // Kept so the writer's destructor unlinks the temporary file, because its m_temp is set
        // and it never committed.
        writer = std::move(x);
        break;
    }
    case WorkbookFormat::Xls: {
        ::close(fd);
        auto x = std::make_unique<XlsWriter>(path, temp);
        if (x->Ready()) return x;
        writer = std::move(x);
        break;
    }
    }
    // Not ready: the destructor of `writer` (or the code below) removes the temporary file.
    if (!writer) {
        ::close(fd);
        ::unlink(temp.c_str());
    }
    error = "无法创建文件[" + path + "]";
    return nullptr;
}

WorkbookWriter::~WorkbookWriter() {
    // Only an uncommitted writer removes its file; after PutInPlace the temporary name no longer
    // exists.
    if (!m_committed && !m_temp.empty()) ::unlink(m_temp.c_str());
}

std::string WorkbookWriter::TakeSheetName(const std::string& wanted) {
    const auto fit = [](const std::string& name, std::size_t room) {
        std::string clean = CleanCellText(name);
        for (char& c : clean)
            if (std::strchr("[]:*?/\\\t\r\n", c) && c) c = '_';
        while (!clean.empty() && clean.front() == '\'') clean.erase(0, 1);
        std::u16string wide = CutUtf16(ToUtf16(clean), room);
        while (!wide.empty() && wide.back() == u'\'') wide.pop_back();
        return FromUtf16(wide);
    };
    std::string name = fit(wanted, 31);
    // A name that cleans down to nothing becomes "Sheet<n>", where n is one more than the sheets
    // taken so far.
    if (name.empty()) name = "Sheet" + std::to_string(m_sheetNames.size() + 1);
    const auto used = [&](const std::string& n) {
        // Names compare after ASCII lowercasing, so "Data" and "DATA" clash.
        const std::u16string key = ToUtf16(Lower(n));
        return std::any_of(m_sheetNames.begin(), m_sheetNames.end(),
                           [&](const std::string& s) { return ToUtf16(Lower(s)) == key; });
    };
    const std::string base = name;
    for (int n = 2; used(name); ++n) {
        const std::string tail = "_" + std::to_string(n);
        // The base is cut so name plus suffix stays within 31 units. A used 31-unit name keeps 29
        // units and then "_2", then tries "_3" and so on until unused.
        name = fit(base, 31 - tail.size()) + tail;
    }
    m_sheetNames.push_back(name);
    return name;
}

bool WorkbookWriter::PutInPlace(std::string& error) {
    const std::string old = m_path + ".old";
    struct stat st{};
    const bool existed = ::stat(m_path.c_str(), &st) == 0;
    // rename replaces any "<path>.old" left from an earlier export.
    if (existed && ::rename(m_path.c_str(), old.c_str()) != 0) {
        error = "无法将原文件[" + m_path + "]改名为[" + old + "]: " + ErrnoText();
        return false;
    }
    if (::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        error = "无法写入文件[" + m_path + "]: " + ErrnoText();
        // The old file is moved back if the temporary file cannot take its place.
        if (existed) ::rename(old.c_str(), m_path.c_str());
        return false;
    }
    // Marks success so the destructor leaves the renamed file alone.
    m_committed = true;
    return true;
}

}  // namespace dovl
