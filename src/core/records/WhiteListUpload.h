#pragma once
// The white-list upload: the enterprise's white-list file information ("WhiteFile.asp"), the
// upload sheet (an Excel 97 workbook in the carrier's column layout, one row per distinct
// number) and its transfer to the service's FTP server. The numbers come from the failed
// numbers of the "异常记录" page or from address-book contacts.
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace dovl {

class AppContext;
class CADODatabase;
class ServiceClient;
class UiPort;
struct WhiteFileInfo;

// Copies the seven fields of "WhiteFile.asp" into ctx.whiteFile (empty when absent or when the
// exchange failed). Runs after an online login and before every upload.
void FetchWhiteFileInfo(AppContext& ctx, ServiceClient& client);

// Where the numbers of an upload come from.
struct WhiteListSource {
    enum class Kind {
        FailedNotWhiteListed,  // failed numbers still "非白名单号码"
        FailedFileMade,        // failed numbers already "已生成过白名单文件"
        FailedAll,             // every failed number
        Folder,                // contacts owned by a folder
        Numbers,               // contacts with these numbers (selected rows)
        NewContacts,           // contacts whose 记录编号 is above a mark
    };
    Kind kind = Kind::FailedNotWhiteListed;
    long folder = 0;                   // Folder
    std::vector<std::string> numbers;  // Numbers
    long afterRecord = 0;              // NewContacts

    static WhiteListSource Failed(Kind k) { return {k, 0, {}, 0}; }
    static WhiteListSource OfFolder(long id) { return {Kind::Folder, id, {}, 0}; }
    static WhiteListSource OfNumbers(std::vector<std::string> n) { return {Kind::Numbers, 0, std::move(n), 0}; }
    static WhiteListSource After(long record) { return {Kind::NewContacts, 0, {}, record}; }

    bool FromFailedNumbers() const {
        return kind == Kind::FailedNotWhiteListed || kind == Kind::FailedFileMade || kind == Kind::FailedAll;
    }
};

// The distinct numbers of a source (sorted), the failed-number rows they came from and the
// highest 记录编号 among the contacts.
struct WhiteListSelection {
    std::vector<std::string> numbers;
    std::vector<long> failedIds;
    long highestRecord = 0;
};
bool SelectWhiteListNumbers(CADODatabase& db, const WhiteListSource& source, WhiteListSelection& out,
                            std::string& error);

// The sheet's validity: today and 20 days later, "%d-%d-%d" without leading zeros.
struct WhiteListDates {
    std::string start, end;
};
WhiteListDates WhiteListSheetDates(const DateTime& today);

inline constexpr const char* kWhiteListSheetName = "Sheet1";
// The header row of the upload sheet.
const std::vector<std::string>& WhiteListSheetHeader();
// Writes the upload sheet to `path` (an existing file there is kept as "<path>.old").
bool WriteWhiteListSheet(const std::string& path, const WhiteFileInfo& info, const WhiteListDates& dates,
                         const std::vector<std::string>& numbers, std::string& error);

// One FTP upload: passive mode, binary (TYPE I), to "/<remoteName>" on host:port.
struct FtpTarget {
    std::string host;
    int port = 21;
    std::string user;
    std::string password;
    std::string remoteName;
};
enum class FtpOutcome { Uploaded, ConnectFailed, UploadFailed };
// `platformError` receives the transfer error number when it fails.
FtpOutcome FtpPutFile(const FtpTarget& target, const std::string& localPath, int& platformError);

enum class WhiteListUploadResult { Refused, Succeeded, Failed };

// The upload of both paths: refuses when offline or without an enterprise code (or with a
// JobID that is no plain file name), builds the sheet in the data folder, sends it, deletes the
// local file and tells the result ("上传白名单资料[成功]！" or "[失败]！", status
// "操作完成....."). Only after a successful upload are the failed numbers that went into the
// sheet marked "已生成过白名单文件", and an upload of new contacts moves the WhiteList mark of
// setupNew.ini to the highest 记录编号 sent.
WhiteListUploadResult UploadWhiteList(AppContext& ctx, ServiceClient& client, UiPort& ui,
                                      const WhiteListSource& source, const Clock& clock);

// The address-book checks and question before an upload: online ("请先登录！"), a folder
// chosen and not empty, rows selected; then the question for the source. `folderName` names the
// folder of a Folder source. True when the upload may go ahead.
bool ConfirmContactWhiteListUpload(AppContext& ctx, UiPort& ui, const WhiteListSource& source,
                                   const std::string& folderName);

}  // namespace dovl
