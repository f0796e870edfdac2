// dovl-cli backup and restore: a copy of an account's local database to a file, to the
// service or into the next slot of the exit rotation; and chosen groups of tables brought back
// from a local copy or from the service's copy.
#include "BackupCommand.h"

#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "CliCommon.h"
#include "ConsoleUiPort.h"
#include "admin/Backup.h"
#include "app/AppContext.h"
#include "app/LoginFlow.h"
#include "store/CADORecordset.h"
#include "store/Schema.h"

namespace dovl::cli {
namespace {

namespace fs = std::filesystem;

// Short ASCII names of the restore groups, beside their own names.
struct GroupAlias {
    // Matched by exact byte comparison with RestoreGroup::name, both in RestoreUsage and in
    // ParseGroups.
    const char* group;
    const char* alias;
};
constexpr GroupAlias kGroupAliases[] = {
    {"名片资料", "contacts"}, {"日常用语", "phrases"}, {"短信记录", "records"},
    {"短信提醒", "reminders"}, {"短信互动", "talk"},
};

void BackupUsage() {
    std::cerr << "usage: dovl-cli [--data-dir DIR] backup --account A [--user U] --to FILE\n"
                 "       dovl-cli [--data-dir DIR] --yes backup --account A --user U [--password-file F] --to-service\n"
                 "       dovl-cli [--data-dir DIR] backup --account A [--user U]\n"
                 "  --to FILE      a complete copy of the account's database in FILE (replaced when it exists)\n"
                 "  --to-service   logs in and uploads a copy; it replaces the service's last copy (needs --yes)\n"
                 "  neither        the next copy of the exit rotation: HisSaveFolder/Backup<user> A, B or C.bak,\n"
                 "                 then AutoSaveDBName moves on (user: --user, else the one the last login kept)\n";
}

void RestoreUsage() {
    std::cerr << "usage: dovl-cli [--data-dir DIR] --yes restore --account A --from FILE --tables GROUP[,GROUP...]\n"
                 "       dovl-cli [--data-dir DIR] --yes restore --account A --user U [--password-file F] --from-service\n"
                 "           --tables GROUP[,GROUP...]\n"
                 "  replaces the tables of each GROUP by those of the copy (needs --yes); groups:\n";
    // A group's alias is printed beside its name only when an entry of kGroupAliases names it.
    for (const RestoreGroup& g : RestoreGroups()) {
        std::cerr << "    " << g.name;
        for (const GroupAlias& a : kGroupAliases)
            if (std::string(a.group) == g.name) std::cerr << " (" << a.alias << ")";
        std::cerr << ":";
        for (const char* t : g.tables) std::cerr << " " << t;
        std::cerr << "\n";
    }
    std::cerr << "  a copy of another account, made with another key, or damaged is refused; the data stays as it was\n";
}

// A repeated valued option keeps its last value; a flag records only that it was present.
struct BackupArgs {
    std::map<std::string, std::string> options;
    std::map<std::string, bool> flags;
};

// The options of `verb` from the whole command line; false on anything unknown.
bool ParseOwn(int argc, char** argv, const std::string& verb, BackupArgs& r) {
    // Global options such as --data-dir, --yes and --verbose are in these lists, so the whole
    // command line can be scanned without the main parser's help.
    static const char* kValued[] = {"--data-dir", "--account", "--user", "--password-file", "--to", "--from", "--tables"};
    static const char* kFlags[] = {"--to-service", "--from-service", "--remember", "--yes", "--verbose"};
    bool seenVerb = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // --help makes the parse fail, so the caller prints its usage text.
        if (arg == "--help") return false;
        bool valued = false, flag = false;
        for (const char* v : kValued) valued = valued || arg == v;
        for (const char* f : kFlags) flag = flag || arg == f;
        if (valued) {
            // A valued option as the last argument fails the parse.
            if (i + 1 >= argc) return false;
            r.options[arg] = argv[++i];
        } else if (flag) {
            r.flags[arg] = true;
        } else if (arg == verb && !seenVerb) {
            seenVerb = true;
        } else {
            std::cerr << "unexpected argument " << arg << "\n";
            return false;
        }
    }
    // A command line without the verb is a failed parse.
    return seenVerb;
}

std::string Option(const BackupArgs& r, const char* name) {
    const auto it = r.options.find(name);
    return it == r.options.end() ? std::string() : it->second;
}

// The account's database file name, or a usage error printed.
bool AccountFile(const BackupArgs& r, const char* verb, std::string& fileName) {
    // Both checks print their own message, so callers only return the usage code.
    const std::string account = Option(r, "--account");
    if (!AccountDatabaseFileName(account, fileName)) {
        std::cerr << "dovl-cli " << verb << ": give --account with a valid account\n";
        return false;
    }
    if (IsReservedAccountName(account)) {
        std::cerr << "提示: " << kReservedAccountText << "\n";
        return false;
    }
    return true;
}

// Opens the account's existing database without logging in.
int OpenLocal(AppContext& ctx, ConsoleUiPort& ui, const std::string& fileName) {
    std::error_code ec;
    // The database must already exist under InstallDir; the error_code overload does not throw,
    // and a failed check counts as missing.
    if (!fs::is_regular_file(ctx.InstallDir() + fileName, ec)) {
        std::cerr << "提示: 本机没有该帐号的数据库 " << fileName << "，请先登录一次\n";
        return kExitRefused;
    }
    return ctx.OpenAppDatabase(fileName, ui) ? kExitOk : kExitRefused;
}

int LogIn(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, const BackupArgs& r, const char* verb) {
    // --user is required before any login attempt; the password source is left to RunLogin through
    // --password-file.
    if (Option(r, "--user").empty()) {
        std::cerr << "dovl-cli " << verb << ": the service copy needs --user and a password\n";
        return kExitUsage;
    }
    // Only the login options and --remember are passed on, built as the Args that RunLogin takes.
    return RunLogin(ctx, client, ui, LoginArgs(verb, r.options, r.flags.count("--remember") > 0));
}

// "名片资料,phrases" → group indexes in the order of RestoreGroups(); false on an unknown name.
bool ParseGroups(const std::string& text, std::vector<int>& groups) {
    const auto& all = RestoreGroups();
    std::string rest = text;
    // A full-width comma separates as well as an ASCII one.
    for (size_t at; (at = rest.find("，")) != std::string::npos;) rest.replace(at, std::string("，").size(), ",");
    size_t start = 0;
    // Using <= processes the part after the last comma; an empty trailing part is then skipped.
    while (start <= rest.size()) {
        // find returns npos when no comma follows, and min clamps it to the end of the text.
        const size_t end = std::min(rest.find(',', start), rest.size());
        std::string name = rest.substr(start, end - start);
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        start = end + 1;
        if (name.empty()) continue;
        for (const GroupAlias& a : kGroupAliases)
            if (name == a.alias) name = a.group;
        int found = -1;
        for (size_t g = 0; g < all.size(); ++g)
            if (name == all[g].name) found = static_cast<int>(g);
        if (found < 0) {
            std::cerr << "dovl-cli restore: unknown group " << name << " (see dovl-cli restore --help)\n";
            return false;
        }
        bool seen = false;
        for (int g : groups) seen = seen || g == found;
        if (!seen) groups.push_back(found);
    }
    // Also false when every part was blank, such as ",", with no message printed.
    return !groups.empty();
}

}  // namespace

