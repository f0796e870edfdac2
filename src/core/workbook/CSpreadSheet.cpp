/*
 * Drives a WorkbookWriter for one sheet. The constructor opens it and adds the sheet, the header
 * is held until the first row or Commit writes it, rows follow, and Commit or Discard ends it
 * once. The m_done flag keeps the destructor from committing a second time. Each failure leaves a
 * fixed text in m_lastError, while the writer fills m_detail.
 */
#include "workbook/CSpreadSheet.h"

#include <cctype>
#include <set>

#include "workbook/WorkbookWriter.h"

namespace dovl {
namespace {

// Only the last four characters are lowercased and compared, so "LIST.TXT" also gives
// comma-separated text; every other name goes to WorkbookFormatFor.
WorkbookFormat FormatOf(const std::string& path) {
    std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : path;
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == ".txt") return WorkbookFormat::Csv;
    return WorkbookFormatFor(path);
}

}  // namespace

CSpreadSheet::CSpreadSheet(const std::string& path, const std::string& sheetName) : m_path(path), m_sheet(sheetName) {
    m_writer = WorkbookWriter::Create(path, FormatOf(path), m_detail);
    // A sheet that cannot be added drops the writer too, so IsOpen reports both failures alike.
    if (m_writer && !m_writer->AddSheet(sheetName, m_detail)) m_writer.reset();
    if (!m_writer) m_lastError = "Error in opening file\n";
}

// Commits only when neither Commit nor Discard ran, so a sheet left open still lands in place.
CSpreadSheet::~CSpreadSheet() {
    if (!m_done && m_writer) Commit();
}

bool CSpreadSheet::AddHeaders(const std::vector<std::string>& fieldNames) {
    if (!m_writer || m_headersWritten || m_done) {
        m_lastError = "Problems with adding headers\n";
        return false;
    }
    std::set<std::string> seen;
    for (const std::string& name : fieldNames) {
        // A repeated title is refused before anything changes: {"A","B","A"} fails on the second
        // "A" and keeps the earlier header.
        if (!seen.insert(name).second) {
            m_lastError = "Duplicate header row field:" + name + "\n";
            return false;
        }
    }
    if (fieldNames.size() < m_headers.size()) {
        m_lastError = "Number of columns in new header row cannot be less than the number of columns in previous header row";
        return false;
    }
    m_headers = fieldNames;
    return true;
}

bool CSpreadSheet::WriteHeaders() {
    // The header row is written lazily and once, which is why AddHeaders may replace it until the
    // first row or Commit.
    if (m_headersWritten) return true;
    if (!m_writer->WriteRow(m_headers, m_detail)) {
        m_lastError = "Error writing file\n";
        return false;
    }
    m_headersWritten = true;
    return true;
}

bool CSpreadSheet::AddRow(const std::vector<std::string>& rowValues) {
    if (m_headers.empty()) {
        m_lastError = "No header row. Add header row first\n";
        return false;
    }
    // Shorter rows are accepted; only the values given go to the writer.
    if (rowValues.size() > m_headers.size()) {
        m_lastError = "Number of columns to be added cannot be greater than the number of fields\n";
        return false;
    }
    if (!m_writer || m_done || !WriteHeaders() || !m_writer->WriteRow(rowValues, m_detail)) {
        m_lastError = "Error writing file\n";
        return false;
    }
    ++m_rows;
    return true;
}

bool CSpreadSheet::Commit() {
    if (m_done || !m_writer) {
        m_lastError = "Error writing file\n";
        return false;
    }
    // Set before writing, so a failed Commit is not retried by the destructor and a second call is
    // refused.
    m_done = true;
    // A sheet without rows still carries its header.
    if (!m_headers.empty() && !WriteHeaders()) {
        m_writer.reset();
        return false;
    }
    if (!m_writer->Commit(m_detail)) {
        m_lastError = "Error writing file\n";
        m_writer.reset();
        return false;
    }
    return true;
}

void CSpreadSheet::Discard() {
    m_done = true;
    m_writer.reset();
}

}  // namespace dovl
