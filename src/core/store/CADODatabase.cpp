/*
 * Gives an SQLCipher database file the interface of a provider-style connection. Connection
 * strings are built here and parsed for their Data Source and password. Open and Create key the
 * file and probe it, and Execute runs one statement at a time. Each statement goes through
 * TranslateJetSql, is prepared once, cached by its untranslated text, bound from SqlParam values
 * and reset after use. An ALTER TABLE ... DROP COLUMN text is done by rebuilding the table. Every
 * failure passes through RecordError, and CompactDatabase copies a database to a new file over a
 * connection of its own.
 */
#include "store/CADODatabase.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "UiPort.h"
#include "store/JetSql.h"

namespace dovl {
namespace {

constexpr const char* kProvider = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";
// When the cache holds this many statements, all of them are finalized at once before the next one
// enters; single entries are never evicted.
constexpr size_t kMaxCachedStatements = 128;
// The builders, ParseConnectionString and MaskPassword must all use exactly this key.
constexpr const char* kPasswordKey = "Jet OLEDB:database password=";

// The connection string with its password replaced, for error texts.
std::string MaskPassword(const std::string& connection) {
    // Only the first password key is masked, up to the next ';' or the end: "...password=abc;X=1"
    // becomes "...password=***;X=1", and a string without the key comes back unchanged.
    size_t at = connection.find(kPasswordKey);
    if (at == std::string::npos) return connection;
    size_t start = at + std::strlen(kPasswordKey);
    size_t end = connection.find(';', start);
    return connection.substr(0, start) + "***" + (end == std::string::npos ? "" : connection.substr(end));
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// An empty password leaves the connection unkeyed and counts as success; a key must be set before
// the first read of the file.
bool KeyOn(sqlite3* db, const std::string& password) {
    if (password.empty()) return true;
    return sqlite3_key(db, password.data(), static_cast<int>(password.size())) == SQLITE_OK;
}

}  // namespace

// Codes 0x80040200 to 0x8004FFFF become an IDispatch number, the low 16 bits less 512: 0x80040203
// gives "IDispatch error #3". Other codes take SQLite's text; 0, or a code SQLite calls "unknown
// error", falls back to hex, so 0 gives "Unknown error 0x0".
std::string DbCodeMeaning(std::uint32_t code) {
    if (code >= 0x80040200u && code <= 0x8004FFFFu) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "IDispatch error #%d", static_cast<int>((code & 0xFFFF) - 512));
        return buf;
    }
    const char* s = sqlite3_errstr(static_cast<int>(code));
    if (s && code != 0 && std::string(s) != "unknown error") return s;
    char buf[64];
    std::snprintf(buf, sizeof buf, "Unknown error 0x%0lX", static_cast<unsigned long>(code));
    return buf;
}

// Folder and file name are joined as given, so the folder must end with its separator.
std::string CADODatabase::ConnectionString(const std::string& folder, const std::string& fileName, const std::string& password) {
    return std::string(kProvider) + folder + fileName + ";Persist Security Info=false;" + kPasswordKey + password + ";";
}

std::string CADODatabase::CompactSource(const std::string& path, const std::string& password) {
    return std::string(kProvider) + path + ";Persist Security Info=false;" + kPasswordKey + password;
}

std::string CADODatabase::CompactDestination(const std::string& path, const std::string& password) {
    return "Data Source=" + path + ";" + kPasswordKey + password;
}

// Keys are trimmed and compared exactly, case included. Parts without '=' and unknown keys are
// skipped, and a repeated key keeps its last value. The path is trimmed, but the password is taken
// as written: "Data Source= /d/a.db ;...password=pw;" gives "/d/a.db" and "pw". True only when a
// path was found.
bool CADODatabase::ParseConnectionString(const std::string& connection, std::string& path, std::string& password) {
    path.clear();
    password.clear();
    // Split at ';' except inside the password, which runs to the next ';' (or the end).
    size_t pos = 0;
    while (pos < connection.size()) {
        size_t end = connection.find(';', pos);
        if (end == std::string::npos) end = connection.size();
        std::string part = connection.substr(pos, end - pos);
        size_t eq = part.find('=');
        if (eq != std::string::npos) {
            std::string key = Trim(part.substr(0, eq));
            std::string value = part.substr(eq + 1);
            if (key == "Data Source") path = Trim(value);
            else if (key == "Jet OLEDB:database password") password = value;
        }
        pos = end + 1;
    }
    return !path.empty();
}