int RunBackup(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, int argc, char** argv) {
    BackupArgs r;
    // --to and --to-service together are a usage error; neither selects the exit rotation.
    if (!ParseOwn(argc, argv, "backup", r) || (r.options.count("--to") && r.flags.count("--to-service"))) {
        BackupUsage();
        return kExitUsage;
    }
    std::string fileName;
    if (!AccountFile(r, "backup", fileName)) return kExitUsage;

    // The service copy needs a login and does not open the local database through OpenLocal.
    if (r.flags.count("--to-service")) {
        if (int rc = LogIn(ctx, client, ui, r, "backup"); rc != kExitOk) return rc;
        if (!BackupToService(ctx, client, ui)) return kExitRefused;
        std::cout << "已备份到服务器\n";
        return kExitOk;
    }
    if (int rc = OpenLocal(ctx, ui, fileName); rc != kExitOk) return rc;
    ctx.session.Account = Option(r, "--account");
    if (r.options.count("--to")) {
        const std::string to = Option(r, "--to");
        // "--to" with an empty value is a usage error rather than a write to an empty path.
        if (to.empty()) {
            BackupUsage();
            return kExitUsage;
        }
        std::error_code ec;
        const std::string path = fs::absolute(to, ec).string();
        // The absolute path is used when it can be formed, else the value as given; the same path
        // is printed.
        if (!BackupToFile(ctx, ui, ec ? to : path)) return kExitRefused;
        std::cout << "备份文件 " << (ec ? to : path) << "\n";
        return kExitOk;
    }
    // The next copy of the exit rotation, named after the user.
    ctx.session.UserName = Option(r, "--user");
    // Without --user, the user of the first account row names the rotation folder; if none is
    // found the command stops with 2.
    if (ctx.session.UserName.empty()) {
        CADORecordset rs(ctx.db);
        if (rs.Open("SELECT 用户 FROM 帐号表", {}) && !rs.IsEOF()) ctx.session.UserName = rs.GetFieldText("用户");
    }
    if (ctx.session.UserName.empty()) {
        std::cerr << "dovl-cli backup: the account database names no user: give --user\n";
        return kExitUsage;
    }
    // The path is formed before RotateExitBackup, since the usage text says the slot moves on
    // after a copy, so the message names the slot written.
    const std::string path = ExitBackupPath(ctx, NextExitBackupSlot(ctx));
    std::string why;
    if (!RotateExitBackup(ctx, &why)) {
        std::cerr << "提示: 数据备份到本地目录[" << path << "]失败!\n";
        return kExitRefused;
    }
    std::cout << "备份文件 " << path << "\n";
    return kExitOk;
}

