// dovl-cli users: logs in as the account's administrator and manages its sub-accounts through
// the same core operations as the "用户管理" dialog; `users passwd` changes the logged-in
// user's own password. New passwords are read from a file, never from the command line.
#include "UsersCommand.h"

#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "CliCommon.h"
#include "ConsoleUiPort.h"
#include "admin/SubAccounts.h"
#include "app/AppContext.h"
#include "platform/IniFile.h"
#include "service/ServiceClient.h"

namespace dovl::cli {
namespace {

void UsersUsage() {
    std::cerr << "usage: dovl-cli [--data-dir DIR] users VERB --account A --user U [--password-file F]\n"
                 "  list                                   the account's details and users with balance and signature\n"
                 "  add NAME --new-password-file F [--sign TEXT]   adds a sub-user\n"
                 "  allot NAME COUNT                       moves COUNT messages to NAME (negative takes them back)\n"
                 "  delete NAME                            deletes a sub-user (needs --yes)\n"
                 "  reset NAME                             gives NAME a new random password and prints it\n"
                 "  passwd --new-password-file F           changes the password of --user\n";
}

// verb is the first word after users. values holds its later positional words, for example the
// name and count for allot.
struct UsersArgs {
    std::string verb;
    std::map<std::string, std::string> options;
    std::vector<std::string> values;
};

// ScanOption takes the valued options. The first other word after users becomes the verb, whatever
// it is. Later words not starting with "--" become values. The verb must then appear in kArity
// with exactly that many values. For example, "allot bob -50" gives two values and passes, because
// "-50" does not start with "--". "allot bob" and an unknown verb both fail.
bool ParseUsers(int argc, char** argv, UsersArgs& r) {
    static const char* kValued[] = {"--data-dir", "--account", "--user", "--password-file", "--new-password-file", "--sign"};
    bool seenCommand = false;
    for (int i = 1; i < argc; ++i) {
        const OptionScan scan = ScanOption(argc, argv, i, kValued, r.options);
        if (scan == OptionScan::MissingValue) return false;
        if (scan != OptionScan::Other) continue;
        const std::string arg = argv[i];
        if (arg == "users" && !seenCommand) {
            seenCommand = true;
        } else if (seenCommand && r.verb.empty()) {
            r.verb = arg;
        } else if (!r.verb.empty() && (arg.rfind("--", 0) != 0)) {
            r.values.push_back(arg);
        } else {
            std::cerr << "unexpected argument " << arg << "\n";
            return false;
        }
    }
    static const std::map<std::string, size_t> kArity = {{"list", 0},  {"add", 1},   {"allot", 2},
                                                          {"delete", 1}, {"reset", 1}, {"passwd", 0}};
    auto it = kArity.find(r.verb);
    return it != kArity.end() && it->second == r.values.size();
}

// Reads the new password from --new-password-file. A directory is refused with the same message as
// an unreadable file. Only trailing CR and LF are removed, so "pw\r\n" becomes "pw" while inner
// spaces stay. An empty file yields an empty password.
bool ReadNewPassword(const UsersArgs& r, std::string& password) {
    auto it = r.options.find("--new-password-file");
    if (it == r.options.end()) {
        std::cerr << "give the new password in a file: --new-password-file F\n";
        return false;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(it->second, ec) || !ReadFile(it->second, password)) {
        std::cerr << "cannot read the password file " << it->second << "\n";
        return false;
    }
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
    return true;
}

int Login(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, const UsersArgs& r) {
    return RunLogin(ctx, client, ui, LoginArgs("users", r.options));
}

// Returns the index of the first row whose name matches exactly. Otherwise it prints a notice and
// returns -1.
int FindRow(const SubAccounts& users, const std::string& name) {
    for (size_t i = 0; i < users.Rows().size(); ++i)
        if (users.Rows()[i].name == name) return static_cast<int>(i);
    std::cerr << "提示: 没有用户 " << name << "\n";
    return -1;
}

}  // namespace

int RunUsers(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, int argc, char** argv) {
    UsersArgs r;
    if (!ParseUsers(argc, argv, r)) {
        UsersUsage();
        return kExitUsage;
    }
    std::string newPassword;
    // The new password is read before the login, so a missing or unreadable file stops the command
    // before the service is contacted.
    if ((r.verb == "add" || r.verb == "passwd") && !ReadNewPassword(r, newPassword)) return kExitUsage;
    if (int rc = Login(ctx, client, ui, r); rc != kExitOk) return rc;

    if (r.verb == "passwd") {
        // The old password is the one this run logged in with.
        std::string old;
        if (!ReadPassword(LoginArgs("users", r.options), old)) return kExitUsage;
        bool changed = false;
        // newPassword is passed as both the new password and its confirmation, since no one types
        // it a second time here.
        ChangeOwnPassword(ctx, client, ui, old, newPassword, newPassword, &changed);
        return changed ? kExitOk : kExitRefused;
    }
    // Only RightType 1 goes on. Every other value gets the not-administrator message, before
    // SubAccounts is opened.
    if (ctx.session.RightType != 1) {
        ui.MessageBox("您不是管理员用户，不能做用户管理操作!", "提示", MsgIcon::Information);
        return kExitRefused;
    }
    SubAccounts users(ctx, client, ui);
    if (!users.Open()) return kExitRefused;

    if (r.verb == "list") {
        const AccountDetails& d = users.Details();
        // Prints the account details one per line in this fixed order, then one tab-separated line
        // per user.
        for (const std::string* line : {&d.userName, &d.addr, &d.contact, &d.phone, &d.email, &d.account, &d.total, &d.unused})
            std::cout << *line << "\n";
        for (const SubAccountRow& row : users.Rows())
            std::cout << row.name << "\t" << row.kind << "\t" << row.balance << "\t" << row.signText << "\n";
        return kExitOk;
    }
    if (r.verb == "add") {
        if (!users.CanAdd()) return kExitRefused;
        // signIndex starts at -1, meaning no signature has been chosen yet.
        AddUserInput in{r.values[0], -1, newPassword, newPassword};
        if (r.options.count("--sign")) {
            // The whole list is scanned, so if several signatures share the text, the last one
            // wins.
            for (size_t i = 0; i < users.Signs().size(); ++i)
                if (users.Signs()[i].text == r.options.at("--sign")) in.signIndex = static_cast<int>(i);
            if (in.signIndex < 0) {
                std::cerr << "提示: 没有落款 " << r.options.at("--sign") << "\n";
                return kExitRefused;
            }
        } else if (!users.Signs().empty()) {
            in.signIndex = 0;
        }
        if (!users.Add(in)) return kExitRefused;
        // Prints the name of the last row after Add and the account's remaining unused amount.
        std::cout << "已添加子帐户 " << users.Rows().back().name << "\n" << users.Details().unused << "\n";
        return kExitOk;
    }
    if (r.verb == "allot") {
        // A negative count takes messages back: "减少" with its amount.
        std::string count = r.values[1];
        // Only a leading '-' means decrease. For example, "-30" becomes increase=false with count
        // "30", while "30" stays an increase. The rest of the text goes to Allot unchecked.
        const bool increase = count.empty() || count[0] != '-';
        if (!increase) count.erase(0, 1);
        // Allot works by user name, so no row lookup is made for it.
        if (!users.Allot(r.values[0], count, increase)) return kExitRefused;
        std::cout << "分配成功 余额 " << ctx.session.SMSStock << "\n";
        return kExitOk;
    }
    // Only delete and reset remain at this point, and both need the row index of the user.
    const int row = FindRow(users, r.values[0]);
    if (row < 0) return kExitRefused;
    if (r.verb == "delete") {
        if (!users.Delete(row)) return kExitRefused;
        std::cout << "已删除 " << r.values[0] << "\n" << users.Details().unused << "\n";
        return kExitOk;
    }
    // reset: the core shows the new password in its message.
    return users.ResetPassword(row).empty() ? kExitRefused : kExitOk;
}

}  // namespace dovl::cli