CADODatabase::CADODatabase() = default;

CADODatabase::~CADODatabase() { Close(); }

// Each failure overwrites the last one. It keeps the code and the bare description, and builds a
// report that prints the code as eight hex digits (14 as "0000000e") beside its meaning and shows
// the connection string masked.
void CADODatabase::RecordError(int code, const std::string& description) {
    m_dwLastError = static_cast<std::uint32_t>(code);
    m_strErrorDescription = description;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%08lx", static_cast<unsigned long>(m_dwLastError));
    m_strLastError = "Connection String = " + MaskPassword(m_strConnection) + "\n" + "CADODataBase Error\n\tCode = " +
                     buf + "\n\tCode meaning = " + DbCodeMeaning(m_dwLastError) + "\n\tSource = SQLCipher\n\tDescription = " +
                     description + "\n";
}

// Create insists the file is absent and open that it exists, so neither call overwrites or invents
// a database. The order is fixed: open, key, busy handler, probe, extended codes, functions. Any
// failure closes the handle and leaves m_db null; only full success sets m_db and m_path.
bool CADODatabase::OpenFile(bool create) {
    std::string path, password;
    if (!ParseConnectionString(m_strConnection, path, password)) {
        RecordError(SQLITE_MISUSE, "the connection string names no data source");
        return false;
    }
    std::error_code ec;
    // With an error_code, a path whose existence cannot be checked counts as absent.
    bool exists = std::filesystem::exists(path, ec);
    if (create && exists) {
        RecordError(SQLITE_CANTOPEN, "the file already exists: " + path);
        return false;
    }
    if (!create && !exists) {
        RecordError(SQLITE_CANTOPEN, "could not find file '" + path + "'");
        return false;
    }
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_FULLMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        RecordError(rc, db ? sqlite3_errmsg(db) : "cannot open the database file");
        sqlite3_close(db);
        return false;
    }
    if (!KeyOn(db, password)) {
        RecordError(SQLITE_AUTH, "the database key could not be set");
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_handler(db, &CADODatabase::OnBusy, this);
    // A wrong key or a damaged file shows on the first read.
    rc = sqlite3_exec(db, create ? "PRAGMA user_version = 1" : "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        RecordError(rc, sqlite3_errmsg(db));
        sqlite3_close(db);
        // Only a file this call created is removed.
        if (create) ::unlink(path.c_str());
        return false;
    }
    if (create) ::chmod(path.c_str(), 0600);
    sqlite3_extended_result_codes(db, 1);
    RegisterJetFunctions(db);
    m_db = db;
    m_path = path;
    return true;
}

// The two trailing strings are ignored. An empty connection keeps the previous m_strConnection, so
// Open("") reopens the same file after Close. The open handle and its cached statements are closed
// first, even if the new open then fails.
bool CADODatabase::Open(const std::string& connection, const std::string&, const std::string&) {
    Close();
    if (!connection.empty()) m_strConnection = connection;
    return OpenFile(false);
}

bool CADODatabase::Create(const std::string& connection) {
    Close();
    if (!connection.empty()) m_strConnection = connection;
    return OpenFile(true);
}

int CADODatabase::OnBusy(void* self, int count) {
    // Another connection holds the file: retry with growing pauses until the limit is reached,
    // then the statement fails with "database is locked".
    auto* db = static_cast<CADODatabase*>(self);
    // Count 0 starts one wait, and later calls measure from it. Each retry calls m_whileBusy, then
    // sleeps the next pause from the table (100 ms after it), cut to the time left. With a 30 ms
    // limit the pauses run about 1, 2, 5, 10, then 12 instead of 15, and the next call returns 0.
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) db->m_busySince = now;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - db->m_busySince).count();
    if (waited >= db->m_busyLimitMs) return 0;
    if (db->m_whileBusy) db->m_whileBusy();
    static constexpr int kPausesMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50};
    const int pause = count < static_cast<int>(std::size(kPausesMs)) ? kPausesMs[count] : 100;
    const long long left = db->m_busyLimitMs - waited;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(pause, left)));
    return 1;
}

long long CADODatabase::LastInsertId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }

