// Re-sending failed recipients and cancelling scheduled ones against dovl-sim: what reaches the
// service (the journal), what it refunds, and what changes locally.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "CliRun.h"
#include "ClientFixture.h"
#include "records/SendDetails.h"
#include "send/SendJob.h"
#include "store/CADORecordset.h"

namespace dovl::test {
namespace {

class RecordsE2eTest : public OnlineClientTest {
protected:
    // The numbers are 10000 apart, starting at 13000000000: for n = 3 they are 13000000000,
    // 13000010000 and 13000020000.
    static std::vector<std::string> Spread(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(std::to_string(13000000000LL + static_cast<long long>(i) * 10000));
        return out;
    }
    // A scheduled send a day ahead; returns its batch.
    BatchInfo Scheduled(const std::vector<std::string>& numbers, const std::string& text) {
        // Being 86400 seconds ahead keeps the job waiting at the service. The fields are printed
        // without zero padding, so five past nine shows as 9:5:0.
        DateTime at = SystemClock().Now().AddSeconds(86400);
        char date[32], time[32];
        std::snprintf(date, sizeof date, "%d-%d-%d", at.year, at.month, at.day);
        std::snprintf(time, sizeof time, "%d:%d:%d", at.hour, at.minute, at.second);
        SendJob job(*ctx, *client, ui, numbers, text);
        job.SetSchedule(date, time);
        // EXPECT is used because ASSERT cannot appear in a function that returns a value; on
        // failure, the batch read back from the database is still returned.
        EXPECT_TRUE(job.Run());
        BatchInfo b;
        EXPECT_TRUE(LoadBatchInfo(ctx->db, job.GroupId(), b));
        return b;
    }
    // The empty filter loads every detail row of the batch.
    DetailList All(const BatchInfo& b) {
        DetailList l;
        EXPECT_TRUE(LoadSendDetails(ctx->db, b, {}, l));
        return l;
    }
    // Reads the admin user's balance from the simulator's account state, or -1 when no user named
    // admin is listed.
    long long ServiceBalance() {
        sim::Json acc = sim.Control("GET", "/control/account/demo001");
        for (const sim::Json& u : sim::Items(acc["users"]))
            if (sim::AsString(u["name"]) == "admin") return sim::AsInt(u["balance"]);
        return -1;
    }
    std::string Status(long batch) {
        CADORecordset rs(ctx->db);
        EXPECT_TRUE(rs.Open("SELECT 发送状态 FROM 发送记录表 WHERE ID = ?", {batch}) && !rs.IsEOF());
        return rs.GetFieldText("发送状态");
    }
};

// Scheduling three one-part messages takes 3 from the service balance at submission, and the
// cancel must give all of them back.
TEST_F(RecordsE2eTest, CancellingTheScheduledRowsCancelsTheBatchAndRefunds) {
    const long long before = ServiceBalance();
    BatchInfo b = Scheduled(Spread(3), "周五例会取消");
    ASSERT_EQ(b.status, "已提交");
    EXPECT_EQ(ServiceBalance(), before - 3);
    sim.Control("POST", "/control/journal/clear");
    DetailList list = All(b);
    ASSERT_EQ(list.rows.size(), 3u);

    // One selected row: the service cancels the job, which holds all three numbers.
    CancelOutcome out = CancelScheduledDetails(*ctx, *client, ui, b, {list.rows[1]});
    // Cancelling one selected row cancels the whole job, so all 3 rows change and the batch itself
    // is marked cancelled.
    EXPECT_TRUE(out.accepted);
    EXPECT_EQ(out.cancelledRows, 3);
    EXPECT_TRUE(out.batchCancelled);
    EXPECT_EQ(ui.questions.back(), "您确认要取消选中的所有定时明细记录？(每批最多取消100条)");
    auto cancels = Requests("CancelSMS.asp");
    ASSERT_EQ(cancels.size(), 1u);
    const std::string jobId = Param(cancels[0], "JobID");
    EXPECT_FALSE(jobId.empty());
    // A single job id goes out alone, with no ';' separator attached.
    EXPECT_EQ(jobId.find(';'), std::string::npos);
    EXPECT_EQ(Param(cancels[0], "ActiveID"), ctx->session.ActiveID);
    EXPECT_EQ(ServiceBalance(), before);
    // After the cancel, the client's stock is read again from the service, so it matches the
    // refunded balance.
    EXPECT_EQ(ctx->session.SMSStock, before);  // read back from the service
    EXPECT_EQ(Status(b.id), "已取消");
    // The batch is reloaded before the rows are read, so the detail list reflects the cancelled
    // state.
    ASSERT_TRUE(LoadBatchInfo(ctx->db, b.id, b));
    for (const DetailRow& r : All(b).rows) EXPECT_EQ(r.status, "已取消");

    // Nothing is left to cancel: a second try takes no row and asks nothing of the service.
    sim.Control("POST", "/control/journal/clear");
    // Every row is already cancelled, so nothing is taken, requested stays false and no request is
    // sent.
    out = CancelScheduledDetails(*ctx, *client, ui, b, All(b).rows);
    EXPECT_FALSE(out.requested);
    EXPECT_TRUE(Requests("CancelSMS.asp").empty());
}

TEST_F(RecordsE2eTest, ARunTakesAtMostAHundredRowsFromTheBottom) {
    BatchInfo b = Scheduled(Spread(130), "批量定时");
    DetailList list = All(b);
    ASSERT_EQ(list.rows.size(), 130u);
    // Mark the stored SMID with stray separators: they never reach the service.
    ASSERT_TRUE(ctx->db.Execute("UPDATE 发送记录明细表 SET SMID = ';' || SMID || ';' WHERE 发送组ID = ?", {b.id}));
    sim.Control("POST", "/control/journal/clear");
    CancelOutcome out = CancelScheduledDetails(*ctx, *client, ui, b, list.rows);
    ASSERT_TRUE(out.accepted);
    // 130 selected rows, at most 100 per run, leave 30 not taken. The first row's id is among
    // them, so the 100 sent come from the bottom of the list.
    ASSERT_EQ(out.notTaken.size(), 30u);
    EXPECT_EQ(out.notTaken.front(), list.rows.front().id);  // the top rows stay selected
    auto cancels = Requests("CancelSMS.asp");
    ASSERT_EQ(cancels.size(), 1u);
    const std::string jobs = Param(cancels[0], "JobID");
    EXPECT_NE(jobs.front(), ';');
    EXPECT_NE(jobs.back(), ';');
}

TEST_F(RecordsE2eTest, ABatchThatRanCannotBeCancelledAndNothingChanges) {
    BatchInfo b = Scheduled(Spread(2), "已经发出的定时");
    // Two days on (the session is kept alive across them), the batch has run.
    sim.Control("POST", "/control/config", sim::Json{{"sessionTimeoutSeconds", 10 * 86400}});
    sim.Control("POST", "/control/clock", sim::Json{{"advanceSeconds", 2 * 86400}});
    sim.Control("POST", "/control/tick");
    const long long balance = ServiceBalance();
    ui.boxes.clear();
    CancelOutcome out = CancelScheduledDetails(*ctx, *client, ui, b, All(b).rows);
    // The request reaches the service and is refused with its reason. The balance and the batch
    // status stay the same, and the details read as sent.
    EXPECT_TRUE(out.requested);
    EXPECT_FALSE(out.accepted);
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes[0].text, "服务器操作失败，原因[短信无法取消]!");
    EXPECT_EQ(ServiceBalance(), balance);
    EXPECT_EQ(Status(b.id), "已提交");
    for (const DetailRow& r : All(b).rows) EXPECT_EQ(r.status, "已发送");
}

TEST_F(RecordsE2eTest, ResendSendsTheShownTextAndRecordsTheNewRow) {
    // A normal batch with a salutation prefix whose only detail failed in all its parts.
    ASSERT_TRUE(ctx->db.Execute("INSERT INTO 发送记录表 (发送内容, 发送时间, 发送模式, 发送状态, 发送成功统计, 发送失败统计) "
                                "VALUES ('请准时参加', Now(), 0, '普通发送', 1, 1)"));
    const long batch = static_cast<long>(ctx->db.LastInsertId());
    // The detail holds only the salutation. The resent Content is that prefix followed by the
    // batch text, 王经理：请准时参加, and it costs one part.
    ASSERT_TRUE(ctx->db.Execute("INSERT INTO 发送记录明细表 (发送组ID, 接收号码, 发送内容, 发送时间, 发送模式, 拆分条数, 失败条数, 发送状态, SMID) "
                                "VALUES (?, '13800138000', '王经理：', Now(), 0, 1, 1, '发送失败', 'X1')",
                                {batch}));
    BatchInfo b;
    ASSERT_TRUE(LoadBatchInfo(ctx->db, batch, b));
    DetailList list = All(b);
    ASSERT_TRUE(list.resendEnabled);
    const long long stock = ctx->session.SMSStock;
    sim.Control("POST", "/control/journal/clear");

    ResendOutcome out = ResendSendDetails(*ctx, *client, ui, b, list.rows);
    EXPECT_EQ(out.resent, 1);
    EXPECT_EQ(out.parts, 1);
    auto sends = Requests("SendSMS.asp");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(Param(sends[0], "Content"), "王经理：请准时参加");
    EXPECT_EQ(Param(sends[0], "Phone"), "13800138000");
    EXPECT_EQ(ctx->session.SMSStock, stock - 1);
    // A successful resend posts the send-records hint so that view can refresh.
    EXPECT_NE(std::find(ui.hints.begin(), ui.hints.end(), kHintSendRecords), ui.hints.end());

    CADORecordset rs(ctx->db);
    // The new detail row is the one whose ID is above the old row's. It stores only its own
    // prefix, has no status yet and carries the SMID the service returned.
    ASSERT_TRUE(rs.Open("SELECT SMID, 发送内容, 发送状态 IS NULL AS 无状态, 拆分条数 FROM 发送记录明细表 WHERE 发送组ID = ? AND ID > ?",
                        {batch, list.rows[0].id}));
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.GetFieldText("发送内容"), "王经理：");  // its own prefix: the list joins it again
    EXPECT_EQ(rs.GetFieldText("无状态"), "1");
    EXPECT_FALSE(rs.GetFieldText("SMID").empty());
    CADORecordset g(ctx->db);
    ASSERT_TRUE(g.Open("SELECT 发送成功统计 FROM 发送记录表 WHERE ID = ?", {batch}));
    // The batch success count goes from the inserted 1 to 2.
    EXPECT_EQ(g.GetFieldText("发送成功统计"), "2");

