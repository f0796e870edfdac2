// dovl-cli bill: the month's bill and the recharge records of the account, over the same core
// queries as the "帐单查询" and "短信充值记录查询" dialogs.
#include <iostream>
#include <string>

#include "CliCommon.h"
#include "ConsoleUiPort.h"
#include "admin/Billing.h"
#include "app/AppContext.h"
#include "platform/DateTime.h"

namespace dovl::cli {
namespace {

// Unlike the other commands' helper, an absent option yields `fallback`.
std::string Option(const Args& a, const char* name, std::string fallback = {}) {
    auto it = a.options.find(name);
    return it == a.options.end() ? fallback : it->second;
}

int Failed(const std::string& why) {
    std::cerr << "查询失败: " << why << "\n";
    return kExitRefused;
}

int Bill(AppContext& ctx, ServiceClient& client, const Args& a) {
    // Defaults to the current month; an empty result from NormalizeMonth is treated as a bad value
    // and gives the usage code 2.
    const std::string month = NormalizeMonth(Option(a, "--month", CurrentMonth()));
    if (month.empty()) {
        std::cerr << "--month takes YYYY-MM\n";
        return kExitUsage;
    }
    const BillResult bill = QueryBill(ctx, client, month);
    if (!bill.Ok()) return Failed(bill.error);
    std::cout << "日期\t条数\t类型\t备注\n";
    for (const BillItem& item : bill.items)
        std::cout << item.date << '\t' << item.count << '\t' << item.kind << '\t' << item.remark << '\n';
    // One total per kind from bill.totalsByKind, then the month's total and the number of items.
    for (const auto& [kind, count] : bill.totalsByKind) std::cout << kind << "合计: " << count << " 条\n";
    std::cout << bill.month << " 本月合计: " << bill.total << " 条 (" << bill.items.size() << " 笔)\n";
    const std::string path = Option(a, "--export");
    if (!path.empty()) {
        std::string error;
        // Export runs after the report is printed, so a failed export still leaves the report on
        // screen and exits with 1.
        if (!ExportBill(bill, path, error)) return Failed("导出失败 " + error);
        std::cout << "已导出到 " << path << "\n";
    }
    return kExitOk;
}

int Purchases(AppContext& ctx, ServiceClient& client, const Args& a) {
    const DateTime today = SystemClock().Now();
    // The default range runs from 365 days of seconds before now up to today.
    const std::string from = Option(a, "--from", today.AddSeconds(-365LL * 86400).DateString());
    const std::string to = Option(a, "--to", today.DateString());
    // Mode 2 asks for the refunds, mode 1 for the recharges.
    const int mode = a.flags.count("--refunds") ? 2 : 1;
    // The rights check follows the login done in RunBill; a non-administrator is refused with 1
    // before any query is sent.
    if (ctx.session.RightType != 1) return Failed("您不是管理员用户，不能做充值记录查询!");
    const PurchaseResult r = QueryPurchases(ctx, client, mode, from, to);
    if (!r.Ok()) return Failed(r.error);
    std::cout << "日期\t条数\t金额(元)\t经办\t备注\n";
    for (const PurchaseItem& item : r.items)
        std::cout << item.date << '\t' << item.count << '\t' << FormatYuan(item.amountFen) << '\t' << item.operatorName
                  << '\t' << item.remark << '\n';
    std::cout << "合计: " << r.totalCount << " 条 " << FormatYuan(r.totalFen) << " 元 (" << r.items.size() << " 笔)\n";
    return kExitOk;
}

}  // namespace

int RunBill(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, const Args& a) {
    // The only list value accepted is a single "purchases"; any other or a second one is a usage
    // error.
    const bool purchases = a.lists.size() == 1 && a.lists[0] == "purchases";
    // --account and --user are both checked here, before RunLogin tries to connect.
    if ((!a.lists.empty() && !purchases) || !a.options.count("--account") || !a.options.count("--user")) {
        std::cerr << "usage: dovl-cli [--data-dir DIR] bill --account A --user U [--password-file F] [--month YYYY-MM]\n"
                     "           [--export FILE]\n"
                     "       dovl-cli [--data-dir DIR] bill purchases --account A --user U [--password-file F]\n"
                     "           [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--refunds]\n"
                     "  the month's bill (default this month) with its totals; or the recharge records of the\n"
                     "  last year (--refunds: the messages given back), administrators only\n";
        return kExitUsage;
    }
    const int rc = RunLogin(ctx, client, ui, a);
    if (rc != kExitOk) return rc;
    return purchases ? Purchases(ctx, client, a) : Bill(ctx, client, a);
}

}  // namespace dovl::cli
