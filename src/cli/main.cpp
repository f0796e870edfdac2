// dovl-cli: log in, send, fetch and list records without a window, on the same data folder
// and database files as the desktop program.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BackupCommand.h"
#include "CliCommon.h"
#include "CliSession.h"
#include "ContactsCommand.h"
#include "PhrasesCommand.h"
#include "RemindCommand.h"
#include "UsersCommand.h"
#include "RepliesCommand.h"
#include "TalkCommand.h"
#include "WhiteListCommand.h"
#include "ConsoleUiPort.h"
#include "admin/SystemSettings.h"
#include "app/AppContext.h"
#include "app/LoginFlow.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "service/ServiceClient.h"
#include "store/CADORecordset.h"
#include "store/Schema.h"

using namespace dovl;
using dovl::cli::Args;
using dovl::cli::kExitOk;
using dovl::cli::kExitRefused;
using dovl::cli::kExitUsage;

namespace {

// Prints the help text to standard error. It is called when Parse fails and for an unknown
// command, and in both cases main exits with kExitUsage.
void Usage() {
    std::cerr <<
        "usage: dovl-cli [--data-dir DIR] [--yes] [--verbose] COMMAND [options]\n"
        "\n"
        "commands:\n"
        "  login    --account A --user U [--password-file F] [--remember]\n"
        "           logs in (password from --password-file, else $DOVL_PASSWORD)\n"
        "  records  --account A [--batch ID] [--kind K[,K]] [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
        "           [--number DIGITS] [--export FILE]\n"
        "           lists the send batches of the account's local database, or one batch's numbers;\n"
        "           K is 普通发送, 自定义发送 or 生日短信 (scheduled batches show only without --kind)\n"
        "  cancel   --account A --user U [--password-file F] BATCH\n"
        "           cancels a scheduled batch at the service (refused once it has run)\n"
        "  send     --account A --user U [--password-file F] (--to NUMBER... | --file FILE) --text TEXT\n"
        "           [--at \"YYYY-MM-DD HH:MM\"] [--salutation | --name]\n"
        "           logs in and sends; a message of several parts needs --yes to confirm\n"
        "  send     --account A --user U [--password-file F] --data FILE --template TEXT [--sheet N]\n"
        "           [--twice] [--at \"YYYY-MM-DD HH:MM\"]\n"
        "           personalised send: FILE's first row names the columns (\"手机号码\" required),\n"
        "           each {column} of TEXT takes a row's value; the statistics need --yes\n"
        "  fetch    --account A --user U [--password-file F]\n"
        "           logs in, fetches replies and delivery reports, folds them, prints what changed\n"
        "  replies  --account A [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--number PART]\n"
        "           lists the stored replies, oldest first\n"
        "  phrases  --account A list|add|import ...\n"
        "           the phrase library (日常用语); \"dovl-cli phrases\" alone lists its subcommands\n"
        "  archive  --account A [--user U] [--format xlsx|xls]\n"
        "           moves the records older than 记录保存期限 to a workbook in HisSaveFolder\n"
        "           (only when 清除前备份 is on); the rows go only once the workbook is written\n"
        "  remind   add --account A --user U [--password-file F] --at \"YYYY-MM-DD HH:MM\" --to \"N;N\" --text TEXT\n"
        "           remind list --account A | remind cancel --account A --user U [--password-file F] ID...\n"
        "           task reminders: submitted as scheduled jobs, listed, cancelled (cancel needs --yes)\n"
        "  whitelist upload --account A --user U [--password-file F] [--source failed|made|all|folder NAME|new]\n"
        "           whitelist status --account A --user U [--password-file F]\n"
        "           uploads a white-list sheet to the service's FTP server (contact sources need --yes),\n"
        "           or prints the white-list file information and the failed-number counters\n"
        "  talk     --account A list | --account A --user U [--password-file F] NUMBER TEXT\n"
        "           lists the conversations with their unread counts, or answers NUMBER with TEXT\n"
        "  backup   --account A [--user U] [--to FILE | --to-service]\n"
        "           a complete copy of the account's database: to FILE, to the service (logs in; needs\n"
        "           --yes), or without either into the next exit-rotation file HisSaveFolder/Backup<user> A|B|C.bak\n"
        "  restore  --account A (--from FILE | --user U [--password-file F] --from-service) --tables GROUP[,GROUP...]\n"
        "           replaces the groups' tables by the copy's (needs --yes); GROUP is 名片资料 (contacts),\n"
        "           日常用语 (phrases), 短信记录 (records), 短信提醒 (reminders) or 短信互动 (talk)\n"
        "  bill     --account A --user U [--password-file F] [--month YYYY-MM] [--export FILE]\n"
        "           bill purchases --account A --user U [--password-file F] [--from D] [--to D] [--refunds]\n"
        "           the month's bill at the service with its totals, or the recharge records\n"
        "  users    --account A --user U [--password-file F] list | add NAME --new-password-file F [--sign TEXT]\n"
        "           | allot NAME COUNT | delete NAME | reset NAME | passwd --new-password-file F\n"
        "           sub-accounts of the administrator (allot: negative COUNT takes back; delete needs --yes)\n"
        "\n"
        "exit codes: 0 done, 1 refused or failed, 2 usage error\n";
}

// Walks argv once. An option of kValued takes the next word as its value; later occurrences
// overwrite earlier ones.
bool Parse(int argc, char** argv, Args& a) {
    static const char* kValued[] = {"--account", "--user", "--password-file", "--batch", "--data-dir", "--text", "--file", "--at",
                                   "--data", "--template", "--sheet", "--kind", "--from", "--number", "--export", "--format",
                                   "--month"};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool valued = false;
        // Option names are matched exactly, so "--account=A" is not taken as a valued option but
        // is stored as a flag.
        for (const char* v : kValued) valued = valued || arg == v;
        // "--to" names the last day for records; for send it starts the list of numbers.
        if (arg == "--to" && (a.command == "records" || a.command == "bill")) valued = true;
        if (valued) {
            // A valued option given as the last word fails the whole parse, so the usage text is
            // printed.
            if (i + 1 >= argc) return false;
            std::string value = argv[++i];
            // --data-dir is kept apart from the options, because main needs it before a command
            // runs.
            if (arg == "--data-dir") a.dataDir = value;
            else a.options[arg] = value;
        } else if (arg == "--yes") {
            a.yes = true;
        } else if (arg == "--verbose") {
            a.verbose = true;
        } else if (arg.rfind("--", 0) == 0) {
            a.flags[arg] = true;
        } else if (a.command.empty()) {
            a.command = arg;
        } else {
            a.lists.push_back(arg);
        }
    }
    // A command line of options alone is a usage error.
    return !a.command.empty();
}

}  // namespace

