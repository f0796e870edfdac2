// Delivery reports fetched from the simulator and folded into the send records, and the
// command-line fetch.
#include <string>

#include "CliRun.h"
#include "SessionE2eFixture.h"
#include "session/DeliveryReports.h"
#include "session/ReplyFetcher.h"

namespace dovl::test {
namespace {

class SessionReportsE2e : public SessionE2eTest {
protected:
    void Start() {
        ASSERT_EQ(LoginAdmin(), LoginResult::Online);
        reports = std::make_unique<DeliveryReports>(*ctx, *client, ui);
    }
    long long Balance() { return std::stoll(dovl::sim::test::Field(sim.Get("GetSMSStock.asp", {{"ActiveID", ctx->session.ActiveID}}).text, "Stock")); }
    // Sends `content` to one number through the service's pages, as the send engine does, and
    // records the batch and its detail row locally. Returns the detail row's ID; `parts` gets
    // the parts the service charged.
    int Send(const std::string& phone, const std::string& content, int& parts) {
        const std::string id = ctx->session.ActiveID;
        std::string jobId = dovl::sim::test::Field(
            sim.Get("MessSMSQuery.asp", {{"ActiveID", id}, {"Content", content}, {"SMSType", "1"}}).text, "JobID");
        EXPECT_FALSE(jobId.empty());
        long long before = Balance();
        auto r = sim.Get("SendMessSMS.asp", {{"ActiveID", id}, {"JobID", jobId}, {"Phones", phone}});
        EXPECT_EQ(dovl::sim::test::Field(r.text, "ErrorNum"), "0");
        parts = static_cast<int>(before - Balance());
        Exec("INSERT INTO 发送记录表 (发送内容, 发送时间, 发送状态, SMID) VALUES (?, Now(), '普通发送', ?)", {content, jobId});
        int job = Count("SELECT MAX(ID) FROM 发送记录表");
        Exec("INSERT INTO 发送记录明细表 (发送组ID, 接收号码, 发送内容, 发送时间, 拆分条数, 失败条数, 发送状态, SMID) "
             "VALUES (?, ?, ?, Now(), ?, 0, '已发送', ?)",
             {job, phone, content, parts, jobId});
        return Count("SELECT MAX(ID) FROM 发送记录明细表");
    }
    void Outcomes(const std::string& phone, std::vector<std::string> stats) {
        Json j;
        j["phone"] = phone;
        Json a = Json::array();
        for (auto& s : stats) a.push_back(Json(s));
        j["stats"] = a;
        sim.Control("POST", "/control/outcomes", j);
    }
    std::string Detail(int id) { return One("SELECT 失败条数 || '|' || 发送状态 FROM 发送记录明细表 WHERE ID = ?", {id}); }
    int JobFailures(int id) {
        return Count("SELECT 发送失败统计 FROM 发送记录表 WHERE ID = (SELECT 发送组ID FROM 发送记录明细表 WHERE ID = ?)", {id});
    }
    int FoldAll() {
        int ticks = 0;
        while (reports->FoldDeliveryReports().taken > 0) ++ticks;
        return ticks;
    }
    std::unique_ptr<DeliveryReports> reports;
};

TEST_F(SessionReportsE2e, ReportsOfARealSendFoldIntoItsRecords) {
    Start();
    const std::string longText(150, 'x');
    Outcomes("13800000001", {"UNDELIV", "UNDELIV", "UNDELIV"});
    int threeParts = 0, onePart = 0, delivered = 0, parts = 0;
    int a = Send("13800000001", longText, threeParts);
    ASSERT_EQ(threeParts, 3);
    int b = Send("13800000014", "短消息", onePart);  // ends in 4: the service fails every part
    ASSERT_EQ(onePart, 1);
    Outcomes("13800000002", {"1"});
    int c = Send("13800000002", "已送达", parts);
    Outcomes("13800000003", {"0"});
    Send("13800000003", "已送达", delivered);

    ReportFetchResult f = reports->FetchDeliveryReports();
    EXPECT_EQ(f.items, 6);
    EXPECT_EQ(f.buffered, 4);  // "0" and "1" are never buffered
    EXPECT_EQ(f.nextPeriodMs, 1800000);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 状态回复表"), 4);
    EXPECT_EQ(FoldAll(), 2);  // 3 + 1
    EXPECT_EQ(Detail(a), "3|发送失败");
    EXPECT_EQ(JobFailures(a), 3);
    EXPECT_EQ(Detail(b), "1|发送失败");
    EXPECT_EQ(JobFailures(b), 1);
    EXPECT_EQ(Detail(c), "0|已发送");
    EXPECT_EQ(JobFailures(c), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 状态回复表"), 0);
}

TEST_F(SessionReportsE2e, PeriodFollowsTheReportsDelivered) {
    Start();
    EXPECT_EQ(reports->PeriodMs(), 60000);
    // Nothing waiting (3002): the first period stays, and nothing is reported.
    ReportFetchResult quiet = reports->FetchDeliveryReports();
    EXPECT_EQ(quiet.nextPeriodMs, 60000);
    EXPECT_FALSE(quiet.failed);
    std::vector<Report> many;
    for (int i = 0; i < 150; ++i) many.push_back({"1380000" + std::to_string(1000 + i), "424242" + std::to_string(i % 10), "UNDELIV"});
    QueueReports("demo001", many);
    ReportFetchResult f = reports->FetchDeliveryReports();
    EXPECT_EQ(f.buffered, 150);
    EXPECT_EQ(f.nextPeriodMs, 240000);
    // A failed fetch leaves the period alone.
    QueueReports("demo001", std::vector<Report>(many.begin(), many.begin() + 20));
    Json fault;
    fault["status"] = 500;
    fault["times"] = 1;
    Fault("FetchSendStat.asp", fault);
    ui.statusTexts.clear();
    f = reports->FetchDeliveryReports();
    EXPECT_EQ(f.nextPeriodMs, 240000);
    // ... and is logged with its page and reason and shown in the message pane.
    EXPECT_TRUE(f.failed);
    EXPECT_EQ(f.failure, "服务器应答 HTTP 500");
    EXPECT_EQ(ui.statusTexts, std::vector<std::string>{std::string(kReportFetchFailedText) + ": 服务器应答 HTTP 500"});
    EXPECT_NE(Log().find("FetchSendStat.asp 取状态报告失败: 服务器应答 HTTP 500"), std::string::npos);
    f = reports->FetchDeliveryReports();
    EXPECT_EQ(f.buffered, 20);
    EXPECT_EQ(f.nextPeriodMs, 1800000);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 状态回复表"), 170);
    // None of them matches a send of this client: all are dropped by the folds, nothing else changes.
    EXPECT_EQ(FoldAll(), 57);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 状态回复表"), 0);
}

TEST_F(SessionReportsE2e, WithoutFetchSendStatThePageIsNeverCalledButFoldsRun) {
    Json acc;
    acc["id"] = "demo001";
    acc["fetchSendStat"] = 0;
    sim.Control("POST", "/control/account", acc);
    Start();
    ASSERT_EQ(ctx->session.FetchSendStat, 0);
    int parts = 0;
    int a = Send("13800000024", "短消息", parts);
    Exec("INSERT INTO 状态回复表 (手机号码, JOBID, 状态 ) VALUES ( '13800000024', ? || 'Z', 'UNDELIV' )",
         {One("SELECT SMID FROM 发送记录明细表 WHERE ID = ?", {a})});
    long long mark = Mark();
    reports->FetchDeliveryReports();
    for (const std::string& p : PagesSince(mark)) EXPECT_NE(p, "FetchSendStat.asp");
    // Offline too.
    ctx->session.Online = false;
    EXPECT_EQ(reports->FoldDeliveryReports().taken, 1);
    EXPECT_EQ(Detail(a), "1|发送失败");
}

// dovl-cli fetch: one reply fetch, one report fetch, every buffered report folded.
TEST_F(SessionReportsE2e, CommandLineFetch) {
    ASSERT_TRUE(CliBuilt());
    // The account database with one sent batch, made by a first login of the client.
    Start();
    int parts = 0;
    int a = Send("13800000035", "短消息", parts);  // delivered: one report with Stat "0"
    std::string smid = One("SELECT SMID FROM 发送记录明细表 WHERE ID = ?", {a});
    sim.Get("Logoff.asp", {{"ActiveID", ctx->session.ActiveID}});
    ASSERT_TRUE(ctx->OpenAppDatabase(kOfflineDbName, ui));

    QueueReply("demo001", "13900139000", "收到，谢谢");
    std::vector<Report> rs = {{"13800000099", "1234", "UNDELIV"}};
    for (int i = 0; i < 4; ++i) rs.push_back({"13800000035", smid + std::to_string(i), "EXPIRED"});
    QueueReports("demo001", rs);
    const std::string pw = tmp.File("pw.txt");
    ASSERT_TRUE(WriteFileAtomic(pw, "admin123\n"));
    auto run = [&] { return RunCli(tmp.Dir(), "fetch --account demo001 --user admin --password-file '" + pw + "'"); };
    CliRun first = run();
    const std::string& out = first.output;
    EXPECT_EQ(first.code, 0) << out;
    EXPECT_NE(out.find("回复: 新存 1 条"), std::string::npos) << out;
    EXPECT_NE(out.find("取到 6 条，其中失败报告 5 条入队"), std::string::npos) << out;
    EXPECT_NE(out.find("折算状态报告 5 条: 对上发送明细 4 条，标记发送失败 1 个号码"), std::string::npos) << out;

    // It logged off: a second run logs in again and finds nothing new.
    CliRun second = run();
    const std::string& again = second.output;
    EXPECT_EQ(second.code, 0) << again;
    EXPECT_NE(again.find("回复: 新存 0 条"), std::string::npos) << again;
    EXPECT_NE(again.find("折算状态报告 0 条"), std::string::npos) << again;

    ASSERT_TRUE(ctx->OpenAppDatabase("demo001.mdb", ui));
    EXPECT_EQ(Detail(a), "4|发送失败");
    EXPECT_EQ(One("SELECT 回复内容 FROM 回复记录表"), "收到，谢谢");
}

}  // namespace
}  // namespace dovl::test
