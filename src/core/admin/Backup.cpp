/*
 * Makes keyed copies of the open database and brings tables back from such copies.
 * MakeDatabaseCopy compacts the live file into a temporary file, stamps it with the owning account
 * in 备份信息 and renames it over the target. BackupToFile, RotateExitBackup and BackupToService all
 * go through it; the last uploads the copy base64-encoded inside an XML document. Restoring runs
 * the other way: DownloadServiceBackup fetches the copy the service names into Restore.mdb.
 * RestoreData then attaches the chosen copy as restore_src, checks its integrity and owner, and
 * hands each ticked table to RestoreTable, which swaps it in inside a savepoint before the copy is
 * detached.
 */
#include "admin/Backup.h"

#include <curl/curl.h>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "UiPort.h"
#include "app/AppContext.h"
#include "app/LoginFlow.h"
#include "platform/DateTime.h"
#include "platform/Hash.h"
#include "platform/IniFile.h"
#include "service/ServiceClient.h"
#include "service/ServiceConventions.h"
#include "service/SysLog.h"
#include "service/XmlReply.h"
#include "store/Schema.h"

namespace dovl {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCaption = "提示";
constexpr const char* kSourceSchema = "restore_src";
// 1024 shifted left by 20 is 2^30 bytes (1 GiB). DownloadToFile gives it to curl as the size limit
// of a fetched copy.
constexpr std::uintmax_t kMaxDownloadBytes = 1024ull << 20;

std::string Stem(const std::string& path) { return fs::path(path).stem().string(); }

// The account a database file belongs to: its name without extension; the off-line database
// belongs to nobody.
std::string OwnerOf(const std::string& dbPath) {
    const std::string stem = Stem(dbPath);
    // Only stems are compared, so "/a/u1.mdb" and "u1.bak" both give "u1". A file whose stem
    // equals the off-line database's gives "", which RestoreData treats as an unknown owner.
    return stem == Stem(kOfflineDbName) ? std::string() : stem;
}

// Runs one statement with text values bound; SQLITE_OK or the error code.
int Run(sqlite3* db, const std::string& sql, const std::vector<std::string>& args = {}, std::string* firstColumn = nullptr) {
    sqlite3_stmt* st = nullptr;
    int r = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    // SQLite parameters are 1-based, so args[0] binds the first '?'. Binding stops at the first
    // failure, and that code is returned. SQLITE_TRANSIENT makes SQLite copy each value.
    for (size_t i = 0; r == SQLITE_OK && i < args.size(); ++i)
        r = sqlite3_bind_text(st, static_cast<int>(i + 1), args[i].c_str(), static_cast<int>(args[i].size()), SQLITE_TRANSIENT);
    if (r == SQLITE_OK) {
        bool first = true;
        // Every row is stepped through, so a statement runs to completion. Only the first row's
        // first column is kept, with NULL stored as "". With no rows, *firstColumn is left
        // untouched, so callers compare against a value they initialised themselves.
        while ((r = sqlite3_step(st)) == SQLITE_ROW) {
            if (first && firstColumn) {
                const unsigned char* t = sqlite3_column_text(st, 0);
                *firstColumn = t ? reinterpret_cast<const char*>(t) : "";
            }
            first = false;
        }
        // A finished statement is reported as SQLITE_OK, so callers test one value; any other step
        // result is passed back as is.
        if (r == SQLITE_DONE) r = SQLITE_OK;
    }
    // Runs on every path, including a failed prepare where st is still null; sqlite3_finalize does
    // nothing for null.
    sqlite3_finalize(st);
    return r;
}

// Marks a fresh copy with the account of the database it was made from.
bool StampCopy(const std::string& path, const std::string& password, const std::string& owner) {
    sqlite3* db = nullptr;
    // Opened without SQLITE_OPEN_CREATE, so the file must already exist. With an empty password
    // the copy is not keyed.
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok && !password.empty()) ok = sqlite3_key(db, password.data(), static_cast<int>(password.size())) == SQLITE_OK;
    // The table is dropped first, so even a copy of a restored database ends up with exactly one
    // row: the account from OwnerOf and the time of stamping.
    ok = ok && Run(db, "DROP TABLE IF EXISTS 备份信息") == SQLITE_OK &&
         Run(db, "CREATE TABLE 备份信息 (帐号 TEXT, 备份时间 TEXT)") == SQLITE_OK &&
         Run(db, "INSERT INTO 备份信息 (帐号, 备份时间) VALUES (?, ?)",
             {owner, DateTime::FromTimeT(std::time(nullptr)).ToString()}) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Replaces &, <, > and " by entities; every other byte, multibyte UTF-8 included, passes
// unchanged.
std::string XmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// "http://host[:port]/..." or https: the host and port part, lower case; "" for anything else.
std::string UrlHost(const std::string& url) {
    std::string rest;
    for (const char* scheme : {"http://", "https://"}) {
        const std::string s = scheme;
        if (url.size() > s.size() && url.compare(0, s.size(), s) == 0) rest = url.substr(s.size());
    }
    if (rest.empty()) return {};
    std::string host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.find('@') != std::string::npos || host.empty()) return {};  // no credentials in the address
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return host;
}

