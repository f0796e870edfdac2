// dovl-cli send --data: personalised sending. Reads the data rows from a workbook sheet (its
// first row names the columns, "手机号码" among them), logs in, then runs the personalised send
// operation with the screen's checks and messages; the statistics are printed and need --yes.
#include <iostream>

#include "CliCommon.h"
#include "ConsoleUiPort.h"
#include "app/AppContext.h"
#include "platform/DateTime.h"
#include "send/CustomWorkbook.h"
#include "send/CustomSend.h"
#include "service/ServiceClient.h"
#include "workbook/WorkbookReader.h"

namespace dovl::cli {

// Precondition: a.options holds --data, as a.options.at below throws std::out_of_range otherwise.
// Every option check runs before the workbook is read and before logging in.
int RunCustomSend(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, const Args& a) {
    auto tpl = a.options.find("--template");
    if (tpl == a.options.end()) {
        std::cerr << "dovl-cli send: --data needs --template TEXT\n";
        return kExitUsage;
    }
    // --to, --salutation and --name are looked up among the flags and --text and --file among the
    // options; any of them together with --data is a usage error.
    if (a.options.count("--text") || a.flags.count("--to") || a.options.count("--file") || a.flags.count("--salutation") ||
        a.flags.count("--name")) {
        std::cerr << "dovl-cli send: --data does not go with --text, --to, --file, --salutation or --name\n";
        return kExitUsage;
    }
    int sheet = 0;
    if (auto s = a.options.find("--sheet"); s != a.options.end()) {
        char* end = nullptr;
        const long n = std::strtol(s->second.c_str(), &end, 10);
        // The number is 1-based on the command line and 0-based for ReadWorkbookSheet: "--sheet 3"
        // gives sheet 2; an empty text, trailing characters as in "3x", 0 and anything above 10000
        // are refused.
        if (s->second.empty() || *end != '\0' || n < 1 || n > 10000) {
            std::cerr << "dovl-cli send: --sheet takes a sheet number from 1\n";
            return kExitUsage;
        }
        sheet = static_cast<int>(n) - 1;
    }
    CustomSendInput in;
    in.tpl = tpl->second;
    in.twice = a.flags.count("--twice") > 0;
    if (auto at = a.options.find("--at"); at != a.options.end()) {
        auto when = ParseDateTime(at->second);
        if (!when) {
            std::cerr << "dovl-cli send: --at takes \"YYYY-MM-DD HH:MM\"\n";
            return kExitUsage;
        }
        in.scheduled = true;
        in.at = *when;
    }

    const std::string& path = a.options.at("--data");
    SheetTable table;
    std::string error;
    // Reading the sheet and turning it into the custom table both report through error; the first
    // failure stops the run before login, so a bad file never reaches the service.
    if (!ReadWorkbookSheet(path, sheet, table, error) || !CustomTableFromSheet(table, in.table, error)) {
        std::cerr << "提示: " << error << "\n";
        return kExitRefused;
    }
    std::cout << "已从文件加载自定义数据 " << in.table.rows.size() << " 行, 列: ";
    for (std::size_t i = 0; i < in.table.columns.size(); ++i) std::cout << (i ? ", " : "") << in.table.columns[i];
    std::cout << "\n";

    int rc = RunLogin(ctx, client, ui, a);
    if (rc != kExitOk) return rc;

    // The statistics dialog: printed, agreed to with --yes.
    in.confirm = [&ui](const CustomStats& stats) {
        std::cout << "发送统计:\n";
        for (const std::string& line : CustomStatsLines(stats)) std::cout << "  " << line << "\n";
        return ui.Question("提示：同意发送请点击确定，否则点取消", "发送统计", MsgIcon::Question);
    };
    SystemClock clock;
    const CustomSendOutcome out = CustomSend(ctx, client, ui, in, clock);
    if (!out.groupIds.empty()) {
        std::cout << "发送批次";
        for (int g : out.groupIds) std::cout << " " << g;
        std::cout << ": 接收者 " << out.stats.recipients << " 个, 成功 " << out.acceptedNumbers << " 个, 失败 "
                  << out.refusedNumbers << " 个; 扣除 " << out.chargedParts << " 条, 退回 " << out.refundedParts
                  << " 条; 余额 " << ctx.session.SMSStock << (out.balanceFetched ? " (已从服务器读取)" : "") << "\n";
    }
    // Rows are held 0-based and shown 1-based.
    for (int row : out.mismatchRows) std::cout << "模板不匹配: 第" << row + 1 << "行\n";
    switch (out.result) {
    case CustomSendResult::Sent:
        std::cout << "自定义短信发送成功\n";
        // A send that went out but had refused numbers still exits with kExitRefused.
        return out.refusedNumbers == 0 ? kExitOk : kExitRefused;
    case CustomSendResult::Failed:
        std::cout << "自定义短信发送失败\n";
        return kExitRefused;
    case CustomSendResult::Cancelled:
        std::cout << "发送已取消\n";
        return kExitRefused;
    // Refused prints nothing of its own and, like any unlisted value, exits with kExitRefused.
    case CustomSendResult::Refused:
    default:
        return kExitRefused;
    }
}

}  // namespace dovl::cli
