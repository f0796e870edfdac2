// dovl-cli remind: adds a task reminder (scheduled jobs at the service, one row of 任务提醒表),
// lists the reminders, and cancels waiting ones at the service.
#include "RemindCommand.h"

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "CliCommon.h"
#include "ConsoleUiPort.h"
#include "app/AppContext.h"
#include "app/LoginFlow.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "productivity/Reminders.h"
#include "service/ServiceClient.h"
#include "store/Schema.h"

namespace dovl::cli {
namespace {

// Printed on stderr each time ParseRemind fails, so a bad or incomplete command line always ends
// with this text and kExitUsage.
void RemindUsage() {
    std::cerr << "usage: dovl-cli [--data-dir DIR] [--yes] remind add --account A --user U [--password-file F]\n"
                 "           --at \"YYYY-MM-DD HH:MM[:SS]\" --to \"NUMBER;NUMBER...\" --text TEXT\n"
                 "       dovl-cli [--data-dir DIR] remind list --account A\n"
                 "       dovl-cli [--data-dir DIR] --yes remind cancel --account A --user U [--password-file F] ID...\n"
                 "  add submits the reminder to the service as scheduled jobs; cancel takes waiting ones back\n";
}

// Holds the parsed command. verb is empty or one of add, list and cancel. options maps each valued
// flag to its text. ids is filled only after the verb cancel. remember is set by --remember and
// passed on to the login.
struct RemindArgs {
    std::string verb;
    std::map<std::string, std::string> options;
    std::vector<int> ids;
    bool remember = false;
};

// Reads every argument after the program name. ScanOption stores the valued options in r.options,
// and any result but Other means it has already handled the argument. The remaining words must
// appear in this order: remind once, then one verb, then (for cancel only) IDs. Returns false on a
// missing value, on any other word, or when no verb was given.
bool ParseRemind(int argc, char** argv, RemindArgs& r) {
    static const char* kValued[] = {"--data-dir", "--account", "--user", "--password-file", "--at", "--to", "--text"};
    bool seenCommand = false;
    for (int i = 1; i < argc; ++i) {
        const OptionScan scan = ScanOption(argc, argv, i, kValued, r.options);
        if (scan == OptionScan::MissingValue) return false;
        if (scan != OptionScan::Other) continue;
        const std::string arg = argv[i];
        if (arg == "--remember") {
            r.remember = true;
        } else if (arg == "remind" && !seenCommand) {
            seenCommand = true;
        } else if (seenCommand && r.verb.empty() && (arg == "add" || arg == "list" || arg == "cancel")) {
            r.verb = arg;
        } else if (r.verb == "cancel" && TextToInt(arg) > 0 && std::to_string(TextToInt(arg)) == arg) {
            r.ids.push_back(TextToInt(arg));
        } else {
            std::cerr << "unexpected argument " << arg << "\n";
            return false;
        }
    }
    // "remind" with no verb fails here, so RunRemind prints the usage text.
    return !r.verb.empty();
}

// Resolves --account to its database file name and opens that database without logging in. A
// missing option is passed on as an empty name. Reserved names are refused with kExitUsage before
// the database is touched. A failed open gives kExitRefused.
int OpenAccount(AppContext& ctx, ConsoleUiPort& ui, const RemindArgs& r) {
    std::string fileName;
    const auto it = r.options.find("--account");
    const std::string account = it == r.options.end() ? std::string() : it->second;
    if (!AccountDatabaseFileName(account, fileName)) {
        std::cerr << "dovl-cli remind: give --account with a valid account\n";
        return kExitUsage;
    }
    if (IsReservedAccountName(account)) {
        std::cerr << "提示: " << kReservedAccountText << "\n";
        return kExitUsage;
    }
    return ctx.OpenAppDatabase(fileName, ui) ? kExitOk : kExitRefused;
}

// Logs in under the command name "remind" and carries the --remember choice.
int Login(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, const RemindArgs& r) {
    return RunLogin(ctx, client, ui, LoginArgs("remind", r.options, r.remember));
}

// Prints one tab-separated line per row in the order Rows() gives, then the count line. The count
// line appears even when there are no rows, as "记录条数:0".
void PrintRows(const Reminders& reminders) {
    for (const ReminderRow& row : reminders.Rows())
        std::cout << row.id << "\t" << row.status << "\t" << row.time << "\t" << row.numbers << "\t" << row.text << "\n";
    std::cout << "记录条数:" << reminders.Rows().size() << "\n";
}

}  // namespace

int RunRemind(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, int argc, char** argv) {
    RemindArgs r;
    if (!ParseRemind(argc, argv, r)) {
        RemindUsage();
        return kExitUsage;
    }
    // The one clock handed to whichever Reminders object the chosen verb builds.
    SystemClock clock;
    if (r.verb == "list") {
        // Listing reads only the local reminder table after Refresh, so no service login is
        // needed.
        if (int rc = OpenAccount(ctx, ui, r); rc != kExitOk) return rc;
        Reminders reminders(ctx, client, ui, clock);
        if (!reminders.Refresh()) return kExitRefused;
        PrintRows(reminders);
        return kExitOk;
    }
    if (r.verb == "add") {
        ReminderInput in;
        // A missing --at and an unparsable one both give nullopt and get the same message. The
        // count check keeps operator[] from inserting an empty entry.
        const auto at = r.options.count("--at") ? ParseDateTime(r.options["--at"]) : std::nullopt;
        if (!at || !r.options.count("--to") || !r.options.count("--text")) {
            std::cerr << "dovl-cli remind add: give --at \"YYYY-MM-DD HH:MM\", --to and --text\n";
            return kExitUsage;
        }
        in.at = *at;
        in.numbers = r.options["--to"];
        in.text = r.options["--text"];
        // The login comes after every input check, so a malformed add never contacts the service.
        if (int rc = Login(ctx, client, ui, r); rc != kExitOk) return rc;
        Reminders reminders(ctx, client, ui, clock);
        const ReminderOutcome out = reminders.Add(in);
        // Any result other than Done ends with kExitRefused and prints nothing further here.
        if (out.result != ReminderResult::Done) return kExitRefused;
        std::cout << "提醒已提交 ID " << out.id << " 任务号 " << ReminderCancelIds(out.smid) << " 余额 " << ctx.session.SMSStock
                  << "\n";
        return kExitOk;
    }
    // cancel
    if (r.ids.empty()) {
        std::cerr << "dovl-cli remind cancel: give the reminder IDs (see dovl-cli remind list)\n";
        return kExitUsage;
    }
    if (int rc = Login(ctx, client, ui, r); rc != kExitOk) return rc;
    Reminders reminders(ctx, client, ui, clock);
    // Refresh runs before Find so the IDs are checked against current rows. Every ID is checked
    // before Cancel runs, so a single unknown ID in "cancel 4 9" cancels nothing.
    if (!reminders.Refresh()) return kExitRefused;
    for (int id : r.ids)
        if (!reminders.Find(id)) {
            std::cerr << "提示: 没有任务提醒 " << id << "\n";
            return kExitRefused;
        }
    const ReminderRunOutcome out = reminders.Cancel(r.ids);
    if (!out.confirmed) return kExitRefused;
    std::cout << "已取消 " << out.changed << " 条任务提醒\n";
    PrintRows(reminders);
    // A partial cancel still prints. For example, with three IDs given and two changed, it shows
    // "已取消 2" and the rows but exits with kExitRefused.
    return out.changed == static_cast<int>(r.ids.size()) ? kExitOk : kExitRefused;
}

}  // namespace dovl::cli