// Takes the text before the first '/', lower-cased; an address without '/' is returned whole. The
// result is compared with UrlHost's, so both keep any port.
std::string HostOf(const std::string& address) {
    std::string host = address.substr(0, address.find('/'));
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return host;
}

// This is the curl write callback. Returning anything other than size*n (here 0 once the stream
// has gone bad) makes curl stop with CURLE_WRITE_ERROR.
size_t WriteToFile(char* data, size_t size, size_t n, void* user) {
    auto* out = static_cast<std::ofstream*>(user);
    out->write(data, static_cast<std::streamsize>(size * n));
    return out->good() ? size * n : 0;
}

// Downloads `url` to `path` through a temporary file; false with a reason.
bool DownloadToFile(const std::string& url, const std::string& path, long limitMs, std::string& why) {
    // The process id in the name keeps two running instances from writing the same partial file.
    // The target is touched only by the final rename.
    const std::string tmp = path + ".part." + std::to_string(::getpid());
    CURL* curl = curl_easy_init();
    if (!curl) {
        why = "cannot start the transfer";
        return false;
    }
    long status = 0;
    CURLcode rc;
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        // Only http and https are allowed and redirects are not followed, so the bytes come from
        // the host DownloadServiceBackup checked. NOSIGNAL lets the timeout work without signals.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limitMs);
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxDownloadBytes));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out);
        // If the temporary file cannot be opened, this is reported as a write error without
        // contacting the server.
        rc = out ? curl_easy_perform(curl) : CURLE_WRITE_ERROR;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // Closing flushes the last buffered bytes. A flush failure only shows here, so a transfer
        // curl finished is still turned into a write error.
        out.close();
        if (rc == CURLE_OK && !out) rc = CURLE_WRITE_ERROR;
    }
    curl_easy_cleanup(curl);
    std::error_code ec;
    // Only status 200 counts: an error page with 404 or 500 is deleted rather than kept as a
    // database.
    if (rc != CURLE_OK || status != 200) {
        why = rc != CURLE_OK ? curl_easy_strerror(rc) : "HTTP " + std::to_string(status);
        fs::remove(tmp, ec);
        return false;
    }
    // Permissions are narrowed to owner read and write before the rename, so the file never
    // appears under its final name with wider rights.
    fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write, ec);
    fs::rename(tmp, path, ec);
    if (ec) {
        why = ec.message();
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace

// RestoreRequest::groups holds positions in this vector, so inserting a group shifts which one a
// ticked box restores. The vector is built once, on the first call.
const std::vector<RestoreGroup>& RestoreGroups() {
    static const std::vector<RestoreGroup> groups = {
        {"名片资料", {"目录表", "名片列自定义", "用户表", "用户复制表"}},
        {"日常用语", {"日常用语表", "日常用语目录表"}},
        {"短信记录", {"发送记录表", "发送记录明细表", "回复记录表", "失败号码表"}},
        {"短信提醒", {"任务提醒表"}},
        {"短信互动", {"互动群组表", "互动群组成员表", "短信互动表"}},
    };
    return groups;
}

bool MakeDatabaseCopy(AppContext& ctx, const std::string& target, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // fail sets *error on every refusal, so a caller passing a string always gets a reason with
    // false.
    if (!ctx.db.IsOpen()) return fail("the database is not open");
    const std::string source = ctx.db.FilePath();
    std::error_code ec;
    // When the target does not exist, equivalent reports an error and returns false, so a new file
    // is allowed. Only a path naming the open file itself is refused.
    if (fs::equivalent(source, target, ec)) return fail("a database cannot be copied onto itself");
    // The copy is built beside the target under a per-process name and renamed at the end. An
    // existing backup at target stays intact until a complete copy replaces it.
    const std::string tmp = target + ".copy." + std::to_string(::getpid());
    // Clears a leftover temporary file from an earlier failed run with the same process id.
    fs::remove(tmp, ec);
    CADODatabase worker;
    // Compacting writes a fresh database with the same key on both ends, so the copy opens with
    // ctx.DbPassword() like the live file.
    if (!worker.CompactDatabase(CADODatabase::CompactSource(source, ctx.DbPassword()),
                                CADODatabase::CompactDestination(tmp, ctx.DbPassword())))
        return fail(worker.GetLastErrorString());
    // A copy that cannot be stamped is discarded rather than left in place without an owner.
    if (!StampCopy(tmp, ctx.DbPassword(), OwnerOf(source))) {
        fs::remove(tmp, ec);
        return fail("the copy cannot be marked");
    }
    fs::rename(tmp, target, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return fail("the copy cannot be put in place");
    }
    return true;
}

bool BackupToFile(AppContext& ctx, UiPort& ui, const std::string& path) {
    std::string why;
    const bool ok = MakeDatabaseCopy(ctx, path, &why);
    if (!ok) WriteSysLog(ctx.InstallDir(), "数据备份失败: " + why);
    ui.MessageBox("数据备份到本地目录[" + path + "]" + (ok ? "成功!" : "失败!"), kCaption, MsgIcon::Information);
    return ok;
}

std::string ExitBackupPath(const AppContext& ctx, int slot) {
    // Any slot other than 0 or 1 maps to C. Example: user "u1" with slot 1 gives <install
    // dir>HisSaveFolder//Backupu1 B.bak.
    const char* letter = slot == 0 ? " A.bak" : slot == 1 ? " B.bak" : " C.bak";
    return ctx.InstallDir() + "HisSaveFolder//Backup" + ctx.session.UserName + letter;
}

int NextExitBackupSlot(const AppContext& ctx) {
    // A missing or out-of-range setting falls into slot 2.
    return ctx.ini.AutoSaveDBName == 0 || ctx.ini.AutoSaveDBName == 1 ? ctx.ini.AutoSaveDBName : 2;
}

bool RotateExitBackup(AppContext& ctx, std::string* error) {
    const int slot = NextExitBackupSlot(ctx);
    // Slots cycle 0, 1, 2, 0. Example: with AutoSaveDBName 1, this copy goes to B and the stored
    // value becomes 2.
    const int next = (slot + 1) % 3;
    // The next slot is saved before the copy is made, so the rotation advances even when the copy
    // fails, and the next exit writes a different file.
    ctx.SetupNewIni().WriteInt(kIniSection, "AutoSaveDBName", next);
    ctx.ini.AutoSaveDBName = next;
    std::error_code ec;
    // The folder is created on demand; an error here surfaces as MakeDatabaseCopy's failure to put
    // the copy in place.
    fs::create_directories(ctx.InstallDir() + "HisSaveFolder", ec);
    std::string why;
    const bool ok = MakeDatabaseCopy(ctx, ExitBackupPath(ctx, slot), &why);
    if (!ok) {
        WriteSysLog(ctx.InstallDir(), "退出时备份数据库失败: " + why);
        if (error) *error = why;
    }
    return ok;
}

bool BackupToService(AppContext& ctx, ServiceClient& client, UiPort& ui) {
    SessionInfo& s = ctx.session;
    if (!s.Online) {
        ui.MessageBox("您尚未在线登录!", kCaption, MsgIcon::None);
        return false;
    }
    if (!ui.Question("本次备份将覆盖上次备份到服务器的数据，是否继续？", "询问", MsgIcon::Question)) return false;
    ui.SetStatusText("正在备份数据到服务器.......");
    auto failed = [&] {
        ui.SetStatusText("备份数据到服务器失败!");
        ui.MessageBox("备份数据到服务器失败，请稍后重试!", kCaption, MsgIcon::None);
        return false;
    };
    // A fixed work file in the install folder, replaced on each upload and left in place
    // afterwards.
    const std::string work = ctx.InstallDir() + "backup.bak";
    std::string why, bytes;
    if (!MakeDatabaseCopy(ctx, work, &why) || !ReadFile(work, bytes)) {
        // An empty reason means the copy was made but backup.bak could not be read, so that is
        // what gets logged.
        WriteSysLog(ctx.InstallDir(), "备份数据到服务器失败: " + (why.empty() ? std::string("backup.bak 无法读取") : why));
        return failed();
    }
    // The whole database travels base64-encoded in the update element, typed bin.base64. The text
    // fields are escaped; the base64 alphabet needs no escaping.
    const std::string document =
        "<?xml version='1.0'?>\r\n<root xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">"
        "<UserID>" + XmlEscape(s.Account) + "</UserID><Account>" + XmlEscape(s.UserName) +
        "</Account><Password>" + XmlEscape(s.PasswordHash) + "</Password><ActiveID>" + XmlEscape(s.ActiveID) +
        "</ActiveID><update dt:dt=\"bin.base64\">" + Base64Encode(bytes) + "</update></root>";
    std::string reply;
    const int result = client.Post(DefaultServiceHost(ctx) + "/qorv/UploadDB.asp", document, reply);
    if (result != ServiceClient::kOk) {
        WriteSysLog(ctx.InstallDir(), "备份数据到服务器失败: " + ExchangeFailureReason(result, reply, client.LastError()));
        return failed();
    }
    if (!CheckReply(reply, true, &s.LastErrorText, &ui)) return failed();
    ui.SetStatusText("备份数据到服务器成功!");
    ui.MessageBox("备份数据到服务器成功!", kCaption, MsgIcon::Information);
    return true;
}

bool DownloadServiceBackup(AppContext& ctx, ServiceClient& client, UiPort& ui, std::string& path) {
    SessionInfo& s = ctx.session;
    const std::string target = ctx.InstallDir() + "Restore.mdb";
    std::error_code ec;
    // Any older Restore.mdb is removed first, so a failed download cannot leave a previous copy
    // behind to be restored.
    fs::remove(target, ec);
    std::string account;
    // A user name that cannot be encoded ends the download with false, before any request is sent.
    if (!TryEncodeParamValue(s.UserName, account)) return false;
    std::string reply;
    client.Get(s.CurServer + "DownloadDB.asp",
               "ActiveID=" + s.ActiveID + "&UserID=" + EncodeParamValue(s.Account) + "&Account=" + account +
                   "&Password=" + s.PasswordHash,
               reply);
    // The Get's return value is not used; only CheckReply's verdict on the reply decides whether
    // to go on.
    if (!CheckReply(reply, true, &s.LastErrorText, &ui)) return false;
    XmlReply x(reply);
    const std::string url = x.FindChild("URL") ? x.ChildText() : std::string();
    // Only a copy kept by the service itself is fetched.
    const std::string host = UrlHost(url);
    // The URL's host, port included, must equal the host of the current server or of the default
    // service host. An empty URL, another scheme or one with credentials gives "" and is refused.
    if (host.empty() || (host != HostOf(s.CurServer) && host != HostOf(DefaultServiceHost(ctx)))) {
        WriteSysLog(ctx.InstallDir(), "下载备份文件被拒绝: 地址不是服务器的地址");
        return false;
    }
    std::string why;
    // 300000 ms gives the whole transfer five minutes.
    if (!DownloadToFile(url, target, 300000, why)) {
        WriteSysLog(ctx.InstallDir(), "下载备份文件失败: " + why);
        return false;
    }
    path = target;
    return true;
}

bool RestoreTable(AppContext& ctx, UiPort& ui, const std::string& source, const std::string& table) {
    sqlite3* db = ctx.db.GetActiveConnection();
    std::string createSql;
    // Reads the copy's own CREATE TABLE text from the attached schema; a query error counts as a
    // missing table.
    if (Run(db, "SELECT sql FROM " + source + ".sqlite_master WHERE type='table' AND name=?", {table}, &createSql) != SQLITE_OK)
        createSql.clear();
    if (createSql.empty()) return true;  // the copy lacks the table: the live one stays
    std::vector<std::string> indexes;
    {
        sqlite3_stmt* st = nullptr;
        // Indexes with NULL sql are skipped: SQLite makes those itself for PRIMARY KEY and UNIQUE,
        // and recreating the table from its CREATE text brings them back.
        const std::string q = "SELECT sql FROM " + source + ".sqlite_master WHERE type='index' AND tbl_name=? AND sql IS NOT NULL";
        if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW)
                if (auto* t = sqlite3_column_text(st, 0)) indexes.emplace_back(reinterpret_cast<const char*>(t));
        }
        sqlite3_finalize(st);
    }
    // The copy's definition is made under the live name inside a savepoint: either the whole
    // table is replaced or the old one is kept.
    std::string quoted = "\"";
    // Doubling embedded quotes makes a valid quoted identifier. Example: a"b becomes "a""b".
    for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += "\"";
    bool ok = Run(db, "SAVEPOINT restore_table") == SQLITE_OK;
    if (ok) {
        // The copy's CREATE text names the table unqualified, so it is created in main. SELECT *
        // then lines the columns up, because both tables come from the same definition.
        ok = Run(db, "DROP TABLE IF EXISTS main." + quoted) == SQLITE_OK && Run(db, createSql) == SQLITE_OK &&
             Run(db, "INSERT INTO main." + quoted + " SELECT * FROM " + source + "." + quoted) == SQLITE_OK;
        // Indexes are recreated after the rows are in, inside the same savepoint, so a failing
        // index also undoes the table swap.
        for (size_t i = 0; ok && i < indexes.size(); ++i) ok = Run(db, indexes[i]) == SQLITE_OK;
        if (ok) {
            ok = Run(db, "RELEASE restore_table") == SQLITE_OK;
        }
        // ROLLBACK TO undoes the drop, create and insert but leaves the savepoint open, so it is
        // released afterwards.
        if (!ok) {
            Run(db, "ROLLBACK TO restore_table");
            Run(db, "RELEASE restore_table");
        }
    }
    if (!ok) {
        WriteSysLog(ctx.InstallDir(), "恢复数据表[" + table + "]失败: " + sqlite3_errmsg(db));
        ui.MessageBox("严重错误：恢复数据表[" + table + "]失败!", "错误", MsgIcon::Error);
    }
    return ok;
}

