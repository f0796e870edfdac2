#pragma once
// One result set over a CADODatabase. The rows are read at Open (a static client-side
// cursor), so the cursor moves freely and the count is exact. Fields are read by column name
// (without regard to ASCII case) or 0-based index and converted to the type asked for.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "store/SqlParam.h"

namespace dovl {

class CADODatabase;

class CADORecordset {
public:
    enum class OpenOption { openUnknown = 0, openQuery = 1, openTable = 2, openStoredProc = 3 };

    // The stored kind of a value, as the conversions distinguish them.
    enum class FieldKind { Null, Integer, Single, Double, Decimal, Text, Date, Boolean };

    explicit CADORecordset(CADODatabase& db);
    ~CADORecordset() = default;

    bool Open(const std::string& source, const std::vector<SqlParam>& params);
    bool Open(const std::string& source = "", OpenOption option = OpenOption::openUnknown,
              const std::vector<SqlParam>& params = {});
    // The tables of the database: columns TABLE_NAME and TABLE_TYPE ("TABLE").
    bool OpenSchema();
    void Close();

    bool IsOpen() const { return m_open; }
    bool IsEOF() const { return !m_open || m_pos >= m_rows.size(); }
    bool IsBOF() const { return !m_open || m_rows.empty(); }
    void MoveFirst() { m_pos = 0; }
    void MoveNext() {
        if (m_pos < m_rows.size()) ++m_pos;
    }
    long GetRecordCount() const { return m_open ? static_cast<long>(m_rows.size()) : 0; }
    int GetFieldCount() const { return static_cast<int>(m_columns.size()); }
    std::string GetFieldName(int index) const;

    // integer (32-bit): integers give their value, booleans -1/0; null 0.
    bool GetFieldValue(const std::string& name, int& value) const;
    bool GetFieldValue(int index, int& value) const;
    // long and unsigned long: the stored 32-bit value.
    bool GetFieldValue(const std::string& name, long& value) const;
    bool GetFieldValue(int index, long& value) const;
    bool GetFieldValue(const std::string& name, unsigned long& value) const;
    bool GetFieldValue(int index, unsigned long& value) const;
    // double: floats and integers as they are; other kinds 0.
    bool GetFieldValue(const std::string& name, double& value) const;
    bool GetFieldValue(int index, double& value) const;
    // bool: only boolean fields.
    bool GetFieldValue(const std::string& name, bool& value) const;
    bool GetFieldValue(int index, bool& value) const;
    // date-time: only date fields; null gives an empty optional.
    bool GetFieldValue(const std::string& name, std::optional<DateTime>& value) const;
    bool GetFieldValue(int index, std::optional<DateTime>& value) const;
    // text: every kind converted (dates with `dateFormat`, default "%Y-%m-%d %H:%M:%S").
    bool GetFieldValue(const std::string& name, std::string& value, const char* dateFormat = nullptr) const;
    bool GetFieldValue(int index, std::string& value, const char* dateFormat = nullptr) const;
    // The text form of a field, empty for null and on any failure.
    std::string GetFieldText(const std::string& name) const;

    const std::string& GetLastErrorString() const { return m_strLastError; }
    const std::string& GetErrorDescription() const { return m_strErrorDescription; }
    std::uint32_t GetLastError() const { return m_dwLastError; }
    const std::string& GetQuery() const { return m_strQuery; }

    struct Cell {
        FieldKind kind = FieldKind::Null;
        std::int64_t i = 0;
        double d = 0;
        std::string s;
    };

private:
    const Cell* Find(const std::string& name) const;
    const Cell* At(int index) const;
    void RecordError(int code, const std::string& description);

    CADODatabase& m_db;
    std::string m_strQuery;
    std::string m_strLastError, m_strErrorDescription;
    std::uint32_t m_dwLastError = 0;
    bool m_open = false;
    std::vector<std::string> m_columns;
    std::vector<std::vector<Cell>> m_rows;
    size_t m_pos = 0;
};

// Text of a double as the recordset shows it: the shorter of fixed and exponent form with
// `digits` significant digits, a whole value keeping a trailing point ("3.").
std::string FloatToFieldText(double value, int digits);

}  // namespace dovl
