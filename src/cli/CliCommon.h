#pragma once
// What the commands of dovl-cli share: the parsed arguments, the exit codes, the login that
// every service command runs first.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/LoginFlow.h"

namespace dovl {

class AppContext;
class ServiceClient;
class ConsoleUiPort;

namespace cli {

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

struct Args {
    std::optional<std::string> dataDir;
    bool yes = false, verbose = false;
    std::string command;
    std::map<std::string, std::string> options;  // --name value
    std::map<std::string, bool> flags;           // --name
    std::vector<std::string> lists;              // repeated values (--to)
};


// One step of a verb's option scan: a valued option takes the next argument into `options`
// (MissingValue when there is none), the global switches --yes and --verbose are passed over,
// and anything else is left to the verb (Other).
enum class OptionScan { Taken, Global, MissingValue, Other };
template <class Names>
OptionScan ScanOption(int argc, char** argv, int& i, const Names& valued, std::map<std::string, std::string>& options) {
    const std::string arg = argv[i];
    for (const char* v : valued) {
        if (arg != v) continue;
        if (i + 1 >= argc) return OptionScan::MissingValue;
        options[arg] = argv[++i];
        return OptionScan::Taken;
    }
    return arg == "--yes" || arg == "--verbose" ? OptionScan::Global : OptionScan::Other;
}

// The login options (--account, --user, --password-file) of a verb that parses its own
// arguments, as RunLogin and ReadPassword take them.
inline Args LoginArgs(const std::string& command, const std::map<std::string, std::string>& options,
                      bool remember = false) {
    Args a;
    a.command = command;
    for (const char* key : {"--account", "--user", "--password-file"})
        if (auto it = options.find(key); it != options.end()) a.options[key] = it->second;
    if (remember) a.flags["--remember"] = true;
    return a;
}

// The password from --password-file, else $DOVL_PASSWORD; never echoed.
bool ReadPassword(const Args& a, std::string& password);

// Logs in with --account, --user and the password; prints the outcome. kExitOk when online.
int RunLogin(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, const Args& a, LoginResult* result = nullptr);

// dovl-cli send: logs in, then sends (SendCommand.cpp).
int RunSend(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, const Args& a);
// dovl-cli send --data: the personalised send (CustomSendCommand.cpp).
int RunCustomSend(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, const Args& a);
// dovl-cli fetch: logs in, fetches replies and reports, folds them, prints what changed (FetchCommand.cpp).
int RunFetch(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, const Args& a);

// dovl-cli records: the local send records (RecordsCommand.cpp).
int RunRecords(AppContext& ctx, ConsoleUiPort& ui, const Args& a);
// dovl-cli cancel: logs in and cancels a scheduled batch at the service (RecordsCommand.cpp).
int RunCancel(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, const Args& a);

// dovl-cli bill: the month's bill or the recharge records at the service (BillCommand.cpp).
int RunBill(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, const Args& a);

// dovl-cli archive: the history archiving of the account's local database, now (ArchiveCommand.cpp).
int RunArchive(AppContext& ctx, ConsoleUiPort& ui, const Args& a);

}  // namespace cli
}  // namespace dovl
