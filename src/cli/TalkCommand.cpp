// dovl-cli talk: lists the conversations (短信互动表) with their unread counts, or answers one
// number through the same core as the conversation view.
#include "TalkCommand.h"

#include <iostream>
#include <string>

#include "CliCommon.h"
#include "ConsoleUiPort.h"
#include "app/AppContext.h"
#include "app/LoginFlow.h"
#include "conversation/Conversation.h"
#include "conversation/TalkGroups.h"
#include "store/CADORecordset.h"
#include "store/Schema.h"

namespace dovl::cli {
namespace {

void TalkUsage() {
    std::cerr << "usage: dovl-cli [--data-dir DIR] talk --account A list\n"
                 "       dovl-cli [--data-dir DIR] talk --account A --user U [--password-file F] NUMBER TEXT\n"
                 "  list: the conversations, most recent first: number, unread count, contact name\n"
                 "  NUMBER TEXT: logs in and answers NUMBER with TEXT (its messages become read)\n";
}

// Looks up the number in 用户表, passing it as a bound parameter, and returns the first row's 姓名.
// When there is no row or the query fails, the result is empty, and the name column stays blank.
std::string ContactName(AppContext& ctx, const std::string& number) {
    CADORecordset rs(ctx.db);
    if (rs.Open("SELECT 姓名 FROM 用户表 WHERE 手机号码 = ?", {number}) && !rs.IsEOF()) return rs.GetFieldText("姓名");
    return {};
}

// Opens only the account's local database, with no login. It prints each conversation with its
// contact name and sums the unread counts for the closing totals line.
int List(AppContext& ctx, ConsoleUiPort& ui, const std::string& account) {
    std::string fileName;
    if (!AccountDatabaseFileName(account, fileName)) {
        std::cerr << "give --account with a valid account\n";
        return kExitUsage;
    }
    if (!ctx.OpenAppDatabase(fileName, ui)) return kExitRefused;
    std::vector<UnreadCount> talks;
    // A failed read is reported as a local database failure, with its error text.
    if (!TalkGroups(ctx, ui).Conversations(talks)) {
        ui.MessageBox("本地数据库操作失败!" + ctx.db.GetErrorDescription(), "提示", MsgIcon::Information);
        return kExitRefused;
    }
    int unread = 0;
    for (const UnreadCount& t : talks) {
        std::cout << t.number << '\t' << t.unread << '\t' << ContactName(ctx, t.number) << '\n';
        unread += t.unread;
    }
    std::cout << "互动号码:" << talks.size() << " 未读信息:" << unread << '\n';
    return kExitOk;
}

}  // namespace

int RunTalk(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, const Args& a) {
    // at() is used because a is const, so operator[] is not available.
    const std::string account = a.options.count("--account") ? a.options.at("--account") : "";
    if (account.empty()) {
        TalkUsage();
        return kExitUsage;
    }
    if (IsReservedAccountName(account)) {
        std::cerr << "提示: " << kReservedAccountText << "\n";
        return kExitUsage;
    }
    // A single positional word "list" chooses listing. Anything else must be exactly NUMBER and
    // TEXT, and also needs --user.
    if (a.lists.size() == 1 && a.lists[0] == "list") return List(ctx, ui, account);
    if (a.lists.size() != 2 || !a.options.count("--user")) {
        TalkUsage();
        return kExitUsage;
    }
    // Logs in only on the answer path, so listing works without credentials.
    int rc = RunLogin(ctx, client, ui, a);
    if (rc != kExitOk) return rc;
    Conversation talk(ctx, client, ui);
    // Opening the number's conversation is reported as a database failure when it fails, and
    // nothing is sent.
    if (!talk.Open(a.lists[0])) {
        ui.MessageBox("本地数据库操作失败!" + ctx.db.GetErrorDescription(), "提示", MsgIcon::Information);
        return kExitRefused;
    }
    TalkSendResult r = talk.Send(a.lists[1]);
    if (!r.sent) return kExitRefused;
    // r.line is printed as the core returns it, with no newline added here.
    std::cout << "已发送 JobID " << r.jobId << "\n" << r.line;
    return kExitOk;
}

}  // namespace dovl::cli