// The password file is used first, then DOVL_PASSWORD. An unreadable file fails here and does not
// fall back to the variable.
bool dovl::cli::ReadPassword(const Args& a, std::string& password) {
    auto it = a.options.find("--password-file");
    if (it != a.options.end()) {
        std::error_code ec;
        // A folder is refused with its own message before the read, which would otherwise only
        // report "cannot read".
        if (std::filesystem::is_directory(it->second, ec)) {
            std::cerr << "the password file " << it->second << " is a folder: give the file that holds the password\n";
            return false;
        }
        if (!ReadFile(it->second, password)) {
            std::cerr << "cannot read the password file " << it->second << "\n";
            return false;
        }
        while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
        return true;
    }
    if (const char* env = std::getenv("DOVL_PASSWORD")) {
        // The variable's value is used as it is, with no trimming.
        password = env;
        return true;
    }
    std::cerr << "no password: give --password-file FILE or set DOVL_PASSWORD\n";
    return false;
}

namespace {

// Opens the shared connection as the desktop program does at start.
bool Start(AppContext& ctx, UiPort& ui) {
    // Messages in startNotices are printed even when creating the files fails, before the error
    // text.
    std::string error;
    bool made = ctx.EnsureDatabases(&error);
    for (const std::string& line : ctx.startNotices) std::cerr << line << "\n";
    if (!made) {
        std::cerr << "cannot create the database files: " << error << "\n";
        return false;
    }
    // Only after the database files exist is the shared connection opened, on kOfflineDbName, with
    // `ui` for any messages it shows.
    return ctx.OpenAppDatabase(kOfflineDbName, ui);
}

}  // namespace

