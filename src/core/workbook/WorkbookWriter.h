#pragma once
// Writing workbooks of text cells: ".xlsx" (Office Open XML), ".xls" (Excel 97, BIFF8 in an OLE2
// container) and ".csv" (UTF-8 with a byte-order mark, quoted as RFC 4180 says, lines ending
// "\r\n"). A writer fills a temporary file beside the target; only Commit puts it in place, so a
// failed or cancelled export never leaves half a workbook and never touches an existing file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dovl {

enum class WorkbookFormat { Xlsx, Xls, Csv };

// The format a file name asks for, by its extension (any case); .xlsx when unknown.
WorkbookFormat WorkbookFormatFor(const std::string& path);

class WorkbookWriter {
public:
    // Rows per sheet of an ".xls" sheet; a longer sheet continues on "<name>_2", "<name>_3" ….
    static constexpr std::int64_t kXlsMaxRows = 65536;
    static constexpr std::int64_t kXlsxMaxRows = 1048576;
    // Columns a sheet may hold (".xls": 256).
    static constexpr int kXlsMaxColumns = 256;
    static constexpr int kXlsxMaxColumns = 16384;

    // Writes to a temporary file beside `path`; nothing appears at `path` until Commit.
    static std::unique_ptr<WorkbookWriter> Create(const std::string& path, WorkbookFormat format, std::string& error);
    virtual ~WorkbookWriter();             // without Commit: the temporary file is removed
    // Starts a sheet. Names are made fit for a sheet tab: characters []:*?/\ become "_", at most
    // 31 characters, "_2", "_3" … appended to a name already used. A ".csv" file holds one sheet.
    virtual bool AddSheet(const std::string& name, std::string& error) = 0;
    // One row of text cells on the current sheet (an empty text is an empty cell).
    virtual bool WriteRow(const std::vector<std::string>& cells, std::string& error) = 0;
    // Moves an existing `path` aside to "<path>.old" (replacing an older .old), then renames into place.
    virtual bool Commit(std::string& error) = 0;

    const std::string& Path() const { return m_path; }
    const std::string& TempPath() const { return m_temp; }
    // The names the sheets got, in order (continuation sheets included).
    const std::vector<std::string>& SheetNames() const { return m_sheetNames; }

protected:
    WorkbookWriter(std::string path, std::string temp) : m_path(std::move(path)), m_temp(std::move(temp)) {}
    // The fitted, unused form of a sheet name; recorded in SheetNames().
    std::string TakeSheetName(const std::string& wanted);
    // The temporary file in place at the target, an existing target moved to "<path>.old".
    bool PutInPlace(std::string& error);

    std::string m_path;
    std::string m_temp;
    bool m_committed = false;
    std::vector<std::string> m_sheetNames;
};

// Text made safe for a workbook cell: invalid UTF-8 sequences become U+FFFD and control
// characters other than tab, line feed and carriage return are dropped.
std::string CleanCellText(const std::string& text);

}  // namespace dovl
