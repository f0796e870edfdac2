// The bill and the recharge records against dovl-sim: a send shows in the month's bill with its
// parts and the totals, the seeded recharges come back with their sums, and every failure is
// reported as one (never as an empty month), in the core and in dovl-cli.
#include <gtest/gtest.h>

#include <fstream>

#include "ClientFixture.h"
#include "CliRun.h"
#include "admin/Billing.h"
#include "platform/DateTime.h"
#include "productivity/SendSingleMessage.h"

namespace dovl::test {
namespace {

using sim::Json;

class BillingE2eTest : public ClientTest {
protected:
    // The demo recharges are dated before the day the simulator's state was made.
    static std::string YearAgo() { return SystemClock().Now().AddSeconds(-365LL * 86400).DateString(); }
    static std::string Today() { return SystemClock().Now().DateString(); }

    void SetUp() override {
        ClientTest::SetUp();
        // A fixed day, so the month of the bill is known.
        sim.Control("POST", "/control/clock", Json{{"now", "2026-06-15 10:00:00"}});
        sim.Control("POST", "/control/config", Json{{"rejectConcurrentLogin", false}});
        ASSERT_EQ(LoginAdmin(), LoginResult::Online);
        sim.Control("POST", "/control/journal/clear");
    }
};

TEST_F(BillingE2eTest, SendShowsInTheMonthsBillWithItsParts) {
    const std::string shortJob = SendSingleMessage(*ctx, *client, ui, "13800138000", "明天上午九点开会");
    const std::string longJob = SendSingleMessage(*ctx, *client, ui, "13900139000", std::string(100, 'a'));
    ASSERT_FALSE(shortJob.empty());
    ASSERT_FALSE(longJob.empty());

    const BillResult bill = QueryBill(*ctx, *client, "2026-06");
    ASSERT_TRUE(bill.Ok()) << bill.error;
    ASSERT_EQ(bill.items.size(), 2u);
    EXPECT_EQ(bill.items[0].remark, shortJob);
    EXPECT_EQ(bill.items[0].count, 1);
    EXPECT_EQ(bill.items[0].kind, "发送扣费");
    EXPECT_EQ(bill.items[0].date.substr(0, 11), "2026-06-15 ");  // the simulator's clock runs on
    EXPECT_EQ(bill.items[1].remark, longJob);
    EXPECT_EQ(bill.items[1].count, 2);
    EXPECT_EQ(bill.total, 3);
    EXPECT_EQ(bill.totalsByKind.at("发送扣费"), 3);
    EXPECT_EQ(bill.totalsByDay[14], (std::pair<std::string, long long>{"2026-06-15", 3}));
    ASSERT_EQ(Requests("GetSMSBill.asp").size(), 1u);
    EXPECT_EQ(Param(Requests("GetSMSBill.asp")[0], "Month"), "2026-06");
    EXPECT_EQ(Param(Requests("GetSMSBill.asp")[0], "ActiveID"), ctx->session.ActiveID);

    // Another month is empty, and says so as a success.
    const BillResult may = QueryBill(*ctx, *client, "2026-5");
    ASSERT_TRUE(may.Ok()) << may.error;
    EXPECT_TRUE(may.items.empty());
    EXPECT_EQ(may.total, 0);

    // The export writes the lines.
    std::string error;
    ASSERT_TRUE(ExportBill(bill, tmp.File("bill.xlsx"), error)) << error;
    EXPECT_TRUE(std::ifstream(tmp.File("bill.xlsx")).good());
}

TEST_F(BillingE2eTest, FailuresAreNeverAnEmptyMonth) {
    struct Case {
        const char* name;
        Json fault;
        QueryStatus status;
    };
    const Case cases[] = {
        {"broken xml", Json{{"page", "GetSMSBill.asp"}, {"kind", "malformed"}, {"times", 1}}, QueryStatus::BrokenReply},
        {"no ErrorNum", Json{{"page", "GetSMSBill.asp"}, {"kind", "noErrorNum"}, {"times", 1}}, QueryStatus::BrokenReply},
        {"http 500", Json{{"page", "GetSMSBill.asp"}, {"status", 500}, {"times", 1}}, QueryStatus::TransportFailed},
        {"dropped", Json{{"page", "GetSMSBill.asp"}, {"kind", "drop"}, {"times", 1}}, QueryStatus::TransportFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.Control("POST", "/control/faults", c.fault);
        const BillResult r = QueryBill(*ctx, *client, "2026-06");
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(r.error.empty());
        EXPECT_TRUE(r.items.empty());
    }
    EXPECT_EQ(Requests("GetSMSBill.asp").size(), 4u);

    // Nothing is asked with a bad month, or offline.
    EXPECT_EQ(QueryBill(*ctx, *client, "2026-13").status, QueryStatus::BadInput);
    ctx->session.Online = false;
    const BillResult offline = QueryBill(*ctx, *client, "2026-06");
    EXPECT_EQ(offline.status, QueryStatus::Offline);
    EXPECT_EQ(offline.error, "您尚未在线登录!");
    EXPECT_EQ(Requests("GetSMSBill.asp").size(), 4u);
}

TEST_F(BillingE2eTest, RechargeRecordsAndRefunds) {
    PurchaseResult r = QueryPurchases(*ctx, *client, 1, YearAgo(), Today());
    ASSERT_TRUE(r.Ok()) << r.error;
    ASSERT_EQ(r.items.size(), 3u);  // the demo account's seeded recharges
    EXPECT_EQ(r.totalCount, 100000);
    EXPECT_EQ(FormatYuan(r.totalFen), "7000.00");
    const auto q = Requests("QueryPurchaseInfo.asp");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(Param(q[0], "BeginDate"), YearAgo());
    EXPECT_EQ(Param(q[0], "EndDate"), Today());

    // A range before them is empty, a reversed one is refused before asking.
    r = QueryPurchases(*ctx, *client, 1, "2000-01-01", "2000-12-31");
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_TRUE(r.items.empty());
    EXPECT_EQ(QueryPurchases(*ctx, *client, 1, "2026-02-01", "2026-01-01").status, QueryStatus::BadInput);

    // A cancelled scheduled send gives its parts back: a negative bill line, and a line of the
    // mode-2 query, which asks its own page.
    const std::string job = SendSingleMessage(*ctx, *client, ui, "13800138000", std::string(100, 'c'),
                                              std::string("2026-06-20"), std::string("9:0:0"));
    ASSERT_FALSE(job.empty());
    std::string reply;
    client->Get(ctx->session.CurServer + "CancelSMS.asp", "ActiveID=" + ctx->session.ActiveID + "&JobID=" + job, reply);
    const BillResult bill = QueryBill(*ctx, *client, "2026-06");
    ASSERT_TRUE(bill.Ok()) << bill.error;
    ASSERT_EQ(bill.items.size(), 2u);
    EXPECT_EQ(bill.items[1].count, -2);
    EXPECT_EQ(bill.items[1].kind, "取消退还");
    EXPECT_EQ(bill.total, 0);
    r = QueryPurchases(*ctx, *client, 2, "2026-06-01", "2026-06-30");
    ASSERT_TRUE(r.Ok()) << r.error;
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].count, 2);
    EXPECT_EQ(Requests("FanPurchaseInfo.asp").size(), 1u);
}

TEST_F(BillingE2eTest, SubUserSeesOwnBillAndNoRecharges) {
    ASSERT_FALSE(SendSingleMessage(*ctx, *client, ui, "13800138000", "管理员发的").empty());
    ASSERT_EQ(Login("demo001", "zhang01", "zhang123"), LoginResult::Online);
    const std::string job = SendSingleMessage(*ctx, *client, ui, "13800138000", "子帐户发的");
    const BillResult bill = QueryBill(*ctx, *client, "2026-06");
    ASSERT_TRUE(bill.Ok()) << bill.error;
    ASSERT_EQ(bill.items.size(), 1u);
    EXPECT_EQ(bill.items[0].remark, job);
    const PurchaseResult r = QueryPurchases(*ctx, *client, 1, YearAgo(), Today());
    EXPECT_EQ(r.status, QueryStatus::ServiceError);
    EXPECT_EQ(r.error, "当前用户不是管理员");
}

TEST_F(BillingE2eTest, CliBillAndPurchases) {
    if (!CliBuilt()) GTEST_SKIP() << "dovl-cli is not built";
    ASSERT_FALSE(SendSingleMessage(*ctx, *client, ui, "13800138000", std::string(100, 'b')).empty());
    std::ofstream(tmp.File("pw.txt")) << "admin123\n";
    const std::string login = "--account demo001 --user admin --password-file '" + tmp.File("pw.txt") + "' ";

    CliRun r = RunCli(tmp.Dir(), "bill " + login + "--month 2026-06 --export '" + tmp.File("b.xlsx") + "'");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(r.Has("2026-06-15 10:0")) << r.output;
    EXPECT_TRUE(r.Has("\t2\t发送扣费\t")) << r.output;
    EXPECT_TRUE(r.Has("2026-06 本月合计: 2 条 (1 笔)")) << r.output;
    EXPECT_TRUE(std::ifstream(tmp.File("b.xlsx")).good());

    r = RunCli(tmp.Dir(), "bill purchases " + login);  // the last year
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(r.Has("合计: 100000 条 7000.00 元 (3 笔)")) << r.output;

    sim.Control("POST", "/control/faults", Json{{"page", "GetSMSBill.asp"}, {"kind", "malformed"}, {"times", 1}});
    r = RunCli(tmp.Dir(), "bill " + login + "--month 2026-06");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_TRUE(r.Has("查询失败")) << r.output;
    EXPECT_FALSE(r.Has("本月合计")) << r.output;
}

}  // namespace
}  // namespace dovl::test