int RunRestore(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, int argc, char** argv) {
    BackupArgs r;
    const bool parsed = ParseOwn(argc, argv, "restore", r);
    const bool fromFile = r.options.count("--from") > 0, fromService = r.flags.count("--from-service") > 0;
    // Exactly one source is needed: fromFile == fromService holds both when both and when neither
    // is given.
    if (!parsed || fromFile == fromService || !r.options.count("--tables")) {
        RestoreUsage();
        return kExitUsage;
    }
    RestoreRequest request;
    if (!ParseGroups(Option(r, "--tables"), request.groups)) {
        // Usage is shown only when no group was collected; after an unknown name that followed a
        // valid one, only ParseGroups' message appears.
        if (request.groups.empty()) RestoreUsage();
        return kExitUsage;
    }
    std::string fileName;
    if (!AccountFile(r, "restore", fileName)) return kExitUsage;
    request.fromService = fromService;
    if (fromService) {
        if (int rc = LogIn(ctx, client, ui, r, "restore"); rc != kExitOk) return rc;
    } else {
        request.path = Option(r, "--from");
        std::error_code ec;
        // The copy is checked before the local database is opened, so a missing file leaves it
        // untouched.
        if (!fs::is_regular_file(request.path, ec)) {
            std::cerr << "提示: 备份文件 " << request.path << " 不存在\n";
            return kExitRefused;
        }
        if (int rc = OpenLocal(ctx, ui, fileName); rc != kExitOk) return rc;
        ctx.session.Account = Option(r, "--account");
    }
    bool restored = false;
    const RestoreOutcome outcome = RestoreData(ctx, client, ui, request, &restored);
    // A dialog-style StayOpen outcome or nothing restored both give exit 1.
    if (outcome == RestoreOutcome::StayOpen || !restored) return kExitRefused;
    std::cout << "已恢复:";
    // Groups are listed in the order given on the command line.
    for (int g : request.groups) std::cout << " " << RestoreGroups()[static_cast<size_t>(g)].name;
    std::cout << "\n";
    return kExitOk;
}

}  // namespace dovl::cli
