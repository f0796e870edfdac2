/*
 * Asks the service for a month's SMS bill, or for purchase records over a date range, and turns
 * the XML replies into results with totals. Each Query function checks the session and its input
 * and sends one GET. CheckAnswer then sorts transport, format and service errors into a
 * QueryStatus. The matching Parse function reads the reply again from the start and either fills
 * the items and totals or marks the result broken. Money is kept as whole fen: ParseYuan reads the
 * service's decimal amounts and FormatYuan writes them back. ExportBill passes a successful bill
 * to the list export through an adapter that reverses its rows.
 */
#include "admin/Billing.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <limits>

#include "app/AppContext.h"
#include "platform/DateTime.h"
#include "service/ServiceClient.h"
#include "service/ServiceConventions.h"
#include "service/XmlReply.h"
#include "workbook/Exports.h"

namespace dovl {
namespace {

constexpr const char* kBillPage = "GetSMSBill.asp";

// A whole decimal number ("-12", "300"); false for anything else, an empty text included.
bool ParseCount(const std::string& text, long long& value) {
    std::size_t i = 0;
    bool negative = false;
    // One leading sign is allowed: "-12" gives -12, while "", "+" and "-" have no digits and are
    // refused.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        // Checked before multiplying, so v * 10 + 9 always fits; longer numbers are refused
        // instead of wrapping.
        if (v > (std::numeric_limits<long long>::max() - 9) / 10) return false;
        v = v * 10 + (text[i] - '0');
    }
    value = negative ? -v : v;
    return true;
}

int DaysInMonth(int year, int month) {
    using namespace std::chrono;
    // year_month_day_last yields the month's last day; February of a leap year gives 29.
    // ParseBillReply only passes a month that NormalizeMonth leaves unchanged.
    return static_cast<int>(static_cast<unsigned>(
        year_month_day_last(std::chrono::year(year), month_day_last(std::chrono::month(static_cast<unsigned>(month)))).day()));
}

// Reads the part every page shares: the reply parses and its ErrorNum says 0. Otherwise sets
// the status and reason and returns false.
template <typename Result>
bool CheckAnswer(int result, const std::string& reply, const std::string& transportError, Result& out) {
    // The Parse functions pass kOk and an empty transport error, so this step is skipped when they
    // only have a reply text.
    if (result != ServiceClient::kOk) {
        out.status = QueryStatus::TransportFailed;
        out.error = ExchangeFailureReason(result, reply, transportError);
        return false;
    }
    XmlReply x(reply);
    if (!x.HasElements() || !x.FindChild("ErrorNum")) {
        out.status = QueryStatus::BrokenReply;
        out.error = ExchangeFailureReason(result, reply, transportError);
        return false;
    }
    const std::string code = x.ChildText();
    // Only the exact text "0" means success; any other code is turned into a message by
    // ServiceErrorText.
    if (code != "0") {
        out.status = QueryStatus::ServiceError;
        out.error = ServiceErrorText(code);
        return false;
    }
    return true;
}

template <typename Result>
void Broken(Result& out, const std::string& why) {
    // Items are cleared, so a half-read list is never reported as complete.
    out.items.clear();
    out.status = QueryStatus::BrokenReply;
    out.error = "服务器返回的数据无法解析(" + why + ")";
}

// The date of a reply item in the one stored form, or empty when it is not a date.
std::string ItemDate(const std::string& text) {
    auto normal = NormalizeDateText(text);
    return normal ? *normal : std::string();
}

}  // namespace

std::string NormalizeMonth(const std::string& text) {
    // A month is checked by parsing the first day of that month. A time part, marked by a space or
    // 'T', is refused even if ParseDateTime would accept it.
    auto date = ParseDateTime(text + "-01");
    if (!date || text.find(' ') != std::string::npos || text.find('T') != std::string::npos) return {};
    return date->Format("%Y-%m");
}

std::string CurrentMonth() { return SystemClock().Now().Format("%Y-%m"); }