// Close needs this before closing, and DropColumn needs it before the schema changes.
void CADODatabase::FinalizeCache() {
    for (auto& [sql, stmt] : m_cache) sqlite3_finalize(stmt);
    m_cache.clear();
}

void CADODatabase::Close() {
    if (!m_db) return;
    FinalizeCache();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_path.clear();
}

// Returns a statement owned by m_cache, or null with code and description set. Text is bound with
// SQLITE_STATIC, so the strings in params must outlive the stepping. Execute meets this because
// params lives through the call and ReleaseStatement clears the bindings before it returns.
// Callers hand the statement back through ReleaseStatement, never sqlite3_finalize.
sqlite3_stmt* CADODatabase::PrepareBound(const std::string& sql, const std::vector<SqlParam>& params, int& code,
                                         std::string& description) {
    if (!m_db) {
        code = SQLITE_MISUSE;
        description = "the connection is not open";
        return nullptr;
    }
    sqlite3_stmt* stmt = nullptr;
    auto it = m_cache.find(sql);
    if (it != m_cache.end()) {
        stmt = it->second;
    } else {
        std::string translated = TranslateJetSql(sql);
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(m_db, translated.c_str(), static_cast<int>(translated.size()), &stmt, &tail);
        if (rc != SQLITE_OK || !stmt) {
            // SQLITE_OK with no statement means the text held only blanks or comments.
            code = rc == SQLITE_OK ? SQLITE_MISUSE : sqlite3_extended_errcode(m_db);
            description = rc == SQLITE_OK ? "empty statement" : sqlite3_errmsg(m_db);
            sqlite3_finalize(stmt);
            return nullptr;
        }
        while (tail && *tail && (*tail == ' ' || *tail == ';' || *tail == '\n' || *tail == '\r' || *tail == '\t')) ++tail;
        // Blanks and semicolons after the first statement are allowed; "DELETE FROM a; DELETE FROM
        // b" is refused before it enters the cache.
        if (tail && *tail) {
            sqlite3_finalize(stmt);
            code = SQLITE_MISUSE;
            description = "only one statement may be run at a time";
            return nullptr;
        }
        if (m_cache.size() >= kMaxCachedStatements) FinalizeCache();
        m_cache.emplace(sql, stmt);
    }
    int expected = sqlite3_bind_parameter_count(stmt);
    // With two placeholders and one value, nothing is bound and the cached statement stays as it
    // was.
    if (expected != static_cast<int>(params.size())) {
        code = SQLITE_RANGE;
        description = "the statement takes " + std::to_string(expected) + " values, " + std::to_string(params.size()) + " given";
        return nullptr;
    }
    for (int i = 0; i < expected; ++i) {
        const auto& v = params[static_cast<size_t>(i)].value();
        int rc = SQLITE_OK;
        // Empty values bind as NULL, int64 and double as themselves, and anything else as text;
        // placeholders count from 1.
        if (std::holds_alternative<std::monostate>(v)) rc = sqlite3_bind_null(stmt, i + 1);
        else if (auto p = std::get_if<std::int64_t>(&v)) rc = sqlite3_bind_int64(stmt, i + 1, *p);
        else if (auto d = std::get_if<double>(&v)) rc = sqlite3_bind_double(stmt, i + 1, *d);
        else {
            const std::string& s = std::get<std::string>(v);
            rc = sqlite3_bind_text(stmt, i + 1, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
        }
        if (rc != SQLITE_OK) {
            code = rc;
            description = sqlite3_errmsg(m_db);
            ReleaseStatement(stmt);
            return nullptr;
        }
    }
    return stmt;
}

// The statement stays cached for reuse; only its run state and bound values are dropped.
void CADODatabase::ReleaseStatement(sqlite3_stmt* stmt) {
    if (!stmt) return;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

namespace {

// The table and column of "ALTER TABLE t DROP COLUMN c" (names bare or in brackets), or false.
bool ParseDropColumn(const std::string& sql, std::string& table, std::string& column) {
    // Words end at blanks or ';', a name in brackets is one word even with spaces, and an unclosed
    // bracket fails. Keywords match in any case, and exactly six words are needed: "alter table
    // [My T] drop column Age;" gives "My T" and "Age", while IF EXISTS makes it false.
    std::vector<std::string> words;
    size_t i = 0;
    while (i < sql.size()) {
        while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
        if (i >= sql.size()) break;
        size_t start = i;
        if (sql[i] == '[') {
            size_t close = sql.find(']', i);
            if (close == std::string::npos) return false;
            words.push_back(sql.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        while (i < sql.size() && !std::isspace(static_cast<unsigned char>(sql[i])) && sql[i] != ';') ++i;
        words.push_back(sql.substr(start, i - start));
        while (i < sql.size() && sql[i] == ';') ++i;
    }
    auto is = [&](size_t k, const char* w) { return k < words.size() && strcasecmp(words[k].c_str(), w) == 0; };
    if (words.size() != 6 || !is(0, "ALTER") || !is(1, "TABLE") || !is(3, "DROP") || !is(4, "COLUMN")) return false;
    table = words[2];
    column = words[5];
    return true;
}

// a"b becomes "a""b".
std::string Quote(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// True when the column list of a CREATE INDEX statement names the column.
bool IndexUsesColumn(const std::string& createIndex, const std::string& column) {
    // Without a parenthesized list, the index counts as using the column and is not recreated.
    // Each comma item is cut from its first character that is not a blank, quote or bracket up to
    // the next such character, and compared ignoring case, so `"Age" DESC` matches age.
    size_t open = createIndex.find('('), close = createIndex.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return true;
    std::string list = createIndex.substr(open + 1, close - open - 1);
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t comma = list.find(',', pos);
        if (comma == std::string::npos) comma = list.size();
        std::string item = list.substr(pos, comma - pos);
        size_t b = item.find_first_not_of(" \t\"[");
        size_t e = item.find_first_of(" \t\"]", b == std::string::npos ? 0 : b);
        if (b != std::string::npos && strcasecmp(item.substr(b, e == std::string::npos ? std::string::npos : e - b).c_str(), column.c_str()) == 0)
            return true;
        pos = comma + 1;
    }
    return false;
}

}  // namespace

// The new table is declared only from what table_info gives for each remaining column: name, type,
// NOT NULL, default and primary-key flag. The column to drop is matched ignoring case. Once the
// copy holds the data and takes the old name, the autoincrement counter and the indexes not using
// the column are put back.
bool CADODatabase::DropColumn(const std::string& table, const std::string& column) {
    struct Column {
        std::string name, type, dflt;
        bool notNull = false, pk = false;
    };
    std::vector<Column> kept;
    bool found = false;
    std::string createSql;
    std::vector<std::string> indexes;
    auto fail = [&](int code, const std::string& text) {
        RecordError(code, text);
        return false;
    };
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, ("PRAGMA table_info(" + Quote(table) + ")").c_str(), -1, &st, nullptr) != SQLITE_OK)
        return fail(sqlite3_extended_errcode(m_db), sqlite3_errmsg(m_db));
    while (sqlite3_step(st) == SQLITE_ROW) {
        Column c;
        auto text = [&](int k) {
            const unsigned char* t = sqlite3_column_text(st, k);
            return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
        };
        c.name = text(1);
        c.type = text(2);
        c.notNull = sqlite3_column_int(st, 3) != 0;
        c.dflt = text(4);
        c.pk = sqlite3_column_int(st, 5) != 0;
        if (strcasecmp(c.name.c_str(), column.c_str()) == 0) found = true;
        else kept.push_back(c);
    }
    sqlite3_finalize(st);
    if (!found) return fail(SQLITE_ERROR, "no such column: " + column);
    if (kept.empty()) return fail(SQLITE_ERROR, "cannot drop the only column of " + table);
    // Rows with null sql, such as automatic indexes, are left out; of the rest, only the table's
    // CREATE text and its indexes are kept.
    if (sqlite3_prepare_v2(m_db, "SELECT type, sql FROM sqlite_master WHERE tbl_name = ? AND sql IS NOT NULL", -1, &st, nullptr) !=
        SQLITE_OK)
        return fail(sqlite3_extended_errcode(m_db), sqlite3_errmsg(m_db));
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        if (type == "table") createSql = sql;
        else if (type == "index") indexes.push_back(sql);
    }
    sqlite3_finalize(st);
    const bool autoincrement = createSql.find("AUTOINCREMENT") != std::string::npos;
    // The numbering of an auto-numbered key goes on where it was, not at the highest row left.
    sqlite3_int64 sequence = -1;
    // Stays -1 when the table has no sqlite_sequence row; the counter is then left alone.
    if (autoincrement && sqlite3_prepare_v2(m_db, "SELECT seq FROM sqlite_sequence WHERE name = ?", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) sequence = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }

    std::string columns, names;
    for (const Column& c : kept) {
        if (!columns.empty()) {
            columns += ", ";
            names += ", ";
        }
        names += Quote(c.name);
        columns += Quote(c.name) + (c.type.empty() ? "" : " " + c.type);
        if (c.pk) columns += autoincrement ? " PRIMARY KEY AUTOINCREMENT" : " PRIMARY KEY";
        if (c.notNull) columns += " NOT NULL";
        if (!c.dflt.empty()) columns += " DEFAULT " + c.dflt;
    }
    // The copy is built as <table>__rebuild and takes the old name only after the data is in and
    // the old table is gone.
    const std::string temp = table + "__rebuild";
    const std::string steps[] = {
        "SAVEPOINT drop_column",
        "CREATE TABLE " + Quote(temp) + " (" + columns + ")",
        "INSERT INTO " + Quote(temp) + " (" + names + ") SELECT " + names + " FROM " + Quote(table),
        "DROP TABLE " + Quote(table),
        "ALTER TABLE " + Quote(temp) + " RENAME TO " + Quote(table),
    };
    // Cached statements are finalized so none stays compiled against the dropped table.
    FinalizeCache();
    // If any step fails, rolling back the savepoint leaves the table, its data and its indexes as
    // they were, and that step's error is recorded.
    for (const std::string& sql : steps) {
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::string msg = sqlite3_errmsg(m_db);
            int code = sqlite3_extended_errcode(m_db);
            sqlite3_exec(m_db, "ROLLBACK TO drop_column; RELEASE drop_column", nullptr, nullptr, nullptr);
            return fail(code, msg);
        }
    }
    // If the counter was 57 and the highest remaining key is 40, rewriting 57 makes the next row
    // get 58, not 41. Failures here are ignored and the drop stands.
    if (sequence >= 0) {
        // The rebuilt table holds its own row when it received rows; an empty one has none.
        for (const char* sql : {"DELETE FROM sqlite_sequence WHERE name = ?1",
                                "INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)"}) {
            if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) continue;
            sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_bind_parameter_count(st) > 1) sqlite3_bind_int64(st, 2, sequence);
            sqlite3_step(st);
            sqlite3_finalize(st);
        }
    }
    // Indexes that do not name the dropped column come back.
    for (const std::string& sql : indexes) {
        if (IndexUsesColumn(sql, column)) continue;
        sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(m_db, "RELEASE drop_column", nullptr, nullptr, nullptr);
    return true;
}

