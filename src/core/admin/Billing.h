#pragma once
// The account's bill and its recharge records, as the service keeps them.
//
// "GetSMSBill.asp" (ActiveID, Month=YYYY-MM) answers the month's usage lines: every send charged
// to the account and every charge given back (a cancelled scheduled send), in record list
// `rsBillDetail` of `BillItem` elements with the attributes Date, Count (parts; negative for a
// charge given back), Kind and Remark. "QueryPurchaseInfo.asp" (mode 1: the recharges bought) and
// "FanPurchaseInfo.asp" (mode 2: the messages given back) take ActiveID, BeginDate and EndDate
// (YYYY-MM-DD, both days included) and answer record list `rsPurchase` of `PurchaseItem` with
// Date, Count, Amount (yuan with two decimals), Operator and Remark.
//
// A query that did not get a usable answer says so and why: it never looks like an empty month.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace dovl {

class AppContext;
class ServiceClient;

enum class QueryStatus {
    Ok,
    Offline,          // not logged in: nothing was asked
    BadInput,         // the month or dates are not valid: nothing was asked
    TransportFailed,  // no answer (time-out, connection, HTTP status)
    ServiceError,     // the service refused (ErrorNum other than 0)
    BrokenReply,      // an answer that is not a reply of the page
};

struct BillItem {
    std::string date;  // "YYYY-MM-DD HH:MM:SS"
    long long count = 0;
    std::string kind;
    std::string remark;
};

struct BillResult {
    QueryStatus status = QueryStatus::Offline;
    std::string error;  // why it failed, for the person; empty when Ok
    std::string month;  // "YYYY-MM"
    std::vector<BillItem> items;
    // Sums of Count per kind, and per day ("YYYY-MM-DD") for every day of the month (zero
    // days included, in order), and of the whole month.
    std::map<std::string, long long> totalsByKind;
    std::vector<std::pair<std::string, long long>> totalsByDay;
    long long total = 0;

    bool Ok() const { return status == QueryStatus::Ok; }
};

struct PurchaseItem {
    std::string date;
    long long count = 0;
    std::int64_t amountFen = 0;  // in fen (0.01 yuan)
    std::string operatorName;
    std::string remark;
};

struct PurchaseResult {
    QueryStatus status = QueryStatus::Offline;
    std::string error;
    int mode = 1;
    std::vector<PurchaseItem> items;
    long long totalCount = 0;
    std::int64_t totalFen = 0;

    bool Ok() const { return status == QueryStatus::Ok; }
};

// "YYYY-MM" for a valid month (a one-digit month is accepted); empty otherwise.
std::string NormalizeMonth(const std::string& text);
// The month of today's date, "YYYY-MM".
std::string CurrentMonth();

// The month's bill of the logged-in account.
BillResult QueryBill(AppContext& ctx, ServiceClient& client, const std::string& month);
// Reads a "GetSMSBill.asp" reply for `month` ("YYYY-MM") into `out` (status, items, totals).
void ParseBillReply(const std::string& reply, const std::string& month, BillResult& out);

// The recharge records (mode 1) or the messages given back (mode 2) between two days.
PurchaseResult QueryPurchases(AppContext& ctx, ServiceClient& client, int mode, const std::string& from,
                              const std::string& to);
void ParsePurchaseReply(const std::string& reply, PurchaseResult& out);

// The page a purchase query of `mode` asks.
const char* PurchasePage(int mode);
// "123.45" for 12345 fen; "-0.50" for -50.
std::string FormatYuan(std::int64_t fen);
// Parses a yuan amount ("100", "100.5", "100.50", "-3.2"); false for anything else.
bool ParseYuan(const std::string& text, std::int64_t& fen);

// The bill as the list shows it (日期, 条数, 类型, 备注), written through the list export as the
// sheet "账单记录". False with a reason.
bool ExportBill(const BillResult& bill, const std::string& path, std::string& error);

}  // namespace dovl