void ParseBillReply(const std::string& reply, const std::string& month, BillResult& out) {
    out.month = month;
    out.items.clear();
    out.totalsByKind.clear();
    out.totalsByDay.clear();
    out.total = 0;
    // The month must already be in canonical form; this is what makes the fixed substr positions
    // below valid.
    if (NormalizeMonth(month) != month) {
        out.status = QueryStatus::BadInput;
        out.error = "请输入正确的月份(YYYY-MM)!";
        return;
    }
    // The reply is read in two passes: CheckAnswer checks ErrorNum, and a fresh XmlReply walks the
    // list.
    if (!CheckAnswer(ServiceClient::kOk, reply, {}, out)) return;
    XmlReply x(reply);
    // The list is always sent, empty for a month without use: a reply without it was cut short.
    if (!x.FindChild("rsBillDetail") || !x.EnterChild()) return Broken(out, "缺少账单明细");
    while (x.FindChild("BillItem")) {
        if (!x.EnterChild()) return Broken(out, "账单明细不完整");
        BillItem item;
        item.date = ItemDate(x.Attribute("Date"));
        const bool counted = ParseCount(x.Attribute("Count"), item.count);
        item.kind = x.Attribute("Kind");
        item.remark = x.Attribute("Remark");
        x.LeaveToParent();
        // The cursor is back at rsBillDetail before the check, but one bad item stops the whole
        // parse.
        if (item.date.empty() || !counted) return Broken(out, "账单明细的日期或条数不正确");
        out.items.push_back(std::move(item));
    }

    const int year = std::stoi(month.substr(0, 4));
    const int mon = std::stoi(month.substr(5, 2));
    const int days = DaysInMonth(year, mon);
    // Indexed by day of month, so slot 0 is unused and a 30-day month gets 31 slots.
    std::vector<long long> perDay(static_cast<std::size_t>(days) + 1, 0);
    // Example: a line of kind K with count 3, dated the 5th of the queried month, adds 3 to
    // totalsByKind[K], to total and to perDay[5].
    for (const BillItem& item : out.items) {
        out.totalsByKind[item.kind] += item.count;
        out.total += item.count;
        // A line dated outside the month stays in the list and the totals but has no day bar.
        if (item.date.compare(0, 7, month) == 0) perDay[static_cast<std::size_t>(std::stoi(item.date.substr(8, 2)))] += item.count;
    }
    for (int day = 1; day <= days; ++day) {
        char text[16];
        // One entry per day, zeros included, labelled with the month plus a two-digit day, so the
        // series always covers the full month.
        std::snprintf(text, sizeof text, "%s-%02d", month.c_str(), day);
        out.totalsByDay.emplace_back(text, perDay[static_cast<std::size_t>(day)]);
    }
    out.status = QueryStatus::Ok;
    out.error.clear();
}

BillResult QueryBill(AppContext& ctx, ServiceClient& client, const std::string& month) {
    BillResult out;
    // The month is normalised first, so the result names it even when the query is refused as
    // off-line.
    out.month = NormalizeMonth(month);
    SessionInfo& s = ctx.session;
    if (!s.Online) {
        out.status = QueryStatus::Offline;
        out.error = "您尚未在线登录!";
        return out;
    }
    if (out.month.empty()) {
        out.status = QueryStatus::BadInput;
        out.error = "请输入正确的月份(YYYY-MM)!";
        return out;
    }
    std::string reply;
    const int result = client.Get(s.CurServer + kBillPage, "ActiveID=" + s.ActiveID + "&Month=" + out.month, reply);
    if (!CheckAnswer(result, reply, client.LastError(), out)) {
        // Only service refusals go into the session's last error text; transport and format
        // failures do not.
        if (out.status == QueryStatus::ServiceError) s.LastErrorText = out.error;
        return out;
    }
    ParseBillReply(reply, out.month, out);
    return out;
}

// Mode 2 uses the Fan page; every other mode uses the ordinary one.
const char* PurchasePage(int mode) { return mode == 2 ? "FanPurchaseInfo.asp" : "QueryPurchaseInfo.asp"; }

std::string FormatYuan(std::int64_t fen) {
    const bool negative = fen < 0;
    // Negating in unsigned arithmetic keeps the most negative int64 representable. Example: -105
    // gives "-1.05" and 5 gives "0.05".
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(fen) : static_cast<std::uint64_t>(fen);
    char text[32];
    std::snprintf(text, sizeof text, "%s%llu.%02llu", negative ? "-" : "", static_cast<unsigned long long>(magnitude / 100),
                  static_cast<unsigned long long>(magnitude % 100));
    return text;
}

bool ParseYuan(const std::string& text, std::int64_t& fen) {
    const std::size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string cents = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    // At most two decimals, and a dot needs at least one digit after it, so "12." and "1.234" are
    // refused.
    if (cents.size() > 2 || (dot != std::string::npos && cents.empty())) return false;
    long long yuan = 0;
    // These bounds leave room for yuan * 100 plus or minus 99 within int64.
    if (!ParseCount(whole, yuan) || yuan > std::numeric_limits<std::int64_t>::max() / 100 - 1 ||
        yuan < std::numeric_limits<std::int64_t>::min() / 100 + 1)
        return false;
    long long part = 0;
    for (char c : cents) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        part = part * 10 + (c - '0');
    }
    // A single decimal means tenths: "12.5" gives part 50 and fen 1250.
    if (cents.size() == 1) part *= 10;
    // The sign comes from the text, not from yuan, so "-0.50" still gives -50 although yuan is 0.
    const bool negative = !whole.empty() && whole[0] == '-';
    fen = yuan * 100 + (negative ? -part : part);
    return true;
}

