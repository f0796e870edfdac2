#pragma once
// One sheet of a new workbook, written a header row first and then row after row: the list
// exports' writer. The workbook kind follows the file name (".xls", ".csv" or ".txt" as
// comma-separated text, else ".xlsx"). Rows go straight to a temporary file beside the target;
// Commit (also run by the destructor unless Discard was called) puts the workbook in place, an
// existing file moved aside to "<path>.old".
#include <memory>
#include <string>
#include <vector>

namespace dovl {

class WorkbookWriter;

class CSpreadSheet {
public:
    CSpreadSheet(const std::string& path, const std::string& sheetName);
    ~CSpreadSheet();
    CSpreadSheet(const CSpreadSheet&) = delete;
    CSpreadSheet& operator=(const CSpreadSheet&) = delete;

    // False when the temporary file could not be made (GetLastError says why).
    bool IsOpen() const { return m_writer != nullptr; }

    // The header row. May be given again, with at least as many columns, until the first row
    // is added. Refusals: "Duplicate header row field:%s\n", "Number of columns in new header
    // row cannot be less than the number of columns in previous header row", "Problems with
    // adding headers\n".
    bool AddHeaders(const std::vector<std::string>& fieldNames);
    // Appends one row. Refusals: "No header row. Add header row first\n", "Number of columns
    // to be added cannot be greater than the number of fields\n", "Error writing file\n".
    bool AddRow(const std::vector<std::string>& rowValues);
    // Writes the workbook in place; "Error writing file\n" on failure. Once only.
    bool Commit();
    // Drops what was written: no file appears and an existing one stays as it was.
    void Discard();

    long GetTotalRows() const { return m_rows; }  // data rows written
    long GetTotalColumns() const { return static_cast<long>(m_headers.size()); }
    const std::string& GetLastError() const { return m_lastError; }
    // The writer's own description of the last failure (for the person), when there is one.
    const std::string& GetErrorDetail() const { return m_detail; }
    const std::string& Path() const { return m_path; }

private:
    bool WriteHeaders();

    std::string m_path;
    std::string m_sheet;
    std::unique_ptr<WorkbookWriter> m_writer;
    std::vector<std::string> m_headers;
    bool m_headersWritten = false;
    bool m_done = false;
    long m_rows = 0;
    std::string m_lastError;
    std::string m_detail;
};

}  // namespace dovl
