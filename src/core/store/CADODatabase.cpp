#include "store/CADODatabase.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "UiPort.h"
#include "store/JetSql.h"

namespace dovl {
namespace {

constexpr const char* kProvider = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";
constexpr size_t kMaxCachedStatements = 128;
constexpr const char* kPasswordKey = "Jet OLEDB:database password=";

// The connection string with its password replaced, for error texts.
std::string MaskPassword(const std::string& connection) {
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

bool KeyOn(sqlite3* db, const std::string& password) {
    if (password.empty()) return true;
    return sqlite3_key(db, password.data(), static_cast<int>(password.size())) == SQLITE_OK;
}

}  // namespace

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

std::string CADODatabase::ConnectionString(const std::string& folder, const std::string& fileName, const std::string& password) {
    return std::string(kProvider) + folder + fileName + ";Persist Security Info=false;" + kPasswordKey + password + ";";
}

std::string CADODatabase::CompactSource(const std::string& path, const std::string& password) {
    return std::string(kProvider) + path + ";Persist Security Info=false;" + kPasswordKey + password;
}

std::string CADODatabase::CompactDestination(const std::string& path, const std::string& password) {
    return "Data Source=" + path + ";" + kPasswordKey + password;
}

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

void CADODatabase::RecordError(int code, const std::string& description) {
    m_dwLastError = static_cast<std::uint32_t>(code);
    m_strErrorDescription = description;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%08lx", static_cast<unsigned long>(m_dwLastError));
    m_strLastError = "Connection String = " + MaskPassword(m_strConnection) + "\n" + "CADODataBase Error\n\tCode = " +
                     buf + "\n\tCode meaning = " + DbCodeMeaning(m_dwLastError) + "\n\tSource = SQLCipher\n\tDescription = " +
                     description + "\n";
}

bool CADODatabase::OpenFile(bool create) {
    std::string path, password;
    if (!ParseConnectionString(m_strConnection, path, password)) {
        RecordError(SQLITE_MISUSE, "the connection string names no data source");
        return false;
    }
    std::error_code ec;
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
    sqlite3_busy_timeout(db, (m_nConnectionTimeout > 0 ? m_nConnectionTimeout : 10) * 1000);
    // A wrong key or a damaged file shows on the first read.
    rc = sqlite3_exec(db, create ? "PRAGMA user_version = 1" : "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        RecordError(rc, sqlite3_errmsg(db));
        sqlite3_close(db);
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
            code = rc == SQLITE_OK ? SQLITE_MISUSE : sqlite3_extended_errcode(m_db);
            description = rc == SQLITE_OK ? "empty statement" : sqlite3_errmsg(m_db);
            sqlite3_finalize(stmt);
            return nullptr;
        }
        while (tail && *tail && (*tail == ' ' || *tail == ';' || *tail == '\n' || *tail == '\r' || *tail == '\t')) ++tail;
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
    if (expected != static_cast<int>(params.size())) {
        code = SQLITE_RANGE;
        description = "the statement takes " + std::to_string(expected) + " values, " + std::to_string(params.size()) + " given";
        return nullptr;
    }
    for (int i = 0; i < expected; ++i) {
        const auto& v = params[static_cast<size_t>(i)].value();
        int rc = SQLITE_OK;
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

void CADODatabase::ReleaseStatement(sqlite3_stmt* stmt) {
    if (!stmt) return;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

bool CADODatabase::Execute(const std::string& sql, const std::vector<SqlParam>& params) {
    m_nRecordsAffected = 0;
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

bool CADODatabase::BeginTrans() { return Execute("BEGIN IMMEDIATE"); }
bool CADODatabase::CommitTrans() { return Execute("COMMIT"); }
bool CADODatabase::RollbackTrans() { return Execute("ROLLBACK"); }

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
    KeyOn(src, srcPw);
    sqlite3_busy_timeout(src, 10000);
    // The copy goes to a temporary file first, so the destination appears whole or not at all.
    std::string tmp = dstPath + ".compact." + std::to_string(::getpid());
    ::unlink(tmp.c_str());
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
