// Cancelling scheduled sends at dovl-sim ("CancelSMSTiming.asp"): what reaches the service,
// the refund there, and the local batch and detail statuses.
#include <gtest/gtest.h>

#include "ClientFixture.h"
#include "records/ScheduledList.h"
#include "send/SendJob.h"
#include "store/CADORecordset.h"
#include "support/DbQuery.h"

namespace dovl::test {
namespace {

using sim::Json;

// These helpers compare three views of one batch: the simulator's account balance, the local 发送记录表
// row and its 发送记录明细表 rows.
class ScheduledCancelTest : public OnlineClientTest {
protected:
    // The balance comes from the simulator's control API for the admin user of demo001. The
    // function returns -1 when no admin user is listed.
    long long ServiceBalance() {
        Json acc = sim.Control("GET", "/control/account/demo001");
        for (const Json& u : sim::Items(acc["users"]))
            if (sim::AsString(u["name"]) == "admin") return sim::AsInt(u["balance"]);
        return -1;
    }
    // A scheduled send of two numbers a day from now; returns its batch ID.
    int Schedule() {
        // Scheduling a day ahead keeps the batch pending for the whole test. Format pads the date
        // and time with leading zeros.
        DateTime at = SystemClock().Now().AddSeconds(86400);
        SendJob job(*ctx, *client, ui, {"13800138001", "13900139001"}, "明天的会议改到十点");
        job.SetSchedule(at.Format("%Y-%m-%d"), at.Format("%H:%M:%S"));
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(job.Run());
        return job.GroupId();
    }
    std::string One(const std::string& sql, const std::vector<SqlParam>& params = {}) { return QueryText(ctx->db, sql, params); }
    // Rows come in ID order, so the result can be compared to a vector of statuses per recipient.
    std::vector<std::string> DetailStatuses(int batch) {
        CADORecordset rs(ctx->db);
        std::vector<std::string> out;
        EXPECT_TRUE(rs.Open("SELECT 发送状态 FROM 发送记录明细表 WHERE 发送组ID = ? ORDER BY ID", {batch}));
        for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(rs.GetFieldText("发送状态"));
        return out;
    }
};

TEST_F(ScheduledCancelTest, CancelSendsTheBareSmidAndMarksBatchAndDetails) {
    // The balance is read before scheduling, so the charge taken at scheduling and the refund on
    // cancel can both be checked against it.
    const long long before = ServiceBalance();
    const int batch = Schedule();
    const std::string task = One("SELECT SMID FROM 发送记录表 WHERE ID = ?", {batch});
    ASSERT_FALSE(task.empty());
    ASSERT_LT(ServiceBalance(), before);
    // Stored with a ";" on each side, it still goes out bare.
    ASSERT_TRUE(ctx->db.Execute("UPDATE 发送记录表 SET SMID = ? WHERE ID = ?", {";" + task + ";", batch}));
    // Clearing the journal leaves only the requests made by the cancel for Requests to see.
    sim.Control("POST", "/control/journal/clear");

    ScheduledList list(*ctx, *client, ui);
    int balanceRefreshes = 0;
    // Each call is counted. A successful cancel must refresh the balance once, no more.
    list.refreshBalance = [&] { ++balanceRefreshes; };
    ASSERT_TRUE(list.Refresh());
    ScheduledCancelOutcome out = list.CancelSelected({batch});
    EXPECT_EQ(out.requested, 1);
    EXPECT_EQ(out.cancelled, 1);
    auto calls = Requests("CancelSMSTiming.asp");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(Param(calls[0], "ActiveID"), ctx->session.ActiveID);
    EXPECT_EQ(Param(calls[0], "JobID"), task);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(One("SELECT 发送状态 FROM 发送记录表 WHERE ID = ?", {batch}), "已取消");
    EXPECT_EQ(DetailStatuses(batch), (std::vector<std::string>{"已取消", "已取消"}));
    EXPECT_EQ(ServiceBalance(), before);  // the parts came back
    EXPECT_EQ(balanceRefreshes, 1);
    ASSERT_EQ(list.Rows().size(), 1u);
    EXPECT_EQ(list.Rows()[0].status, "已取消");

    // Cancelled already: nothing more is asked of the service.
    sim.Control("POST", "/control/journal/clear");
    // CancelAll skips batches already marked 已取消, so it requests nothing.
    EXPECT_EQ(list.CancelAll().requested, 0);
    EXPECT_TRUE(Requests("CancelSMSTiming.asp").empty());
}

TEST_F(ScheduledCancelTest, RefusedOnceTheBatchHasRunAndNothingChangesLocally) {
    const int batch = Schedule();
    Json config;
    config["sessionTimeoutSeconds"] = 30 * 86400;  // the session outlives the jump in time
    sim.Control("POST", "/control/config", config);
    Json clock;
    // The simulator's clock moves two days, past the scheduled time, and the tick lets the
    // simulator act on the moved clock. The batch has run by the time it is cancelled.
    clock["advanceSeconds"] = 2 * 86400;
    sim.Control("POST", "/control/clock", clock);
    sim.Control("POST", "/control/tick");
    // This balance is taken after the batch ran, so any later change could only come from the
    // refused cancel.
    const long long balance = ServiceBalance();

    ScheduledList list(*ctx, *client, ui);
    // No Refresh is called before CancelAll, yet one cancel is still requested.
    ScheduledCancelOutcome out = list.CancelAll();
    EXPECT_EQ(out.requested, 1);
    EXPECT_EQ(out.cancelled, 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "服务器操作失败，原因[短信无法取消]!");
    // After the refusal the batch stays 已提交 and its details stay 已发送.
    EXPECT_EQ(One("SELECT 发送状态 FROM 发送记录表 WHERE ID = ?", {batch}), "已提交");
    EXPECT_EQ(DetailStatuses(batch), (std::vector<std::string>{"已发送", "已发送"}));
    EXPECT_EQ(ServiceBalance(), balance);
}

TEST_F(ScheduledCancelTest, AnSmidWithASemicolonInsideIsRefusedByTheService) {
    const int batch = Schedule();
    // The SMID '1;2' still goes to the service; the service refuses it, and its reason is shown in
    // the message box.
    ASSERT_TRUE(ctx->db.Execute("UPDATE 发送记录表 SET SMID = '1;2' WHERE ID = ?", {batch}));
    ScheduledList list(*ctx, *client, ui);
    EXPECT_EQ(list.CancelSelected({batch}).cancelled, 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "服务器操作失败，原因[JobID参数不符合要求]!");
    EXPECT_EQ(One("SELECT 发送状态 FROM 发送记录表 WHERE ID = ?", {batch}), "已提交");
}

}  // namespace
}  // namespace dovl::test
