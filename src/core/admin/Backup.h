#pragma once
// Copies of the local database: to a file, in a rotation of three on exit, to the service; and
// bringing chosen groups of tables back from a copy. Every copy is a complete database with
// the program's key, made from a consistent read of the open file, written to a temporary file
// and renamed into place, so a copy is whole or absent.
#include <string>
#include <vector>

namespace dovl {

class AppContext;
class ServiceClient;
class UiPort;

struct RestoreGroup {
    const char* name;
    std::vector<const char*> tables;  // in the order they are restored
};
// "名片资料", "日常用语", "短信记录", "短信提醒" and "短信互动".
const std::vector<RestoreGroup>& RestoreGroups();

// The table each copy carries naming the account whose database it is ("" for the off-line one).
inline constexpr const char* kBackupInfoTable = "备份信息";

// A consistent keyed copy of the open database at `target` (replaced when it exists).
bool MakeDatabaseCopy(AppContext& ctx, const std::string& target, std::string* error = nullptr);

// "备份数据到本地": the copy, then "数据备份到本地目录[%s]成功!" or "...失败!".
bool BackupToFile(AppContext& ctx, UiPort& ui, const std::string& path);

// The file of exit slot 0, 1 or 2: <folder>HisSaveFolder//Backup<user> A|B|C.bak.
std::string ExitBackupPath(const AppContext& ctx, int slot);
// The slot the next exit copy writes: AutoSaveDBName when 0 or 1, else 2.
int NextExitBackupSlot(const AppContext& ctx);
// The copy made on exit: the slot of AutoSaveDBName (setupNew.ini), which moves on to the next.
bool RotateExitBackup(AppContext& ctx, std::string* error = nullptr);

// "备份数据到服务器": asks first, copies to "backup.bak", uploads it to "UploadDB.asp".
bool BackupToService(AppContext& ctx, ServiceClient& client, UiPort& ui);

// "DownloadDB.asp", then the copy it names (http or https on the service's own host only) into
// "Restore.mdb"; true with its path. A service refusal shows its box.
bool DownloadServiceBackup(AppContext& ctx, ServiceClient& client, UiPort& ui, std::string& path);

enum class RestoreOutcome { StayOpen, Done };
struct RestoreRequest {
    bool fromService = false;
    std::string path;          // the local copy
    std::vector<int> groups;   // indexes into RestoreGroups(), ticked
};
// The restore dialog's OK: the checks and the question, the download for the service source,
// then the ticked groups' tables one by one. StayOpen when the dialog stays (a check failed or
// the person cancelled). `restored`, when given, becomes true only when the copy was opened
// and every ticked table came back.
RestoreOutcome RestoreData(AppContext& ctx, ServiceClient& client, UiPort& ui, const RestoreRequest& request,
                           bool* restored = nullptr);

// Replaces one table of the program's database by the table of the copy attached as `source`:
// the copy's table is created and filled under the live name inside one transaction, so a copy
// that fails leaves the old table as it was. A table the copy lacks is left alone (true).
bool RestoreTable(AppContext& ctx, UiPort& ui, const std::string& source, const std::string& table);

}  // namespace dovl