void ParsePurchaseReply(const std::string& reply, PurchaseResult& out) {
    out.items.clear();
    out.totalCount = 0;
    out.totalFen = 0;
    if (!CheckAnswer(ServiceClient::kOk, reply, {}, out)) return;
    XmlReply x(reply);
    if (!x.FindChild("rsPurchase") || !x.EnterChild()) return Broken(out, "缺少充值记录");
    while (x.FindChild("PurchaseItem")) {
        if (!x.EnterChild()) return Broken(out, "充值记录不完整");
        PurchaseItem item;
        item.date = ItemDate(x.Attribute("Date"));
        const bool counted = ParseCount(x.Attribute("Count"), item.count);
        const std::string amount = x.Attribute("Amount");
        // A missing Amount is accepted and leaves amountFen at its default; a present one must
        // parse.
        const bool priced = amount.empty() || ParseYuan(amount, item.amountFen);
        item.operatorName = x.Attribute("Operator");
        item.remark = x.Attribute("Remark");
        x.LeaveToParent();
        if (item.date.empty() || !counted || !priced) return Broken(out, "充值记录的日期、条数或金额不正确");
        out.totalCount += item.count;
        out.totalFen += item.amountFen;
        out.items.push_back(std::move(item));
    }
    out.status = QueryStatus::Ok;
    out.error.clear();
}

PurchaseResult QueryPurchases(AppContext& ctx, ServiceClient& client, int mode, const std::string& from,
                              const std::string& to) {
    PurchaseResult out;
    // Any mode other than 2 is treated as 1, and the result records which page was asked.
    out.mode = mode == 2 ? 2 : 1;
    SessionInfo& s = ctx.session;
    if (!s.Online) {
        out.status = QueryStatus::Offline;
        out.error = "您尚未在线登录!";
        return out;
    }
    auto begin = ParseDateTime(from);
    auto end = ParseDateTime(to);
    // Both dates must parse without a time part; only their date strings are sent.
    if (!begin || !end || from.find(' ') != std::string::npos || to.find(' ') != std::string::npos) {
        out.status = QueryStatus::BadInput;
        out.error = "请输入正确的日期(YYYY-MM-DD)!";
        return out;
    }
    // Equal dates are allowed and ask for a single day.
    if (*end < *begin) {
        out.status = QueryStatus::BadInput;
        out.error = "结束日期不能早于开始日期!";
        return out;
    }
    std::string reply;
    const int result = client.Get(s.CurServer + PurchasePage(out.mode),
                                  "ActiveID=" + s.ActiveID + "&BeginDate=" + begin->DateString() +
                                      "&EndDate=" + end->DateString(),
                                  reply);
    if (!CheckAnswer(result, reply, client.LastError(), out)) {
        if (out.status == QueryStatus::ServiceError) s.LastErrorText = out.error;
        return out;
    }
    ParsePurchaseReply(reply, out);
    return out;
}

namespace {

// The bill's lines in the list's columns. The list export writes the last row first, so the
// rows are handed over newest first and the sheet reads in date order.
class BillListSource : public ExportListSource {
public:
    explicit BillListSource(const BillResult& bill) : m_bill(bill) {}
    int ColumnCount() const override { return 4; }
    std::string ColumnTitle(int column) const override {
        static const char* kTitles[] = {"日期", "条数", "类型", "备注"};
        // column must be 0 to 3, matching ColumnCount.
        return kTitles[column];
    }
    int RowCount() const override { return static_cast<int>(m_bill.items.size()); }
    std::string CellText(int row, int column) const override {
        // Row 0 is the last item. Example: with three items, rows 0, 1 and 2 show items 2, 1 and
        // 0.
        const BillItem& item = m_bill.items[m_bill.items.size() - 1 - static_cast<std::size_t>(row)];
        switch (column) {
        case 0: return item.date;
        case 1: return std::to_string(item.count);
        case 2: return item.kind;
        default: return item.remark;
        }
    }

private:
    const BillResult& m_bill;
};

}  // namespace

bool ExportBill(const BillResult& bill, const std::string& path, std::string& error) {
    // Only a bill whose query succeeded is exported; an Ok bill with no items still goes to the
    // export.
    if (!bill.Ok()) {
        error = "没有可导出的账单";
        return false;
    }
    return ExportList(BillListSource(bill), path, "账单记录", error);
}

}  // namespace dovl
