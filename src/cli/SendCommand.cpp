// dovl-cli send: logs in, gathers the numbers (--to and/or --file), then runs the send screen's
// send operation with the same checks and messages, and prints the batch and its counts.
#include <algorithm>
#include <iostream>
#include <set>

#include "CliCommon.h"
#include "ConsoleUiPort.h"
#include "app/AppContext.h"
#include "platform/DateTime.h"
#include "send/MessageRules.h"
#include "send/NormalSend.h"
#include "send/NumberList.h"
#include "service/ServiceClient.h"

namespace dovl::cli {

// A --data option hands the whole command to RunCustomSend. Otherwise the text, the
// salutation/name choice and the numbers are all checked before RunLogin, so a bad command line
// never logs in.
int RunSend(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, const Args& a) {
    if (a.options.count("--data")) return RunCustomSend(ctx, client, ui, a);
    auto text = a.options.find("--text");
    if (text == a.options.end()) {
        std::cerr << "dovl-cli send: give --text TEXT\n";
        return kExitUsage;
    }
    if (a.flags.count("--salutation") && a.flags.count("--name")) {
        std::cerr << "dovl-cli send: give --salutation or --name, not both\n";
        return kExitUsage;
    }
    // Loose numbers on the command line are accepted only together with the --to flag.
    if (!a.lists.empty() && !a.flags.count("--to")) {
        std::cerr << "dovl-cli send: numbers follow --to\n";
        return kExitUsage;
    }
    NormalSendInput in;
    in.content = text->second;
    in.bySalutation = a.flags.count("--salutation") > 0;
    in.byName = a.flags.count("--name") > 0;
    // A valid --at makes the send scheduled at that time. Without it, in.scheduled keeps its
    // default.
    if (auto at = a.options.find("--at"); at != a.options.end()) {
        auto when = ParseDateTime(at->second);
        if (!when) {
            std::cerr << "dovl-cli send: --at takes \"YYYY-MM-DD HH:MM\"\n";
            return kExitUsage;
        }
        in.scheduled = true;
        in.at = *when;
    }

    // Numbers typed after --to: each must be valid (mobile or PHS); repeats are sent once.
    std::set<std::string> seen;
    // The first invalid number stops the whole command before the login, and no number is sent.
    for (const std::string& n : a.lists) {
        if (!IsValidPhoneNumber(n)) {
            std::cerr << "提示: 手机号码格式不正确(小灵通为11或12位0开头,手机为11位1开头)，请重新输入! [" << n << "]\n";
            return kExitRefused;
        }
        // seen tracks only the --to numbers. For example, "--to 13800000000 13800000000" adds the
        // number once.
        if (seen.insert(n).second) in.numbers.push_back(n);
    }
    if (auto file = a.options.find("--file"); file != a.options.end()) {
        NumberFilterResult loaded;
        std::string error;
        // ReadNumberFile receives in.numbers with the --to numbers already in it. Its counts of
        // invalid, duplicate and PHS numbers are printed below.
        if (!ReadNumberFile(file->second, loaded, error, in.numbers)) {
            std::cerr << "提示: " << error << "\n";
            return kExitRefused;
        }
        // MergeNumbers adds the numbers taken from the file to those from --to.
        MergeNumbers(in.numbers, loaded.taken);
        std::cout << "已从文件加载号码 " << loaded.taken.size() << " 个 (无效 " << loaded.invalid << ", 重复 "
                  << loaded.duplicates << ", 小灵通 " << loaded.phs << ")\n";
    }

    // Starts as Refused and is passed to RunLogin by address to receive the login result.
    LoginResult login = LoginResult::Refused;
    int rc = RunLogin(ctx, client, ui, a, &login);
    if (rc != kExitOk) return rc;

    // Without a window nobody can be asked whether to wait for a silent service: stop.
    in.askOnStall = false;
    SystemClock clock;
    NormalSendOutcome out = NormalSend(ctx, client, ui, in, clock);
    // The summary is printed whenever the send engine ran, whatever the result. The count of
    // numbers is the merged list's size, and out.notSubmitted lists any numbers that never reached
    // the service.
    if (out.engineRan) {
        std::cout << "发送批次 " << out.groupId << ": 号码 " << in.numbers.size() << " 个, 每条 " << out.parts << " 段, 共 "
                  << out.submittedParts << " 条; 成功 " << out.acceptedNumbers << " 个, 失败号码 " << out.failedNumbers
                  << " 个, 未提交 " << out.notSubmitted.size() << " 个; 退回 " << out.failedParts << " 条; 余额 "
                  << ctx.session.SMSStock << (out.balanceFetched ? " (已从服务器读取)" : "") << "\n";
        for (const std::string& n : out.notSubmitted) std::cout << "未提交: " << n << "\n";
    }
    switch (out.result) {
    case NormalSendResult::Sent:
    case NormalSendResult::Partial:
    case NormalSendResult::Failed:
        if (out.result == NormalSendResult::Failed) std::cout << "所选短信发送失败\n";
        // Done only when the service took every number.
        return out.acceptedNumbers == static_cast<int>(in.numbers.size()) ? kExitOk : kExitRefused;
    // Cancelled and Refused both end with kExitRefused. Only Cancelled prints a line here.
    case NormalSendResult::Cancelled:
        std::cout << "发送已取消\n";
        return kExitRefused;
    case NormalSendResult::Refused:
    default:
        return kExitRefused;
    }
}

}  // namespace dovl::cli
