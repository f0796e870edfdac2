// Task reminders against dovl-sim: the scheduled jobs per carrier group, the identifiers kept
// in SmID, cancelling them, modifying a reminder, and taking back an accepted group when the
// next one fails.
#include <gtest/gtest.h>

#include "ClientFixture.h"
#include "productivity/Reminders.h"
#include "support/DbQuery.h"

namespace dovl::test {
namespace {

using sim::Json;

// Each test schedules its reminders one day ahead of the real clock, with the seconds set to zero.
class RemindersE2eTest : public OnlineClientTest {
protected:
    void SetUp() override {
        OnlineClientTest::SetUp();
        at = clock.Now().AddSeconds(86400);
        // With the seconds zeroed, the SendTime and the stored 提醒时间 can be compared with at
        // exactly.
        at.second = 0;
    }
    long long ServiceBalance() {
        Json acc = sim.Control("GET", "/control/account/demo001");
        for (const Json& u : sim::Items(acc["users"]))
            if (sim::AsString(u["name"]) == "admin") return sim::AsInt(u["balance"]);
        return -1;
    }
    void SetServiceBalance(long long balance) {
        sim.Control("POST", "/control/balance", Json{{"account", "demo001"}, {"user", "admin"}, {"balance", balance}});
    }
    // Returns the text of the first field that the query yields, through QueryText.
    std::string One(const std::string& sql, const std::vector<SqlParam>& params = {}) { return QueryText(ctx->db, sql, params); }
    // Lists the page name of each journal entry, in journal order.
    std::vector<std::string> Pages() {
        std::vector<std::string> out;
        for (const Json& e : Journal()) out.push_back(sim::AsString(e["page"]));
        return out;
    }