RestoreOutcome RestoreData(AppContext& ctx, ServiceClient& client, UiPort& ui, const RestoreRequest& request,
                           bool* restored) {
    if (restored) *restored = false;
    // The chosen-file check runs before the question, so nothing is asked about an empty choice.
    if (!request.fromService && request.path.empty()) {
        ui.MessageBox("请选择一个要从本地还原的备份数据文件!", kCaption, MsgIcon::None);
        return RestoreOutcome::StayOpen;
    }
    if (!ui.DestructiveQuestion("还原数据将覆盖现有本地数据，是否继续？", "询问", MsgIcon::Question))
        return RestoreOutcome::StayOpen;
    std::string path = request.path;
    // The service copy is downloaded only after the person agreed, and its path replaces
    // request.path.
    if (request.fromService) {
        if (!ctx.session.Online) {
            ui.MessageBox("您尚未在线登录!", kCaption, MsgIcon::None);
            return RestoreOutcome::StayOpen;
        }
        if (!DownloadServiceBackup(ctx, client, ui, path)) {
            ui.MessageBox("从服务器下载备份文件失败,请确认您是否已做过服务器备份!", kCaption, MsgIcon::None);
            return RestoreOutcome::StayOpen;
        }
    }
    sqlite3* db = ctx.db.GetActiveConnection();
    std::error_code ec;
    // The copy must be a whole database with our key: anything else is refused before a
    // table is touched.
    bool opened = db && fs::is_regular_file(path, ec) && !fs::equivalent(path, ctx.db.FilePath(), ec) &&
                  Run(db, std::string("ATTACH DATABASE ? AS ") + kSourceSchema + " KEY ?", {path, ctx.DbPassword()}) == SQLITE_OK;
    // Remembers whether ATTACH succeeded, because a copy that attaches but fails quick_check must
    // still be detached.
    const bool attached = opened;
    std::string check;
    // quick_check returns the single row "ok" for a sound file; any other first row, or an error,
    // refuses the copy.
    opened = opened && Run(db, std::string("PRAGMA ") + kSourceSchema + ".quick_check", {}, &check) == SQLITE_OK && check == "ok";
    if (!opened) {
        if (attached) Run(db, std::string("DETACH DATABASE ") + kSourceSchema);
        ui.MessageBox("无法打开恢复的数据库!", kCaption, MsgIcon::Warning);
        // Returns Done, not StayOpen, so the dialog closes although nothing was restored.
        return RestoreOutcome::Done;
    }
    std::string owner, hasInfo;
    Run(db, std::string("SELECT count(*) FROM ") + kSourceSchema + ".sqlite_master WHERE type='table' AND name=?",
        {kBackupInfoTable}, &hasInfo);
    // A copy without 备份信息 leaves hasInfo and owner empty.
    if (hasInfo == "1") Run(db, std::string("SELECT 帐号 FROM ") + kSourceSchema + ".备份信息", {}, &owner);
    const std::string mine = OwnerOf(ctx.db.FilePath());
    // Only a known owner that differs from a known current account is refused. An unstamped copy,
    // or a copy opened by the off-line database, goes ahead.
    if (!owner.empty() && !mine.empty() && owner != mine) {
        Run(db, std::string("DETACH DATABASE ") + kSourceSchema);
        ui.MessageBox("该备份文件属于其他帐号[" + owner + "]，不能还原到当前帐号!", kCaption, MsgIcon::Warning);
        return RestoreOutcome::Done;
    }
    bool allOk = true;
    const auto& groups = RestoreGroups();
    for (size_t g = 0; g < groups.size(); ++g) {
        bool ticked = false;
        // A linear scan of the ticked indexes, so duplicates or indexes beyond the groups change
        // nothing.
        for (int i : request.groups) ticked = ticked || i == static_cast<int>(g);
        if (!ticked) continue;
        // RestoreTable is called before the &&, so every ticked table is tried even after one
        // fails.
        for (const char* table : groups[g].tables) allOk = RestoreTable(ctx, ui, kSourceSchema, table) && allOk;
    }
    // Detaching frees the name restore_src, so the next restore can attach under it again.
    Run(db, std::string("DETACH DATABASE ") + kSourceSchema);
    if (restored) *restored = allOk;
    if (allOk)
        ui.MessageBox("数据恢复成功!", kCaption, MsgIcon::Information);
    else
        ui.MessageBox("数据恢复未全部完成，失败的数据表保持原样!", kCaption, MsgIcon::Warning);
    // Address-book views are refreshed even after a partial failure, since some tables may have
    // changed.
    ui.UpdateViews(kHintAddressBook);
    return RestoreOutcome::Done;
}

}  // namespace dovl
