// dovl-cli whitelist: logs in, then uploads a white-list sheet from the failed numbers or from
// contacts, or prints the enterprise's white-list file information and the failed-number counters.
#include "WhiteListCommand.h"

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "CliCommon.h"
#include "ConsoleUiPort.h"
#include "app/AppContext.h"
#include "platform/DateTime.h"
#include "records/FailedNumbers.h"
#include "records/WhiteListUpload.h"
#include "store/CADORecordset.h"

namespace dovl::cli {
namespace {

void WhiteListUsage() {
    std::cerr << "usage: dovl-cli [--data-dir DIR] whitelist upload --account A --user U [--password-file F]\n"
                 "           [--source failed|made|all|folder NAME|new]\n"
                 "       dovl-cli [--data-dir DIR] whitelist status --account A --user U [--password-file F]\n"
                 "  upload sends the sheet to the service's FTP server (failed: failed numbers not yet sent,\n"
                 "  made: those already sent, all: every failed number, folder: the contacts of a folder,\n"
                 "  new: contacts added since the last upload of new contacts); contact sources need --yes\n";
}

// source defaults to "failed" when --source is absent. folder is filled only for the folder
// source.
struct WhiteListArgs {
    std::string verb;
    std::map<std::string, std::string> options;
    std::string source = "failed";
    std::string folder;
    bool remember = false;
};

// --source is parsed here rather than through kValued because "folder" takes a second word. For
// example, "--source folder 客户" sets folder to 客户. "--source folder" at the end of the line, or an
// unknown source name, fails the parse.
bool ParseWhiteList(int argc, char** argv, WhiteListArgs& w) {
    static const char* kValued[] = {"--data-dir", "--account", "--user", "--password-file"};
    bool seenCommand = false;
    for (int i = 1; i < argc; ++i) {
        const OptionScan scan = ScanOption(argc, argv, i, kValued, w.options);
        if (scan == OptionScan::MissingValue) return false;
        if (scan != OptionScan::Other) continue;
        const std::string arg = argv[i];
        if (arg == "--source") {
            if (i + 1 >= argc) return false;
            w.source = argv[++i];
            if (w.source == "folder") {
                if (i + 1 >= argc) return false;
                w.folder = argv[++i];
            } else if (w.source != "failed" && w.source != "made" && w.source != "all" && w.source != "new") {
                std::cerr << "unknown source " << w.source << "\n";
                return false;
            }
        } else if (arg == "--remember") {
            w.remember = true;
        } else if (arg == "whitelist" && !seenCommand) {
            seenCommand = true;
        } else if (seenCommand && w.verb.empty() && (arg == "upload" || arg == "status")) {
            w.verb = arg;
        } else {
            std::cerr << "unexpected argument " << arg << "\n";
            return false;
        }
    }
    return !w.verb.empty();
}

// The folder of that name, 0 when there is none.
long FolderId(AppContext& ctx, const std::string& name) {
    // When several folders share the name, ORDER BY makes the lowest 目录编号 win. A failed query also
    // leaves 0.
    CADORecordset rs(ctx.db);
    long id = 0;
    if (rs.Open("SELECT 目录编号 FROM 目录表 WHERE 目录名称 = ? ORDER BY 目录编号", {name}) && !rs.IsEOF())
        rs.GetFieldValue(0, id);
    return id;
}

}  // namespace

int RunWhiteList(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, int argc, char** argv) {
    WhiteListArgs w;
    if (!ParseWhiteList(argc, argv, w)) {
        WhiteListUsage();
        return kExitUsage;
    }
    // Both verbs log in first, since status also asks the service for the white-list file
    // information.
    if (int rc = RunLogin(ctx, client, ui, LoginArgs("whitelist", w.options, w.remember)); rc != kExitOk) return rc;

    if (w.verb == "status") {
        // The lines below print ctx.whiteFile as it stands after this fetch.
        FetchWhiteFileInfo(ctx, client);
        const WhiteFileInfo& f = ctx.whiteFile;
        std::cout << "集团编码\t" << f.ECCode << "\n集团名称\t" << f.ECName << "\n集团产品号码\t" << f.PrdOrdNum
                  << "\n业务编码\t" << f.ServiceCode << "\n业务名称\t" << f.ServiceName << "\n文件名\t" << f.JobID
                  << "\nFTP\t" << f.FTPIP << "\n";
        // The not-white-listed and all counters are loaded from the local database. If either load
        // fails, the command gives kExitRefused after the file information has already been
        // printed.
        FailedCounters waiting, all;
        if (!LoadFailedCounters(ctx.db, FailedFilter::NotWhiteListed, waiting) ||
            !LoadFailedCounters(ctx.db, FailedFilter::All, all))
            return kExitRefused;
        std::cout << "非白名单\t" << FailedCounterText(waiting) << "\n全部\t" << FailedCounterText(all) << "\n";
        // WhiteListCounter is the marker that the "new" source starts after.
        std::cout << "最新号码标记\t" << ctx.ini.WhiteListCounter << "\n";
        return kExitOk;
    }

    using K = WhiteListSource::Kind;
    // The default covers "failed". Each other name replaces it below.
    WhiteListSource source = WhiteListSource::Failed(K::FailedNotWhiteListed);
    if (w.source == "made") source = WhiteListSource::Failed(K::FailedFileMade);
    else if (w.source == "all") source = WhiteListSource::Failed(K::FailedAll);
    else if (w.source == "new") source = WhiteListSource::After(ctx.ini.WhiteListCounter);
    else if (w.source == "folder") source = WhiteListSource::OfFolder(FolderId(ctx, w.folder));
    // Only contact sources ask for confirmation. Failed-number sources upload without asking.
    if (!source.FromFailedNumbers() && !ConfirmContactWhiteListUpload(ctx, ui, source, w.folder)) return kExitRefused;
    SystemClock clock;
    const WhiteListUploadResult r = UploadWhiteList(ctx, client, ui, source, clock);
    // Any upload result other than Succeeded gives kExitRefused.
    return r == WhiteListUploadResult::Succeeded ? kExitOk : kExitRefused;
}

}  // namespace dovl::cli
