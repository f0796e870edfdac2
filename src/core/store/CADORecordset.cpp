/*
 * Runs a query through the database's PrepareBound, steps it to the end and copies every row into
 * memory as typed cells, then serves field reads from those cells at the cursor row. Open sets
 * each cell's kind from SQLite's storage class combined with the kind the column's declared type
 * implies, and the conversion helpers below turn a cell into the C++ type asked for. Reads by name
 * go through Find and by index through At; both give null past the last row, which makes every
 * getter return false. Errors are kept on the recordset as a formatted report, never thrown.
 */
#include "store/CADORecordset.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sqlcipher/sqlite3.h>

#include "store/CADODatabase.h"

namespace dovl {
namespace {

using Kind = CADORecordset::FieldKind;

// Copies the text and upper-cases it byte by byte; a null pointer gives an empty string, which
// DeclaredKind reads as an undeclared column.
std::string Upper(const char* s) {
    std::string out = s ? s : "";
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool Has(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }

// The kind a declared column type stands for; Null when undeclared (expressions).
Kind DeclaredKind(const char* decl) {
    // The tests are substring matches tried in order, and the first that fits wins: "DATETIME"
    // gives Date, "YESNO" Boolean, "LONG" or "BIGINT" Integer, and "MEMO" or "TEXT(50)" falls
    // through to Text. Only "BIT" must match the whole name.
    std::string d = Upper(decl);
    if (d.empty()) return Kind::Null;
    if (Has(d, "DATE") || Has(d, "TIME")) return Kind::Date;
    if (Has(d, "YESNO") || d == "BIT" || Has(d, "BOOL") || Has(d, "LOGICAL")) return Kind::Boolean;
    if (Has(d, "SINGLE")) return Kind::Single;
    if (Has(d, "DOUBLE") || Has(d, "REAL") || Has(d, "FLOAT")) return Kind::Double;
    if (Has(d, "CURRENCY") || Has(d, "DECIMAL") || Has(d, "NUMERIC") || Has(d, "MONEY")) return Kind::Decimal;
    if (Has(d, "INT") || Has(d, "LONG") || Has(d, "COUNTER") || Has(d, "BYTE") || Has(d, "SHORT")) return Kind::Integer;
    return Kind::Text;
}

// Unequal lengths fail at once; otherwise each byte pair is compared after tolower.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

// Non-finite values get fixed words, NaN found by self-inequality. %.*g picks the shorter form:
// with 20 digits 2.5 prints "2.5", 1e21 prints "1e+21", and 0.1 prints "0.10000000000000000555";
// only text with neither a point nor an exponent gets the trailing point.
std::string FloatToFieldText(double value, int digits) {
    if (!std::isfinite(value)) return value != value ? "nan" : (value > 0 ? "inf" : "-inf");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, value);
    std::string s = buf;
    if (s.find_first_of(".e") == std::string::npos) s += '.';
    return s;
}

CADORecordset::CADORecordset(CADODatabase& db) : m_db(db) {}

// Keeps the query text and the last error, so Open with an empty source reruns the same query and
// an error recorded before Close survives it.
void CADORecordset::Close() {
    m_open = false;
    m_columns.clear();
    m_rows.clear();
    m_pos = 0;
}

// The report embeds the stored query and the code as eight hex digits; SQLITE_MISUSE (21) shows as
// "00000015".
void CADORecordset::RecordError(int code, const std::string& description) {
    m_dwLastError = static_cast<std::uint32_t>(code);
    m_strErrorDescription = description;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%08lx", static_cast<unsigned long>(m_dwLastError));
    m_strLastError = "Query = " + m_strQuery + "\n" + "CADORecordset Error\n\tCode = " + buf + "\n\tCode meaning = " +
                     DbCodeMeaning(m_dwLastError) + "\n\tSource = SQLCipher\n\tDescription = " + description + "\n";
}

bool CADORecordset::Open(const std::string& source, const std::vector<SqlParam>& params) {
    return Open(source, OpenOption::openUnknown, params);
}

bool CADORecordset::Open(const std::string& source, OpenOption option, const std::vector<SqlParam>& params) {
    // Closing first means a failed Open never leaves the previous rows readable.
    Close();
    // An empty source reuses the stored query. Leading whitespace is stripped from the stored text
    // itself, so "\n  SELECT 1" becomes "SELECT 1", and that trimmed text is what error reports
    // show.
    if (!source.empty()) m_strQuery = source;
    size_t lead = m_strQuery.find_first_not_of(" \t\r\n");
    // All-blank text gives npos; setting lead to the size makes erase empty the query.
    if (lead == std::string::npos) lead = m_strQuery.size();
    m_strQuery.erase(0, lead);
    std::string sql;
    switch (option) {
    case OpenOption::openUnknown:
    case OpenOption::openQuery: sql = m_strQuery; break;
    case OpenOption::openTable: {
        std::string name = m_strQuery;
        // A bracket inside the name would end the [..] quoting early, so such names are refused
        // instead of being spliced into the statement.
        if (name.empty() || name.find_first_of("[]") != std::string::npos) {
            RecordError(SQLITE_MISUSE, "not a table name");
            return false;
        }
        sql = "SELECT * FROM [" + name + "]";
        break;
    }
    default:  // stored procedures do not exist in this store
        RecordError(SQLITE_MISUSE, "stored procedures are not supported");
        return false;
    }
    int code = 0;
    std::string description;
    // On a null statement the error comes from the code and description that PrepareBound fills.
    sqlite3_stmt* stmt = m_db.PrepareBound(sql, params, code, description);
    if (!stmt) {
        RecordError(code, description);
        return false;
    }
    int n = sqlite3_column_count(stmt);
    // Declared kinds are worked out once per column, since sqlite3_column_decltype depends on the
    // statement and not on the row.
    std::vector<Kind> declared(static_cast<size_t>(n));
    m_columns.resize(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) {
        const char* name = sqlite3_column_name(stmt, c);
        m_columns[static_cast<size_t>(c)] = name ? name : "";
        // Expression columns have no declared type, so their kind is Null here and the storage
        // class alone decides each cell.
        declared[static_cast<size_t>(c)] = DeclaredKind(sqlite3_column_decltype(stmt, c));
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<Cell> row(static_cast<size_t>(n));
        for (int c = 0; c < n; ++c) {
            Cell& cell = row[static_cast<size_t>(c)];
            int type = sqlite3_column_type(stmt, c);
            Kind decl = declared[static_cast<size_t>(c)];
            // A SQL NULL leaves the default cell, whose kind is Null.
            if (type == SQLITE_NULL) continue;
            if (type == SQLITE_INTEGER) {
                // The value is also kept in d so double reads work on integers. Booleans and
                // float-like declarations keep their kind: 1 in a YESNO column is Boolean, 3 in a
                // DOUBLE column is Double, and an integer in a DATETIME or TEXT column is Integer.
                cell.i = sqlite3_column_int64(stmt, c);
                cell.d = static_cast<double>(cell.i);
                cell.kind = decl == Kind::Boolean ? Kind::Boolean
                          : (decl == Kind::Double || decl == Kind::Single || decl == Kind::Decimal) ? decl
                                                                                                     : Kind::Integer;
            } else if (type == SQLITE_FLOAT) {
                cell.d = sqlite3_column_double(stmt, c);
                // A float in a SINGLE or DECIMAL column keeps that kind, which ToText uses to
                // choose 10 or 20 digits; anywhere else, an INTEGER column included, it is Double.
                cell.kind = (decl == Kind::Single || decl == Kind::Decimal) ? decl : Kind::Double;
            } else {
                // Text and blobs both land here; the length is asked after the text so it is that
                // of the text form, and embedded zero bytes are kept.
                const unsigned char* t = sqlite3_column_text(stmt, c);
                cell.s.assign(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
                cell.kind = decl == Kind::Date ? Kind::Date : Kind::Text;
                if (cell.kind == Kind::Text && cell.s.empty()) cell.kind = Kind::Null;  // empty reads as null
            }
        }
        m_rows.push_back(std::move(row));
    }
    // Any end other than SQLITE_DONE, such as a locked file or a runtime error, drops the rows
    // read so far. The message and extended code are read before ReleaseStatement so the report
    // describes the failed step.
    if (rc != SQLITE_DONE) {
        std::string msg = sqlite3_errmsg(m_db.GetActiveConnection());
        int ext = sqlite3_extended_errcode(m_db.GetActiveConnection());
        m_db.ReleaseStatement(stmt);
        // Close leaves the error fields alone, so calling RecordError after it keeps the record.
        Close();
        RecordError(ext, msg);
        return false;
    }
    m_db.ReleaseStatement(stmt);
    // With no rows the cursor is at once past the end, so IsEOF is true.
    m_open = true;
    m_pos = 0;
    return true;
}

// type = 'table' leaves out views, indexes and triggers, and every row gets TABLE_TYPE 'TABLE'.
bool CADORecordset::OpenSchema() {
    return Open("SELECT name AS TABLE_NAME, 'TABLE' AS TABLE_TYPE FROM sqlite_master WHERE type = 'table' "
                "AND name NOT LIKE 'sqlite_%' ORDER BY name");
}

std::string CADORecordset::GetFieldName(int index) const {
    if (index < 0 || index >= GetFieldCount()) return {};
    return m_columns[static_cast<size_t>(index)];
}

// Null when the set is closed, the cursor is past the last row or the index is out of range; every
// getter turns that null into false.
const CADORecordset::Cell* CADORecordset::At(int index) const {
    if (IsEOF() || index < 0 || index >= GetFieldCount()) return nullptr;
    return &m_rows[m_pos][static_cast<size_t>(index)];
}

// The first matching column wins, so with duplicate result names (SELECT a.x, b.x) the later one
// is reachable only by index.
const CADORecordset::Cell* CADORecordset::Find(const std::string& name) const {
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (EqualNoCase(m_columns[c], name)) return At(static_cast<int>(c));
    return nullptr;
}

namespace {

// Null reads as 0 with success, and a true boolean gives -1. Floats, text and dates fail with v
// left 0, so 3 stored in a DOUBLE column cannot be read as an integer.
bool ToInt(const CADORecordset::Cell* c, long long& v) {
    v = 0;
    if (!c) return false;
    switch (c->kind) {
    case Kind::Null: return true;
    case Kind::Integer: v = c->i; return true;
    case Kind::Boolean: v = c->i ? -1 : 0; return true;
    default: return false;
    }
}

// Only a missing cell fails. Integer cells work because Open also stored their value in d; a
// boolean cell reads 0 even when true, since its kind is not listed.
bool ToDouble(const CADORecordset::Cell* c, double& v) {
    v = 0;
    if (!c) return false;
    switch (c->kind) {
    case Kind::Integer:
    case Kind::Single:
    case Kind::Double:
    case Kind::Decimal: v = c->d; return true;
    default: return true;  // null and other kinds read as 0
    }
}

// Only Boolean cells convert; an integer 1 from a column not declared YESNO, BIT or BOOL fails.
bool ToBool(const CADORecordset::Cell* c, bool& v) {
    v = false;
    if (!c) return false;
    if (c->kind == Kind::Null) return true;
    if (c->kind != Kind::Boolean) return false;
    v = c->i != 0;
    return true;
}

// Only Date cells convert, that is text from a DATE- or TIME-declared column; an integer in such a
// column is Integer kind and fails, and text ParseDateTime rejects fails with an empty optional.
bool ToDate(const CADORecordset::Cell* c, std::optional<DateTime>& v) {
    v.reset();
    if (!c) return false;
    if (c->kind == Kind::Null) return true;
    if (c->kind != Kind::Date) return false;
    // Open turns empty text into Null only for Text cells, so an empty date text arrives here and
    // reads as no date, with success.
    if (c->s.empty()) return true;
    v = ParseDateTime(c->s);
    return v.has_value();
}

// Every kind converts, so only a missing cell or an unparsable date fails. Integer 42 gives "42",
// a true Boolean "T", Double 2.0 "2." and Decimal 0.1 "0.10000000000000000555".
bool ToText(const CADORecordset::Cell* c, std::string& v, const char* fmt) {
    v.clear();
    if (!c) return false;
    switch (c->kind) {
    case Kind::Null: return true;
    case Kind::Text: v = c->s; return true;
    case Kind::Integer: v = std::to_string(c->i); return true;
    case Kind::Single: v = FloatToFieldText(c->d, 10); return true;
    case Kind::Double:
    case Kind::Decimal: v = FloatToFieldText(c->d, 20); return true;
    case Kind::Boolean: v = c->i ? "T" : "F"; return true;
    case Kind::Date: {
        auto d = ParseDateTime(c->s);
        if (!d) return false;
        v = d->Format(fmt ? fmt : "%Y-%m-%d %H:%M:%S");
        return true;
    }
    }
    // Reached only when kind holds a value outside the enumeration.
    return false;
}

}  // namespace

// ToInt sets v even on failure, so value is 0 then; otherwise the 64-bit value is narrowed to int.
bool CADORecordset::GetFieldValue(const std::string& name, int& value) const {
    long long v;
    bool ok = ToInt(Find(name), v);
    value = static_cast<int>(v);
    return ok;
}
bool CADORecordset::GetFieldValue(int index, int& value) const {
    long long v;
    bool ok = ToInt(At(index), v);
    value = static_cast<int>(v);
    return ok;
}
// Narrowed through int32 so a 64-bit long still gets the 32-bit value: a stored 4294967295 reads
// as -1.
bool CADORecordset::GetFieldValue(const std::string& name, long& value) const {
    long long v;
    bool ok = ToInt(Find(name), v);
    value = static_cast<long>(static_cast<std::int32_t>(v));
    return ok;
}
bool CADORecordset::GetFieldValue(int index, long& value) const {
    long long v;
    bool ok = ToInt(At(index), v);
    value = static_cast<long>(static_cast<std::int32_t>(v));
    return ok;
}
// Narrowed through uint32, so a stored -1 reads as 4294967295.
bool CADORecordset::GetFieldValue(const std::string& name, unsigned long& value) const {
    long long v;
    bool ok = ToInt(Find(name), v);
    value = static_cast<std::uint32_t>(v);
    return ok;
}
bool CADORecordset::GetFieldValue(int index, unsigned long& value) const {
    long long v;
    bool ok = ToInt(At(index), v);
    value = static_cast<std::uint32_t>(v);
    return ok;
}
bool CADORecordset::GetFieldValue(const std::string& name, double& value) const { return ToDouble(Find(name), value); }
bool CADORecordset::GetFieldValue(int index, double& value) const { return ToDouble(At(index), value); }
bool CADORecordset::GetFieldValue(const std::string& name, bool& value) const { return ToBool(Find(name), value); }
bool CADORecordset::GetFieldValue(int index, bool& value) const { return ToBool(At(index), value); }
bool CADORecordset::GetFieldValue(const std::string& name, std::optional<DateTime>& value) const {
    return ToDate(Find(name), value);
}
bool CADORecordset::GetFieldValue(int index, std::optional<DateTime>& value) const { return ToDate(At(index), value); }
bool CADORecordset::GetFieldValue(const std::string& name, std::string& value, const char* fmt) const {
    return ToText(Find(name), value, fmt);
}
bool CADORecordset::GetFieldValue(int index, std::string& value, const char* fmt) const {
    return ToText(At(index), value, fmt);
}

// Any failure, a missing column included, gives an empty string, so callers cannot tell it from
// null or empty text.
std::string CADORecordset::GetFieldText(const std::string& name) const {
    std::string v;
    if (!ToText(Find(name), v, nullptr)) return {};
    return v;
}

}  // namespace dovl