// A missing --account or --user goes to LoginFlow as an empty string. A missing password returns
// kExitUsage before any request is made.
int dovl::cli::RunLogin(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, const Args& a, LoginResult* result) {
    LoginInput in;
    in.account = a.options.count("--account") ? a.options.at("--account") : "";
    in.user = a.options.count("--user") ? a.options.at("--user") : "";
    in.remember = a.flags.count("--remember") > 0;
    if (!ReadPassword(a, in.password)) return kExitUsage;
    LoginFlow flow(ctx, client, ui);
    LoginResult r = flow.Run(in);
    // `result` is optional; callers that log in before their own work read the exact outcome from
    // it.
    if (result) *result = r;
    // Only an online login counts as success. OfflineLocal prints the status text the flow left in
    // `ui`, and every other result is refused without a message here.
    switch (r) {
    case LoginResult::Online:
        // From here on the session is logged off when the run ends, also on a signal.
        ArmLogoff(ctx);
        std::cout << "在线登录成功 " << ctx.session.Account << "/" << ctx.session.UserName << " 余额 " << ctx.session.SMSStock
                  << std::endl;
        return kExitOk;
    case LoginResult::OfflineLocal:
        std::cout << "远程登录失败: " << ui.status << "\n";
        return kExitRefused;
    default:
        return kExitRefused;
    }
}

// Parse, resolve the data folder, open the databases, then build the service client with the proxy
// settings and dispatch. Each step ends the run with its own exit code.
int main(int argc, char** argv) {
    // Installed before any command runs, so a session armed later by RunLogin can be logged off on
    // a signal.
    cli::InstallSignalLogoff();
    Args a;
    if (!Parse(argc, argv, a)) {
        Usage();
        return kExitUsage;
    }
    // An empty result means the folder cannot be used, which is treated as a usage error.
    std::string dir = ResolveInstallDir(a.dataDir);
    if (dir.empty()) {
        std::cerr << "cannot use the data folder\n";
        return kExitUsage;
    }
    AppContext ctx(dir);
    // --yes and --verbose go to the console port, which answers the core's questions from them.
    ConsoleUiPort ui(a.yes, a.verbose);
    // A database failure ends the run before any service client exists, with kExitRefused.
    if (!Start(ctx, ui)) return kExitRefused;
    ServiceClient client(dir);
    // Every request goes through the proxy of the settings, as in the window.
    if (!ApplyProxySettings(LoadProxySettings(ctx), client))
        std::cerr << "the HTTP proxy of setup.ini names no valid host and port: requests go direct\n";
    // Starting from kExitUsage means an unknown command prints the usage text and exits with 2.
    // Commands given argc and argv parse their own options from the whole line.
    int rc = kExitUsage;
    if (a.command == "login") rc = cli::RunLogin(ctx, client, ui, a);
    else if (a.command == "records") rc = cli::RunRecords(ctx, ui, a);
    else if (a.command == "cancel") rc = cli::RunCancel(ctx, client, ui, a);
    else if (a.command == "send") rc = cli::RunSend(ctx, client, ui, a);
    else if (a.command == "fetch") rc = cli::RunFetch(ctx, client, ui, a);
    else if (a.command == "contacts") rc = cli::RunContacts(ctx, ui, argc, argv);
    else if (a.command == "replies") rc = cli::RunReplies(ctx, ui, argc, argv);
    else if (a.command == "phrases") rc = cli::RunPhrases(ctx, ui, argc, argv);
    else if (a.command == "archive") rc = cli::RunArchive(ctx, ui, a);
    else if (a.command == "remind") rc = cli::RunRemind(ctx, client, ui, argc, argv);
    else if (a.command == "whitelist") rc = cli::RunWhiteList(ctx, client, ui, argc, argv);
    else if (a.command == "talk") rc = cli::RunTalk(ctx, client, ui, a);
    else if (a.command == "backup") rc = cli::RunBackup(ctx, client, ui, argc, argv);
    else if (a.command == "restore") rc = cli::RunRestore(ctx, client, ui, argc, argv);
    else if (a.command == "bill") rc = cli::RunBill(ctx, client, ui, a);
    else if (a.command == "users") rc = cli::RunUsers(ctx, client, ui, argc, argv);
    else Usage();
    // Whatever the command's outcome, a session it logged in to ends here.
    cli::EndSession(ctx, client, ui);
    // The command's code is returned only after EndSession has run.
    return rc;
}
