/*
 * Builds new database files holding the program's tables, indexes and starting rows, and adds to
 * an open file what it may lack. CreateDatabaseFile makes a keyed file under a temporary name,
 * fills it through CreateSchema in one transaction and only then hard-links it to the target name,
 * so that name never shows a half-built file. The Ensure and Upgrade functions work on an open
 * connection; AccountDatabaseFileName maps an account to its file name.
 */
#include "store/Schema.h"

#include <filesystem>
#include <unistd.h>

#include "platform/ProgramFolder.h"
#include "store/CADODatabase.h"
#include "store/CADORecordset.h"

namespace dovl {
namespace {

// Column types keep their Access names; the recordset converts by them (DATETIME, YESNO,
// LONG, MEMO). Auto-numbered keys never reuse a number, as in the original store.
const char* const kTables[] = {
    "CREATE TABLE 用户表 (记录编号 INTEGER PRIMARY KEY AUTOINCREMENT, 组别 LONG, 姓名 TEXT(50), 称呼 TEXT(50), "
    "手机号码 TEXT(50), 性别 TEXT(10), 生日 DATETIME DEFAULT '1800-01-01 00:00:00', 状态 TEXT(50), 备注 MEMO)",
    "CREATE TABLE 用户复制表 (组别 LONG, 手机号码 TEXT(50))",
    "CREATE TABLE 目录表 (目录编号 INTEGER PRIMARY KEY AUTOINCREMENT, 目录名称 TEXT(100), 上级目录 LONG DEFAULT 0, "
    "目录全名 TEXT(255))",
    "CREATE TABLE 名片列自定义 (ID INTEGER PRIMARY KEY AUTOINCREMENT, vwName TEXT(100), vwWidth LONG, fldType LONG, "
    "isHide YESNO DEFAULT 0, tblName TEXT(50))",
    "CREATE TABLE 发送记录表 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 发送内容 MEMO, 发送时间 DATETIME, 发送模式 LONG DEFAULT 0, "
    "发送状态 TEXT(50), 发送成功统计 LONG DEFAULT 0, 发送失败统计 LONG DEFAULT 0, SMID MEMO, 自定义发送模式 LONG DEFAULT 0)",
    "CREATE TABLE 发送记录明细表 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 发送组ID LONG, 接收号码 TEXT(50), 发送内容 MEMO, "
    "发送时间 DATETIME, 发送模式 LONG DEFAULT 0, 拆分条数 LONG DEFAULT 0, 失败条数 LONG DEFAULT 0, 发送状态 TEXT(50), "
    "SMID TEXT(255))",
    "CREATE TABLE 回复记录表 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 回复号码 TEXT(50), 回复内容 MEMO, 回复时间 DATETIME)",
    "CREATE TABLE 状态回复表 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 手机号码 TEXT(50), JOBID TEXT(255), 状态 TEXT(50))",
    "CREATE TABLE 任务提醒表 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 提醒内容 MEMO, 提醒时间 DATETIME, 手机号码 MEMO, "
    "SmID TEXT(255), 状态 TEXT(50) DEFAULT '等待提醒', 提醒状态 YESNO DEFAULT 0)",
    "CREATE TABLE 系统选项表 (清除前备份 LONG DEFAULT 0, 开机自动运行 LONG DEFAULT 0, 插入分段信息 LONG DEFAULT 0, "
    "记录保存期限 LONG DEFAULT 90, 检查新版本 LONG DEFAULT 1, 短信落款 TEXT(255), 落款位置 LONG DEFAULT 0, "
    "发送生日祝福 LONG DEFAULT 0, 插入称呼 LONG DEFAULT 0, 发送时间 DATETIME, 生日祝福内容 MEMO, 生日已发日期 DATETIME)",
    "CREATE TABLE 帐号表 (帐号 TEXT(50), 用户 TEXT(50), 密码 TEXT(50), 记住密码 LONG DEFAULT 0, 主服务器 TEXT(255), "
    "备份服务器 TEXT(255), 权限类型 LONG DEFAULT 0)",
    "CREATE TABLE 短信互动表 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 手机号码 TEXT(50), 互动内容 MEMO, 消息类型 TEXT(50), "
    "是否已读 YESNO DEFAULT 0, 回复时间 DATETIME)",
    "CREATE TABLE 互动群组表 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 群组名称 TEXT(100))",
    "CREATE TABLE 互动群组成员表 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 群组ID LONG, 成员名称 TEXT(50))",
    "CREATE TABLE 日常用语目录表 (目录编号 INTEGER PRIMARY KEY AUTOINCREMENT, 目录名称 TEXT(100), 上级目录 LONG DEFAULT 0, "
    "备注 TEXT(255))",
    "CREATE TABLE 日常用语表 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 目录编号 LONG, 内容 MEMO)",
    "CREATE INDEX 用户表_手机号码 ON 用户表 (手机号码)",
    "CREATE INDEX 用户表_组别 ON 用户表 (组别)",
    "CREATE INDEX 用户复制表_组别 ON 用户复制表 (组别)",
    "CREATE INDEX 用户复制表_手机号码 ON 用户复制表 (手机号码)",
    "CREATE INDEX 发送记录明细表_发送组ID ON 发送记录明细表 (发送组ID)",
    "CREATE INDEX 发送记录明细表_接收号码 ON 发送记录明细表 (接收号码)",
    "CREATE INDEX 发送记录明细表_发送时间 ON 发送记录明细表 (发送时间)",
    "CREATE INDEX 发送记录表_发送时间 ON 发送记录表 (发送时间)",
    "CREATE INDEX 回复记录表_回复号码 ON 回复记录表 (回复号码)",
    "CREATE INDEX 短信互动表_手机号码 ON 短信互动表 (手机号码)",
};

// The system columns of the contact list, in their fixed order, with their widths.
const struct {
    const char* name;
    int width;
} kSystemColumns[] = {
    {"手机号码", 100}, {"姓名", 80}, {"称呼", 60}, {"性别", 50}, {"生日", 90}, {"状态", 60}, {"备注", 200},
};

}  // namespace

// Creation is all-or-nothing: any failed statement returns early and DbTransaction's destructor
// rolls back.
bool CreateSchema(CADODatabase& db) {
    DbTransaction tx(db);
    if (!tx.Active()) return false;
    for (const char* sql : kTables)
        if (!db.Execute(sql)) return false;
    // One visible row per system column, fldType 1, inserted in kSystemColumns order so the
    // AUTOINCREMENT IDs follow that order.
    for (const auto& col : kSystemColumns)
        if (!db.Execute("INSERT INTO 名片列自定义 (vwName, vwWidth, fldType, isHide, tblName) VALUES (?, ?, 1, 0, '用户表')",
                        {col.name, col.width}))
            return false;
    // Exactly one options row is inserted; its date columns are bound as SqlDate values, not text.
    if (!db.Execute("INSERT INTO 系统选项表 (清除前备份, 开机自动运行, 插入分段信息, 记录保存期限, 检查新版本, 短信落款, 落款位置, "
                    "发送生日祝福, 插入称呼, 发送时间, 生日祝福内容, 生日已发日期) VALUES (0, 0, 0, 90, 1, '', 0, 0, 0, ?, ?, ?)",
                    {SqlDate{{1900, 1, 1, 9, 0, 0}}, "祝您生日快乐，身体健康，万事如意！", SqlDate{{1900, 1, 1, 0, 0, 0}}}))
        return false;
    return tx.Commit();
}

bool CreateDatabaseFile(const std::string& path, const std::string& password, std::string* error) {
    std::error_code ec;
    // When exists cannot check, ec is set and the path is treated as absent.
    if (std::filesystem::exists(path, ec)) {
        if (error) *error = "the file already exists: " + path;
        return false;
    }
    // The process id keeps two processes from sharing a temporary; any leftover with that name is
    // removed because Create fails on an existing file.
    std::string tmp = path + ".new." + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    {
        // The inner scope ends db's lifetime, closing the connection before the file is linked
        // into place.
        CADODatabase db;
        if (!db.Create(CADODatabase::CompactDestination(tmp, password)) || !CreateSchema(db)) {
            if (error) *error = db.GetErrorDescription();
            db.Close();
            ::unlink(tmp.c_str());
            return false;
        }
    }
    // link fails when path already exists, so a file that appeared since the check is never
    // replaced; that caller gets an error and its temporary is removed.
    if (::link(tmp.c_str(), path.c_str()) != 0) {
        if (error) *error = "cannot create " + path;
        ::unlink(tmp.c_str());
        return false;
    }
    ::unlink(tmp.c_str());
    return true;
}

// Only missing files are created; the first failure ends the loop with error set, leaving later
// names unchecked.
bool EnsureTemplateDatabases(const std::string& folder, const std::string& password, std::string* error) {
    for (const char* name : {kTemplateDbName, kOfflineDbName}) {
        std::string path = folder + name;
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) continue;
        if (!CreateDatabaseFile(path, password, error)) return false;
    }
    return true;
}

