// Reading the bill and recharge replies: the lines and totals of a month, and every way a reply
// can fail without being taken for a month without use.
#include <gtest/gtest.h>

#include <string>

#include "admin/Billing.h"

namespace dovl::test {
namespace {

// Wraps a body in the XML declaration and a root element named top, as the service replies do.
std::string Reply(const std::string& top, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"gb2312\"?><" + top + ">" + body + "</" + top + ">";
}

TEST(BillingTest, BillLinesAndTotals) {
    const std::string reply = Reply("GetSMSBill",
                                    "<ErrorNum>0</ErrorNum><Month>2026-02</Month><rsBillDetail>"
                                    "<BillItem Date=\"2026-02-03 09:15:00\" Count=\"12\" Kind=\"发送扣费\" Remark=\"100001\"/>"
                                    "<BillItem Date=\"2026-2-3 18:00\" Count=\"5\" Kind=\"发送扣费\" Remark=\"100002\"/>"
                                    "<BillItem Date=\"2026-02-28 23:59:59\" Count=\"-4\" Kind=\"取消退还\" Remark=\"100002\"/>"
                                    "</rsBillDetail>");
    BillResult bill;
    ParseBillReply(reply, "2026-02", bill);
    ASSERT_TRUE(bill.Ok()) << bill.error;
    ASSERT_EQ(bill.items.size(), 3u);
    // The short form 2026-2-3 18:00 is padded and given seconds.
    EXPECT_EQ(bill.items[1].date, "2026-02-03 18:00:00");  // normalised
    EXPECT_EQ(bill.items[2].count, -4);
    EXPECT_EQ(bill.items[2].kind, "取消退还");
    EXPECT_EQ(bill.items[0].remark, "100001");
    // Counts sum across kinds: 12 + 5 - 4 = 13; by kind 发送扣费 has 12 + 5 = 17 and 取消退还 has -4.
    EXPECT_EQ(bill.total, 13);
    EXPECT_EQ(bill.totalsByKind.at("发送扣费"), 17);
    EXPECT_EQ(bill.totalsByKind.at("取消退还"), -4);
    // Every day of February, in order, empty days included.
    ASSERT_EQ(bill.totalsByDay.size(), 28u);
    EXPECT_EQ(bill.totalsByDay[0], (std::pair<std::string, long long>{"2026-02-01", 0}));
    EXPECT_EQ(bill.totalsByDay[2].second, 17);
    EXPECT_EQ(bill.totalsByDay[27], (std::pair<std::string, long long>{"2026-02-28", -4}));

    BillResult leap;
    // 2028 is a leap year, so February gives 29 days even with no items.
    ParseBillReply(Reply("GetSMSBill", "<ErrorNum>0</ErrorNum><rsBillDetail></rsBillDetail>"), "2028-02", leap);
    EXPECT_EQ(leap.totalsByDay.size(), 29u);
}

TEST(BillingTest, EmptyMonthIsNotAFailureAndFailuresAreNotEmptyMonths) {
    BillResult empty;
    // A self-closing empty list is a valid empty month: Ok, total 0, all 31 days of March.
    ParseBillReply(Reply("GetSMSBill", "<ErrorNum>0</ErrorNum><rsBillDetail/>"), "2026-03", empty);
    ASSERT_TRUE(empty.Ok()) << empty.error;
    EXPECT_TRUE(empty.items.empty());
    EXPECT_EQ(empty.total, 0);
    EXPECT_EQ(empty.totalsByDay.size(), 31u);

    struct Case {
        const char* name;
        std::string reply;
        QueryStatus status;
        std::string errorPart;
    };
    // A nonzero ErrorNum is a ServiceError carrying the service's text; anything unparsable,
    // missing or malformed is a BrokenReply naming what failed.
    const Case cases[] = {
        {"service refusal", Reply("GetSMSBill", "<ErrorNum>1001</ErrorNum>"), QueryStatus::ServiceError, "当前用户没有登录"},
        {"broken xml", "<?xml version=\"1.0\"?><GetSMSBill><ErrorNum>0</ErrorNum><rsBillDetail>", QueryStatus::BrokenReply,
         "无法解析"},
        {"no ErrorNum", Reply("GetSMSBill", "<rsBillDetail/>"), QueryStatus::BrokenReply, "ErrorNum"},
        {"list missing", Reply("GetSMSBill", "<ErrorNum>0</ErrorNum>"), QueryStatus::BrokenReply, "缺少账单明细"},
        {"bad count", Reply("GetSMSBill", "<ErrorNum>0</ErrorNum><rsBillDetail><BillItem Date=\"2026-03-01\" Count=\"x\"/></rsBillDetail>"),
         QueryStatus::BrokenReply, "条数"},
        {"bad date", Reply("GetSMSBill", "<ErrorNum>0</ErrorNum><rsBillDetail><BillItem Date=\"2026-02-30\" Count=\"1\"/></rsBillDetail>"),
         QueryStatus::BrokenReply, "日期"},
        {"time-out text", "服务器操作超时", QueryStatus::BrokenReply, "无法解析"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BillResult r;
        ParseBillReply(c.reply, "2026-03", r);
        EXPECT_FALSE(r.Ok());
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
        // A failed result holds no items and no day list, so it cannot be shown as a month without
        // use.
        EXPECT_TRUE(r.items.empty());
        EXPECT_TRUE(r.totalsByDay.empty());
    }
}

TEST(BillingTest, PurchaseRecordsAndAmounts) {
    PurchaseResult r;
    ParsePurchaseReply(Reply("QueryPurchaseInfo",
                             "<ErrorNum>0</ErrorNum><rsPurchase>"
                             "<PurchaseItem Date=\"2026-01-05 10:00:00\" Count=\"50000\" Amount=\"3500.00\" Operator=\"客服\" Remark=\"银行转帐\"/>"
                             "<PurchaseItem Date=\"2026-02-05 10:00:00\" Count=\"20\" Amount=\"0.5\" Operator=\"系统\" Remark=\"赠送\"/>"
                             "</rsPurchase>"),
                       r);
    ASSERT_TRUE(r.Ok()) << r.error;
    ASSERT_EQ(r.items.size(), 2u);
    // Amounts are kept in fen: 3500.00 gives 350000 and 0.5 gives 50; the totals are 50000 + 20 =
    // 50020 messages and 350050 fen, shown as 3500.50.
    EXPECT_EQ(r.items[0].amountFen, 350000);
    EXPECT_EQ(r.items[1].amountFen, 50);
    EXPECT_EQ(r.items[0].operatorName, "客服");
    EXPECT_EQ(r.totalCount, 50020);
    EXPECT_EQ(FormatYuan(r.totalFen), "3500.50");

    PurchaseResult broken;
    ParsePurchaseReply(Reply("QueryPurchaseInfo",
                             "<ErrorNum>0</ErrorNum><rsPurchase><PurchaseItem Date=\"2026-01-05\" Count=\"1\" Amount=\"1.234\"/></rsPurchase>"),
                       broken);
    EXPECT_EQ(broken.status, QueryStatus::BrokenReply);
    PurchaseResult refused;
    ParsePurchaseReply(Reply("QueryPurchaseInfo", "<ErrorNum>4001</ErrorNum>"), refused);
    EXPECT_EQ(refused.status, QueryStatus::ServiceError);
    // The error text for code 4001 comes from the parser's code table.
    EXPECT_EQ(refused.error, "当前用户不是管理员");
}

TEST(BillingTest, MoneyAndMonthTexts) {
    struct Yuan {
        const char* text;
        bool ok;
        long long fen;
    };
    // Accepted: whole numbers, one or two decimals, and negatives; refused: a trailing dot, three
    // decimals, empty text, a comma and letters.
    for (const Yuan& y : {Yuan{"100", true, 10000}, Yuan{"100.5", true, 10050}, Yuan{"0.05", true, 5},
                          Yuan{"-3.20", true, -320}, Yuan{"-0.50", true, -50}, Yuan{"1.", false, 0},
                          Yuan{"1.234", false, 0}, Yuan{"", false, 0}, Yuan{"1,5", false, 0}, Yuan{"abc", false, 0}}) {
        SCOPED_TRACE(y.text);
        std::int64_t fen = 0;
        EXPECT_EQ(ParseYuan(y.text, fen), y.ok);
        if (y.ok) {
            EXPECT_EQ(fen, y.fen);
            // Every accepted value formats and parses back to the same fen.
            EXPECT_EQ(ParseYuan(FormatYuan(fen), fen) && fen == y.fen, true);
        }
    }
    // Under one yuan the sign stays: -50 fen gives -0.50.
    EXPECT_EQ(FormatYuan(-50), "-0.50");
    // A one-digit month is padded; month 13, a full date and words give an empty string.
    EXPECT_EQ(NormalizeMonth("2026-3"), "2026-03");
    EXPECT_EQ(NormalizeMonth("2026-12"), "2026-12");
    EXPECT_EQ(NormalizeMonth("2026-13"), "");
    EXPECT_EQ(NormalizeMonth("2026-03-01"), "");
    EXPECT_EQ(NormalizeMonth("March"), "");
}

}  // namespace
}  // namespace dovl::test
