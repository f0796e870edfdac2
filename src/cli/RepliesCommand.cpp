// dovl-cli replies: lists the reply records (回复记录表) through the same core as the reply page,
// limited to whole days and to part of the sender's number when asked.
#include "RepliesCommand.h"

#include <iostream>
#include <map>
#include <string>

#include "CliCommon.h"
#include "ConsoleUiPort.h"
#include "app/AppContext.h"
#include "app/LoginFlow.h"
#include "records/RecordQuery.h"
#include "records/ReplyRecords.h"
#include "service/ServiceClient.h"
#include "store/Schema.h"

namespace dovl::cli {
namespace {

void RepliesUsage() {
    std::cerr << "usage: dovl-cli [--data-dir DIR] replies --account A [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--number PART]\n"
                 "  lists the stored replies, oldest first: time, number, contact name, text\n";
}

// Accepts only the valued options and the word replies, once. With no verb to wait for, it returns
// true unless a value is missing or an extra word appears.
bool ParseReplies(int argc, char** argv, std::map<std::string, std::string>& options) {
    static const char* kValued[] = {"--data-dir", "--account", "--from", "--to", "--number"};
    bool seenVerb = false;
    for (int i = 1; i < argc; ++i) {
        const OptionScan scan = ScanOption(argc, argv, i, kValued, options);
        if (scan == OptionScan::MissingValue) return false;
        if (scan != OptionScan::Other) continue;
        const std::string arg = argv[i];
        if (arg == "replies" && !seenVerb) {
            seenVerb = true;
        } else {
            std::cerr << "unexpected argument " << arg << "\n";
            return false;
        }
    }
    return true;
}

}  // namespace

int RunReplies(AppContext& ctx, ConsoleUiPort& ui, int argc, char** argv) {
    std::map<std::string, std::string> o;
    if (!ParseReplies(argc, argv, o)) {
        RepliesUsage();
        return kExitUsage;
    }
    std::string fileName;
    const std::string account = o.count("--account") ? o["--account"] : "";
    if (!AccountDatabaseFileName(account, fileName)) {
        std::cerr << "give --account with a valid account\n";
        return kExitUsage;
    }
    if (IsReservedAccountName(account)) {
        std::cerr << "提示: " << kReservedAccountText << "\n";
        return kExitUsage;
    }
    ReplyFilter filter;
    // Each bound given is parsed on its own, and a bad value reports the option that carried it.
    for (const char* key : {"--from", "--to"}) {
        if (!o.count(key)) continue;
        auto d = ParseDateTime(o[key]);
        if (!d) {
            std::cerr << key << " needs a date YYYY-MM-DD\n";
            return kExitUsage;
        }
        (std::string(key) == "--from" ? filter.from : filter.to) = *d;
    }
    // Both bounds are reduced to DayStart, so only the days are compared. --from and --to on the
    // same day pass whatever their times. A --to one day before --from is refused through the UI
    // message, before the database is opened.
    if (filter.from && filter.to && DayStart(*filter.to) < DayStart(*filter.from)) {
        ui.MessageBox("结束时间不能早于开始时间!", "提示", MsgIcon::Information);
        return kExitRefused;
    }
    if (o.count("--number")) filter.number = o["--number"];
    // The database is opened only after every option has been checked.
    if (!ctx.OpenAppDatabase(fileName, ui)) return kExitRefused;
    ServiceClient offline(ctx.InstallDir());  // listing asks nothing of the service
    // ReplyRecords is given the offline client, so this command needs no --user or password.
    ReplyRecords replies(ctx, offline, ui);
    if (!replies.Refresh(filter)) {
        ui.MessageBox("本地数据库操作失败!" + ctx.db.GetErrorDescription(), "提示", MsgIcon::Information);
        return kExitRefused;
    }
    // Prints one tab-separated line per stored reply, then the counter text from the same core.
    for (const ReplyRow& r : replies.Rows()) std::cout << r.time << '\t' << r.number << '\t' << r.name << '\t' << r.text << '\n';
    std::cout << replies.CounterText() << '\n';
    return kExitOk;
}

}  // namespace dovl::cli