// Rows a statement returns are stepped through and dropped. The count is zeroed first, so a
// failure or a dropped column reports 0. On success it comes from sqlite3_changes, which after a
// statement that changes nothing still holds the last insert, update or delete count.
bool CADODatabase::Execute(const std::string& sql, const std::vector<SqlParam>& params) {
    m_nRecordsAffected = 0;
    {
        std::string table, column;
        if (m_db && params.empty() && ParseDropColumn(sql, table, column)) return DropColumn(table, column);
    }
    int code = 0;
    std::string description;
    sqlite3_stmt* stmt = PrepareBound(sql, params, code, description);
    if (!stmt) {
        RecordError(code, description);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE) {
        int ext = sqlite3_extended_errcode(m_db);
        std::string msg = sqlite3_errmsg(m_db);
        ReleaseStatement(stmt);
        RecordError(ext, msg);
        return false;
    }
    m_nRecordsAffected = sqlite3_changes(m_db);
    ReleaseStatement(stmt);
    return true;
}

// IMMEDIATE takes the write lock at once, so a locked file makes BeginTrans wait in OnBusy and
// fail here, not at the first write.
bool CADODatabase::BeginTrans() { return Execute("BEGIN IMMEDIATE"); }
bool CADODatabase::CommitTrans() {
    if (Execute("COMMIT")) return true;
    // A COMMIT that gave up (the file stayed locked, the disk is full) leaves the transaction
    // open; it is rolled back so the next transaction can begin. The commit's error is kept.
    if (m_db && !sqlite3_get_autocommit(m_db)) {
        const std::uint32_t code = m_dwLastError;
        const std::string description = m_strErrorDescription, text = m_strLastError;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_dwLastError = code;
        m_strErrorDescription = description;
        m_strLastError = text;
    }
    return false;
}
bool CADODatabase::RollbackTrans() { return Execute("ROLLBACK"); }

