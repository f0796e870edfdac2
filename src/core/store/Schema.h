#pragma once
// The tables of a local database file, the template files made from them, and the one table
// that is created at run time.
#include <string>

namespace dovl {

class CADODatabase;

// File names of the template and the off-line database in the data folder.
inline constexpr const char* kTemplateDbName = "QorvDB.mdb";
inline constexpr const char* kOfflineDbName = "OffLineDB.mdb";

// The exact statement that creates the failed-number table when an account database lacks it.
inline constexpr const char* kCreateFailedNumberTable =
    "Create TABLE [失败号码表]([ID] COUNTER(1, 1) CONSTRAINT PK_TVIPLevel26 PRIMARY KEY, [手机号码] TEXT(50), "
    "[数量] Int, [状态] TEXT(50), [接收时间] DATETIME)";

// Creates every table of the template (not 失败号码表), the default column definitions,
// the one option row and the indexes, in one transaction, on an open, empty database.
bool CreateSchema(CADODatabase& db);

// Makes a new keyed database file holding the schema, whole or not at all (built under a
// temporary name, then linked into place). Fails when the file exists.
bool CreateDatabaseFile(const std::string& path, const std::string& password, std::string* error = nullptr);

// Creates the template and the off-line database in `folder` when they are missing.
bool EnsureTemplateDatabases(const std::string& folder, const std::string& password, std::string* error = nullptr);

// Reads the table list and creates 失败号码表 when it is missing. True when the table exists
// afterwards.
bool EnsureFailedNumberTable(CADODatabase& db);

// Creates the indexes of the record tables that an older database lacks (发送组ID, 接收号码 and
// 发送时间 of the details, 发送时间 of the batches). True when all exist afterwards.
bool EnsureRecordIndexes(CADODatabase& db);
// What opening an account database for a session adds to an older file: 失败号码表 and the
// record indexes.
bool UpgradeAccountDatabase(CADODatabase& db);

// The database file of an account: the account text + ".mdb". False for an account text that
// would name a file outside the data folder (path separators, "..", empty).
bool AccountDatabaseFileName(const std::string& account, std::string& fileName);

}  // namespace dovl