    // A refused re-send leaves everything as it was and goes on with the next row.
    sim.Control("POST", "/control/balance", sim::Json{{"account", "demo001"}, {"user", "admin"}, {"balance", 0}});
    ui.boxes.clear();
    out = ResendSendDetails(*ctx, *client, ui, b, {list.rows[0], list.rows[0]});
    EXPECT_EQ(out.resent, 0);
    EXPECT_EQ(out.refused, 2);
    EXPECT_EQ(ui.boxes.size(), 2u);
}

TEST_F(RecordsE2eTest, CliListsByKindSpanAndNumberAndCancelsAScheduledBatch) {
    if (!CliBuilt()) GTEST_SKIP() << "dovl-cli is not built";
    // The CLI cancel logs in again while the fixture still holds a session, so concurrent logins
    // must be allowed.
    sim.Control("POST", "/control/config", sim::Json{{"rejectConcurrentLogin", false}});
    std::ofstream(tmp.File("pw.txt")) << "admin123\n";
    BatchInfo scheduled = Scheduled(Spread(2), "定时通知");
    ASSERT_TRUE(ctx->db.Execute("INSERT INTO 发送记录表 (发送内容, 发送时间, 发送模式, 发送状态, 发送成功统计, 发送失败统计) "
                                "VALUES ('生日快乐', '2026-03-05 08:00:00', 0, '生日短信', 1, 0)"));
    const long birthday = static_cast<long>(ctx->db.LastInsertId());
    ASSERT_TRUE(ctx->db.Execute("INSERT INTO 发送记录明细表 (发送组ID, 接收号码, 发送时间, 发送模式, 拆分条数, 失败条数, 发送状态) "
                                "VALUES (?, '13912345678', '2026-03-05 08:00:00', 0, 1, 0, '已发送')",
                                {birthday}));
    const std::string dir = tmp.Dir();
    auto records = [&](const std::string& args) { return RunCli(dir, "records --account demo001 " + args); };

    CliRun all = records("");
    EXPECT_EQ(all.code, 0) << all.output;
    EXPECT_TRUE(all.Has("定时通知")) << all.output;
    // The filters are the kind, a one-day span and a number fragment: 12345 matches 13912345678,
    // and only the birthday batch is listed.
    CliRun kind = records("--kind 生日短信 --from 2026-03-05 --to 2026-03-05 --number 12345");
    EXPECT_EQ(kind.code, 0) << kind.output;
    EXPECT_TRUE(kind.Has("生日快乐")) << kind.output;
    EXPECT_FALSE(kind.Has("定时通知")) << kind.output;
    EXPECT_TRUE(kind.Has("记录条数:1")) << kind.output;
    EXPECT_TRUE(records("--kind 生日短信 --from 2026-03-06").Has("记录条数:0"));
    // A span that ends before it starts exits with 2, and so does an unknown kind such as 普通.
    CliRun backwards = records("--from 2026-03-05 --to 2026-03-04");
    EXPECT_EQ(backwards.code, 2);
    EXPECT_TRUE(backwards.Has("结束时间不能早于开始时间")) << backwards.output;
    EXPECT_EQ(records("--kind 普通").code, 2);
    CliRun exported = records("--export '" + tmp.File("r.xlsx") + "'");
    EXPECT_EQ(exported.code, 0) << exported.output;
    EXPECT_TRUE(exported.Has("导出发送记录到[")) << exported.output;
    EXPECT_GT(std::filesystem::file_size(tmp.File("r.xlsx")), 0u);
    // --batch exports that batch's details. The detail's text column was left empty, so the CSV
    // shows the batch text.
    CliRun details = records("--batch " + std::to_string(birthday) + " --export '" + tmp.File("d.csv") + "'");
    EXPECT_EQ(details.code, 0) << details.output;
    std::ifstream csv(tmp.File("d.csv"));
    const std::string text((std::istreambuf_iterator<char>(csv)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("13912345678"), std::string::npos);
    EXPECT_NE(text.find("生日快乐"), std::string::npos);  // the batch text joined to the empty detail text

    const std::string login = "cancel --account demo001 --user admin --password-file '" + tmp.File("pw.txt") + "' ";
    // A batch of the birthday kind is refused with exit code 1 before any Login.asp request is
    // made.
    CliRun refusedKind = RunCli(dir, login + std::to_string(birthday));
    EXPECT_EQ(refusedKind.code, 1);
    EXPECT_TRUE(Requests("Login.asp").empty());  // refused before logging in
    // --yes comes before the subcommand and answers the confirmation.
    CliRun cancel = RunCli(dir, "--yes " + login + std::to_string(scheduled.id));
    EXPECT_EQ(cancel.code, 0) << cancel.output;
    EXPECT_EQ(Status(scheduled.id), "已取消");
    EXPECT_EQ(Requests("CancelSMS.asp").size(), 1u);
}

TEST_F(RecordsE2eTest, CliCancelOfABatchThatRanChangesNothing) {
    if (!CliBuilt()) GTEST_SKIP() << "dovl-cli is not built";
    sim.Control("POST", "/control/config", sim::Json{{"rejectConcurrentLogin", false}, {"sessionTimeoutSeconds", 10 * 86400}});
    std::ofstream(tmp.File("pw.txt")) << "admin123\n";
    BatchInfo b = Scheduled(Spread(2), "已执行的定时");
    sim.Control("POST", "/control/clock", sim::Json{{"advanceSeconds", 2 * 86400}});
    sim.Control("POST", "/control/tick");
    CliRun cancel = RunCli(tmp.Dir(), "--yes cancel --account demo001 --user admin --password-file '" + tmp.File("pw.txt") + "' " +
                                          std::to_string(b.id));
    // The service's refusal reason reaches the output. Exit code 1 leaves the batch status and the
    // detail rows as they were.
    EXPECT_EQ(cancel.code, 1);
    EXPECT_TRUE(cancel.Has("短信无法取消")) << cancel.output;
    EXPECT_EQ(Status(b.id), "已提交");
    for (const DetailRow& r : All(b).rows) EXPECT_EQ(r.status, "已发送");
}

}  // namespace
}  // namespace dovl::test