// Uses its own connection to the source and never touches m_db. The destination must be absent and
// the source present. Each failure is recorded and, when ui is given, also shown in a message box.
bool CADODatabase::CompactDatabase(const std::string& sourceConnection, const std::string& destinationConnection, UiPort* ui) {
    auto fail = [&](int code, const std::string& description) {
        RecordError(code, description);
        if (ui) ui->MessageBox(description, "", MsgIcon::None);
        return false;
    };
    std::string srcPath, srcPw, dstPath, dstPw;
    if (!ParseConnectionString(sourceConnection, srcPath, srcPw) || !ParseConnectionString(destinationConnection, dstPath, dstPw))
        return fail(SQLITE_MISUSE, "the connection string names no data source");
    std::error_code ec;
    if (std::filesystem::exists(dstPath, ec)) return fail(SQLITE_CANTOPEN, "Database '" + dstPath + "' already exists.");
    if (!std::filesystem::exists(srcPath, ec)) return fail(SQLITE_CANTOPEN, "Could not find file '" + srcPath + "'.");

    sqlite3* src = nullptr;
    // CREATE lets the attached destination be made; the source itself is known to exist.
    int rc = sqlite3_open_v2(srcPath.c_str(), &src, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = src ? sqlite3_errmsg(src) : "cannot open the source file";
        sqlite3_close(src);
        return fail(rc, msg);
    }
    // The key result is not checked; the sqlite_master count below fails on a wrong key.
    KeyOn(src, srcPw);
    sqlite3_busy_timeout(src, 10000);
    // The copy goes to a temporary file first, so the destination appears whole or not at all.
    std::string tmp = dstPath + ".compact." + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    // Binds text values, steps to the end and turns SQLITE_DONE into SQLITE_OK.
    auto exec = [&](const std::string& sql, const std::vector<std::string>& args) {
        sqlite3_stmt* st = nullptr;
        int r = sqlite3_prepare_v2(src, sql.c_str(), -1, &st, nullptr);
        for (size_t i = 0; r == SQLITE_OK && i < args.size(); ++i)
            r = sqlite3_bind_text(st, static_cast<int>(i + 1), args[i].c_str(), static_cast<int>(args[i].size()), SQLITE_TRANSIENT);
        if (r == SQLITE_OK) {
            while ((r = sqlite3_step(st)) == SQLITE_ROW) {}
            if (r == SQLITE_DONE) r = SQLITE_OK;
        }
        sqlite3_finalize(st);
        return r;
    };
    rc = exec("SELECT count(*) FROM sqlite_master", {});
    // The temporary file is attached under the destination password; sqlcipher_export then writes
    // the source's schema and data into it.
    if (rc == SQLITE_OK) rc = exec("ATTACH DATABASE ? AS compact_dest KEY ?", {tmp, dstPw});
    if (rc == SQLITE_OK) {
        rc = exec("SELECT sqlcipher_export('compact_dest')", {});
        int user = SQLITE_OK;
        if (rc == SQLITE_OK) {
            // The schema version travels with the copy.
            sqlite3_stmt* st = nullptr;
            int version = 0;
            if (sqlite3_prepare_v2(src, "PRAGMA main.user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                version = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
            user = exec("PRAGMA compact_dest.user_version = " + std::to_string(version), {});
        }
        // Detach runs whenever the attach succeeded, and an export error takes precedence over a
        // user_version error.
        exec("DETACH DATABASE compact_dest", {});
        if (rc == SQLITE_OK) rc = user;
    }
    std::string msg = sqlite3_errmsg(src);
    sqlite3_close(src);
    if (rc != SQLITE_OK) {
        ::unlink(tmp.c_str());
        return fail(rc, msg);
    }
    ::chmod(tmp.c_str(), 0600);
    // link() refuses an existing name: a destination that appeared meanwhile is never replaced.
    if (::link(tmp.c_str(), dstPath.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return fail(SQLITE_CANTOPEN, "Database '" + dstPath + "' already exists or cannot be written.");
    }
    ::unlink(tmp.c_str());
    return true;
}

}  // namespace dovl
