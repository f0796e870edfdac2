#pragma once
// One connection to a password-protected database file. Every operation answers true or
// false and records the error instead of throwing; nothing here talks to the person except
// CompactDatabase, which reports its failure through the given UiPort.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/SqlParam.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dovl {

class UiPort;

class CADODatabase {
public:
    // "Provider=...;Data Source=" + folder + file + ";Persist Security Info=false;Jet OLEDB:database password=" + pw + ";"
    static std::string ConnectionString(const std::string& folder, const std::string& fileName, const std::string& password);
    // The compaction forms: source "Provider=...;Data Source=<path>;...;password=<pw>",
    // destination "Data Source=<path>;Jet OLEDB:database password=<pw>".
    static std::string CompactSource(const std::string& path, const std::string& password);
    static std::string CompactDestination(const std::string& path, const std::string& password);
    // Reads "Data Source" and the database password out of a connection string.
    static bool ParseConnectionString(const std::string& connection, std::string& path, std::string& password);

    CADODatabase();
    ~CADODatabase();
    CADODatabase(const CADODatabase&) = delete;
    CADODatabase& operator=(const CADODatabase&) = delete;

    // Opens an existing file (a missing file is an error). Closes the current connection first.
    bool Open(const std::string& connection = "", const std::string& user = "", const std::string& password = "");
    // Creates a new, empty keyed file (mode 0600) and opens it; fails when the file exists.
    bool Create(const std::string& connection);
    bool Execute(const std::string& sql, const std::vector<SqlParam>& params = {});
    void Close();
    bool IsOpen() const { return m_db != nullptr; }

    bool BeginTrans();
    bool CommitTrans();
    bool RollbackTrans();

    sqlite3* GetActiveConnection() const { return m_db; }
    const std::string& GetLastErrorString() const { return m_strLastError; }
    const std::string& GetErrorDescription() const { return m_strErrorDescription; }
    std::uint32_t GetLastError() const { return m_dwLastError; }
    long GetRecordsAffected() const { return m_nRecordsAffected; }
    // Seconds to wait for a file locked by another connection before a statement gives up with
    // "database is locked" (0 = the default, kDefaultBusyLimitMs).
    void SetConnectionTimeout(int seconds) {
        m_nConnectionTimeout = seconds;
        m_busyLimitMs = seconds > 0 ? seconds * 1000 : kDefaultBusyLimitMs;
    }
    // The same in milliseconds; takes effect at once.
    static constexpr int kDefaultBusyLimitMs = 30000;
    void SetBusyLimitMs(int ms) { m_busyLimitMs = ms; }
    int BusyLimitMs() const { return m_busyLimitMs; }
    // Run on the calling thread between the retries of a locked write or read, so a window
    // can keep painting while another process holds the file.
    void SetWhileBusy(std::function<void()> callback) { m_whileBusy = std::move(callback); }
    // The row id given to the last row inserted on this connection.
    long long LastInsertId() const;
    // The path of the open file.
    const std::string& FilePath() const { return m_path; }

    // Copies the source database into a new destination file through a keyed export. Fails,
    // leaving an existing destination untouched, when the destination exists or the source
    // cannot be opened; the failure's description goes to `ui` (when given).
    bool CompactDatabase(const std::string& sourceConnection, const std::string& destinationConnection, UiPort* ui = nullptr);

    // For CADORecordset: a prepared statement for the Access-dialect text, with the values
    // bound; reset it with ReleaseStatement after use. Null on error (recorded by the caller).
    sqlite3_stmt* PrepareBound(const std::string& sql, const std::vector<SqlParam>& params, int& code, std::string& description);
    void ReleaseStatement(sqlite3_stmt* stmt);

private:
    bool OpenFile(bool create);
    // "ALTER TABLE t DROP COLUMN c", which this engine lacks: the table is rebuilt without the
    // column inside a savepoint, keeping its rows, keys and the indexes that do not use it.
    bool DropColumn(const std::string& table, const std::string& column);
    void RecordError(int code, const std::string& description);
    void FinalizeCache();
    static int OnBusy(void* self, int count);

    sqlite3* m_db = nullptr;
    std::string m_strConnection;
    std::string m_strLastError;
    std::string m_strErrorDescription;
    std::uint32_t m_dwLastError = 0;
    long m_nRecordsAffected = 0;
    int m_nConnectionTimeout = 0;
    int m_busyLimitMs = kDefaultBusyLimitMs;
    std::function<void()> m_whileBusy;
    std::chrono::steady_clock::time_point m_busySince;
    std::string m_path;
    std::unordered_map<std::string, sqlite3_stmt*> m_cache;
};

// Begins a transaction on construction; rolls it back on destruction unless committed.
class DbTransaction {
public:
    explicit DbTransaction(CADODatabase& db) : m_db(db), m_active(db.BeginTrans()) {}
    ~DbTransaction() {
        if (m_active) m_db.RollbackTrans();
    }
    bool Active() const { return m_active; }
    bool Commit() {
        if (!m_active) return false;
        m_active = false;
        return m_db.CommitTrans();
    }

private:
    CADODatabase& m_db;
    bool m_active;
};

// Text of an error for the error records: "Code meaning" of a code.
std::string DbCodeMeaning(std::uint32_t code);

}  // namespace dovl
