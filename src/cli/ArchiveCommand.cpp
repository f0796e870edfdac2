// dovl-cli archive: the history archiving of an account's local database, run now. The user
// name of the workbook is --user, else the one remembered in the account row.
#include <iostream>

#include "CliCommon.h"
#include "ConsoleUiPort.h"
#include "app/AppContext.h"
#include "app/SystemOptions.h"
#include "records/Archive.h"
#include "store/CADORecordset.h"
#include "store/Schema.h"

namespace dovl::cli {
namespace {

// An absent option and one given as an empty value both yield an empty string here.
std::string Option(const Args& a, const char* name) {
    auto it = a.options.find(name);
    return it == a.options.end() ? std::string() : it->second;
}

}  // namespace

int RunArchive(AppContext& ctx, ConsoleUiPort& ui, const Args& a) {
    const std::string account = Option(a, "--account");
    std::string fileName;
    // Both account checks run before any database is opened and end with the usage code 2.
    if (!AccountDatabaseFileName(account, fileName)) {
        std::cerr << "dovl-cli archive: give --account with a valid account\n";
        return kExitUsage;
    }
    if (IsReservedAccountName(account)) {
        std::cerr << "提示: " << kReservedAccountText << "\n";
        return kExitUsage;
    }
    ArchiveOptions options;
    const std::string format = Option(a, "--format");
    // Absent or "xlsx" leaves options.format as ArchiveOptions sets it; "xls" chooses Xls; any
    // other value is a usage error.
    if (format == "xls") options.format = WorkbookFormat::Xls;
    else if (!format.empty() && format != "xlsx") {
        std::cerr << "dovl-cli archive: --format is xlsx or xls\n";
        return kExitUsage;
    }
    if (!ctx.OpenAppDatabase(fileName, ui)) return kExitRefused;
    // The option row is loaded into ctx.options before RunHistoryArchiving gets ctx; a database
    // without it is refused with 1.
    if (!LoadSystemOptions(ctx.db, ctx.options)) {
        std::cerr << "dovl-cli archive: the account database has no option row\n";
        return kExitRefused;
    }
    ctx.session.Account = account;
    ctx.session.UserName = Option(a, "--user");
    // Without --user, the user of the first account row is taken; if the query fails or the table
    // is empty the name stays empty and archiving still runs.
    if (ctx.session.UserName.empty()) {
        CADORecordset rs(ctx.db);
        if (rs.Open("SELECT 用户 FROM 帐号表", {}) && !rs.IsEOF()) ctx.session.UserName = rs.GetFieldText("用户");
    }
    SystemClock clock;
    const ArchiveResult r = RunHistoryArchiving(ctx, ui, clock, options);
    if (!r.enabled) {
        std::cout << "清除前备份未开启：没有备份，也没有清除记录\n";
        // A disabled archiving is a success (0), though nothing was written or cleared.
        return kExitOk;
    }
    std::cout << "截止日期 " << CutOffText(r.cutOff) << "\n";
    // The row count shows only for a table marked deleted, e.g. rows 40 with deleted false and an
    // error prints "sheet: 0 条 (未清除)".
    for (const ArchiveTableResult& t : r.tables)
        std::cout << t.sheet << ": " << (t.deleted ? t.rows : 0) << " 条" << (t.error.empty() ? "" : " (未清除)") << "\n";
    if (!r.path.empty()) std::cout << "历史记录文件 " << r.path << "\n";
    // The report is printed in full first; any failure in the result still makes the exit code 1.
    return r.Failed() ? kExitRefused : kExitOk;
}

}  // namespace dovl::cli