// Returns true with no change when the table list already holds 失败号码表; a failed schema read fails
// the call without creating anything.
bool EnsureFailedNumberTable(CADODatabase& db) {
    CADORecordset rs(db);
    if (!rs.OpenSchema()) return false;
    for (; !rs.IsEOF(); rs.MoveNext())
        if (rs.GetFieldText("TABLE_TYPE") == "TABLE" && rs.GetFieldText("TABLE_NAME") == "失败号码表") return true;
    return db.Execute(kCreateFailedNumberTable);
}

bool EnsureRecordIndexes(CADODatabase& db) {
    // Databases made before these indexes existed get them when next opened for a session.
    static const char* const kIndexes[] = {
        "CREATE INDEX IF NOT EXISTS 发送记录明细表_发送组ID ON 发送记录明细表 (发送组ID)",
        "CREATE INDEX IF NOT EXISTS 发送记录明细表_接收号码 ON 发送记录明细表 (接收号码)",
        "CREATE INDEX IF NOT EXISTS 发送记录明细表_发送时间 ON 发送记录明细表 (发送时间)",
        "CREATE INDEX IF NOT EXISTS 发送记录表_发送时间 ON 发送记录表 (发送时间)",
    };
    bool ok = true;
    // Execute runs before ok is read, so every index is attempted after a failure too; the result
    // is false when any failed.
    for (const char* sql : kIndexes) ok = db.Execute(sql) && ok;
    return ok;
}

// The table result is held so the index step still runs when the table step fails; true needs
// both.
bool UpgradeAccountDatabase(CADODatabase& db) {
    const bool table = EnsureFailedNumberTable(db);
    return EnsureRecordIndexes(db) && table;
}

// An account that fails IsPlainFileName or contains ".." gives false with fileName unchanged;
// otherwise ".mdb" is appended, so abc gives abc.mdb.
bool AccountDatabaseFileName(const std::string& account, std::string& fileName) {
    if (!IsPlainFileName(account) || account.find("..") != std::string::npos) return false;
    fileName = account + ".mdb";
    return true;
}

}  // namespace dovl