    SystemClock clock;
    DateTime at;
};

// One mobile and one fixed-line number form two groups, SMSType 1 then 2, and each group gets its
// own approval, send and JobID.
TEST_F(RemindersE2eTest, OneMobileAndOneFixedLineNumberMakeTwoJobsAndCancelSendsBoth) {
    const long long before = ServiceBalance();
    Reminders reminders(*ctx, *client, ui, clock);
    const ReminderOutcome out = reminders.Add({at, "13800138000;01088886666", "下午三点开会"});
    ASSERT_EQ(out.result, ReminderResult::Done) << out.message;
    EXPECT_TRUE(ui.boxes.empty());

    const auto approvals = Requests("MessSMSQuery.asp");
    ASSERT_EQ(approvals.size(), 2u);
    EXPECT_EQ(Param(approvals[0], "SMSType"), "1");
    EXPECT_EQ(Param(approvals[1], "SMSType"), "2");
    char date[32], time[32];
    std::snprintf(date, sizeof date, "%d-%d-%d", at.year, at.month, at.day);
    std::snprintf(time, sizeof time, "%d:%d:%d", at.hour, at.minute, at.second);
    EXPECT_EQ(Param(approvals[0], "SendDate"), date);
    EXPECT_EQ(Param(approvals[0], "SendTime"), time);
    const auto sends = Requests("SendMessSMS.asp");
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(Param(sends[0], "Phones"), "13800138000");
    EXPECT_EQ(Param(sends[1], "Phones"), "01088886666");
    const std::string job1 = Param(sends[0], "JobID"), job2 = Param(sends[1], "JobID");
    EXPECT_NE(job1, job2);
    // The stored smid has each JobID followed by ';'. The cancel below joins them with ';' but
    // drops the trailing one.
    EXPECT_EQ(out.smid, job1 + ";" + job2 + ";");

    EXPECT_EQ(One("SELECT SmID FROM 任务提醒表 WHERE ID = ?", {out.id}), out.smid);
    EXPECT_EQ(One("SELECT 状态 FROM 任务提醒表 WHERE ID = ?", {out.id}), kReminderWaiting);
    EXPECT_EQ(One("SELECT 提醒时间 FROM 任务提醒表 WHERE ID = ?", {out.id}), at.ToString());
    // The held parts lower the balance; after the cancel it must equal the starting value again.
    EXPECT_LT(ServiceBalance(), before);
    ASSERT_EQ(reminders.Rows().size(), 1u);

    sim.Control("POST", "/control/journal/clear");
    const ReminderRunOutcome cancelled = reminders.Cancel({out.id});
    EXPECT_EQ(cancelled.changed, 1);
    const auto cancels = Requests("CancelSMS.asp");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(Param(cancels[0], "JobID"), job1 + ";" + job2);
    EXPECT_EQ(Param(cancels[0], "ActiveID"), ctx->session.ActiveID);
    EXPECT_EQ(One("SELECT 状态 FROM 任务提醒表 WHERE ID = ?", {out.id}), kReminderCancelled);
    EXPECT_EQ(ServiceBalance(), before);
    EXPECT_EQ(ctx->session.SMSStock, before);  // fetched again after the cancel
}

TEST_F(RemindersE2eTest, ASecondGroupFailingTakesBackTheFirstAndLeavesNoRow) {
    // Enough at the service for the mobile group only; the client's own count still allows both.
    SetServiceBalance(1);
    ctx->session.SMSStock = 100;
    Reminders reminders(*ctx, *client, ui, clock);
    const ReminderOutcome out = reminders.Add({at, "13800138000;01088886666", "开会"});
    EXPECT_EQ(out.result, ReminderResult::Failed);
    const auto sends = Requests("SendMessSMS.asp");
    ASSERT_EQ(sends.size(), 2u);
    const auto cancels = Requests("CancelSMS.asp");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(Param(cancels[0], "JobID"), Param(sends[0], "JobID"));
    EXPECT_EQ(ServiceBalance(), 1);  // the accepted part came back
    EXPECT_EQ(One("SELECT COUNT(*) FROM 任务提醒表"), "0");
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_NE(ui.boxes[0].text.find("服务器操作失败"), std::string::npos);
}

TEST_F(RemindersE2eTest, ModifyCancelsTheOldJobsFirstAndResetsTheShownMark) {
    const long long before = ServiceBalance();
    Reminders reminders(*ctx, *client, ui, clock);
    const ReminderOutcome added = reminders.Add({at, "13800138000", "开会"});
    ASSERT_EQ(added.result, ReminderResult::Done);
    // Sets the shown mark to 1, so the test can check that Modify puts it back to 0.
    ASSERT_TRUE(ctx->db.Execute("UPDATE 任务提醒表 SET 提醒状态 = 1 WHERE ID = ?", {added.id}));
    sim.Control("POST", "/control/journal/clear");

    const DateTime later = at.AddSeconds(3600);
    const ReminderOutcome changed = reminders.Modify(added.id, {later, "13900139000", "开会改到四点"});
    ASSERT_EQ(changed.result, ReminderResult::Done) << changed.message;
    const std::vector<std::string> pages = Pages();
    std::vector<std::string> work;
    // Stock fetches can come between the steps, so they are filtered out before checking the
    // order: cancel, approval, send.
    for (const std::string& p : pages)
        if (p != "GetSMSStock.asp") work.push_back(p);
    EXPECT_EQ(work, (std::vector<std::string>{"CancelSMS.asp", "MessSMSQuery.asp", "SendMessSMS.asp"}));
    // ReminderCancelIds turns the stored smid into the JobID list that CancelSMS receives.
    EXPECT_EQ(Param(Requests("CancelSMS.asp")[0], "JobID"), ReminderCancelIds(added.smid));
    EXPECT_NE(changed.smid, added.smid);
    EXPECT_EQ(One("SELECT SmID FROM 任务提醒表 WHERE ID = ?", {added.id}), changed.smid);
    EXPECT_EQ(One("SELECT 提醒内容 FROM 任务提醒表 WHERE ID = ?", {added.id}), "开会改到四点");
    EXPECT_EQ(One("SELECT 手机号码 FROM 任务提醒表 WHERE ID = ?", {added.id}), "13900139000");
    EXPECT_EQ(One("SELECT 提醒时间 FROM 任务提醒表 WHERE ID = ?", {added.id}), later.ToString());
    EXPECT_EQ(One("SELECT COUNT(*) FROM 任务提醒表 WHERE ID = ? AND 提醒状态 = 0", {added.id}), "1");
    EXPECT_EQ(One("SELECT 状态 FROM 任务提醒表 WHERE ID = ?", {added.id}), kReminderWaiting);
    // Only the modified reminder's single part is held; the old job was refunded by the cancel.
    EXPECT_EQ(ServiceBalance(), before - 1);  // one reminder of one part is held, not two
}

TEST_F(RemindersE2eTest, ARefusedCancelLeavesTheRowWaitingAndARefusedModifyChangesNothing) {
    Reminders reminders(*ctx, *client, ui, clock);
    // The row's SmID is a job id that this test never scheduled, so the service refuses to cancel
    // it.
    ASSERT_TRUE(ctx->db.Execute("INSERT INTO 任务提醒表 (提醒内容, 提醒时间, 手机号码, SmID) VALUES ('开会', ?, '13800138000', '999999;')",
                                {SqlDate{at}}));
    const int id = static_cast<int>(ctx->db.LastInsertId());
    ASSERT_TRUE(reminders.Refresh());
    EXPECT_EQ(reminders.Cancel({id}).changed, 0);
    EXPECT_EQ(One("SELECT 状态 FROM 任务提醒表 WHERE ID = ?", {id}), kReminderWaiting);
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_NE(ui.boxes.back().text.find("服务器操作失败"), std::string::npos);

    sim.Control("POST", "/control/journal/clear");
    // Modify cancels the old jobs first; that refusal stops it before any approval request,
    // leaving the content and SmID unchanged.
    EXPECT_EQ(reminders.Modify(id, {at, "13900139000", "新内容"}).result, ReminderResult::Failed);
    EXPECT_TRUE(Requests("MessSMSQuery.asp").empty());  // nothing new went out
    EXPECT_EQ(One("SELECT 提醒内容 FROM 任务提醒表 WHERE ID = ?", {id}), "开会");
    EXPECT_EQ(One("SELECT SmID FROM 任务提醒表 WHERE ID = ?", {id}), "999999;");
}

}  // namespace
}  // namespace dovl::test
