// The send engine and the send operation against dovl-sim: what reaches the service (the
// simulator's journal) and what is recorded locally (发送记录表, 发送记录明细表).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ClientFixture.h"
#include "send/NormalSend.h"
#include "send/SendJob.h"
#include "store/CADORecordset.h"

#include <sqlcipher/sqlite3.h>

namespace dovl::test {
namespace {

using sim::Json;
using sim::test::Field;

struct Detail {
    std::string number, status, smid, content;
    int parts = 0, mode = 0;
    std::string time;
};

struct Group {
    std::string content, status, smid, time;
    int mode = -1, total = -1, failed = -1, custom = -1;
};

class SendTest : public OnlineClientTest {
protected:
    void SetUp() override {
        OnlineClientTest::SetUp();
        startStock = ctx->session.SMSStock;
    }

    static std::vector<std::string> ParamNames(const Json& entry) {
        std::vector<std::string> out;
        for (const Json& p : sim::Items(entry["params"])) out.push_back(sim::AsString(sim::Items(p)[0]));
        return out;
    }
    static size_t Count(const std::string& phones) { return phones.empty() ? 0 : std::count(phones.begin(), phones.end(), ';') + 1; }

    std::vector<Detail> Details(int groupId) {
        CADORecordset rs(ctx->db);
        std::vector<Detail> out;
        EXPECT_TRUE(rs.Open("SELECT * FROM 发送记录明细表 WHERE 发送组ID = ? ORDER BY ID", {groupId}));
        for (; !rs.IsEOF(); rs.MoveNext()) {
            Detail d;
            d.number = rs.GetFieldText("接收号码");
            d.status = rs.GetFieldText("发送状态");
            d.smid = rs.GetFieldText("SMID");
            d.content = rs.GetFieldText("发送内容");
            d.time = rs.GetFieldText("发送时间");
            rs.GetFieldValue("拆分条数", d.parts);
            rs.GetFieldValue("发送模式", d.mode);
            out.push_back(d);
        }
        return out;
    }
    bool GroupExists(int id) {
        CADORecordset rs(ctx->db);
        return rs.Open("SELECT ID FROM 发送记录表 WHERE ID = ?", {id}) && !rs.IsEOF();
    }
    Group GroupRow(int id) {
        CADORecordset rs(ctx->db);
        Group g;
        EXPECT_TRUE(rs.Open("SELECT * FROM 发送记录表 WHERE ID = ?", {id}) && !rs.IsEOF());
        g.content = rs.GetFieldText("发送内容");
        g.status = rs.GetFieldText("发送状态");
        g.smid = rs.GetFieldText("SMID");
        g.time = rs.GetFieldText("发送时间");
        rs.GetFieldValue("发送模式", g.mode);
        rs.GetFieldValue("发送成功统计", g.total);
        rs.GetFieldValue("发送失败统计", g.failed);
        rs.GetFieldValue("自定义发送模式", g.custom);
        return g;
    }
    // Numbers with pairwise different 7-digit segments.
    static std::vector<std::string> Spread(int n, long long base = 13000000000LL) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(std::to_string(base + static_cast<long long>(i) * 10000));
        return out;
    }

    long long ServiceBalance() {
        Json acc = sim.Control("GET", "/control/account/demo001");
        for (const Json& u : sim::Items(acc["users"]))
            if (sim::AsString(u["name"]) == "admin") return sim::AsInt(u["balance"]);
        return -1;
    }

    long long startStock = 0;
};

TEST_F(SendTest, ThousandAndOneNumbersByPostMakeTwoBatchesAndOneApproval) {
    NormalSendInput in;
    in.content = "明天上午九点开会";
    in.numbers = Spread(1001);
    SystemClock clock;
    NormalSendOutcome out = NormalSend(*ctx, *client, ui, in, clock);
    ASSERT_EQ(out.result, NormalSendResult::Sent) << (ui.boxes.empty() ? "" : ui.boxes[0].text);

    auto approvals = Requests("MessSMSQuery.asp");
    ASSERT_EQ(approvals.size(), 1u);
    EXPECT_EQ(Param(approvals[0], "SMSType"), "1");
    // The signature goes along, before the content (position setting 0).
    EXPECT_EQ(Param(approvals[0], "Content"), "【演示】明天上午九点开会");
    const std::string job = Field(sim::AsString(approvals[0]["reply"]), "JobID");
    auto batches = Requests("SendMessSMS.asp");
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(sim::AsString(batches[0]["verb"]), "POST");
    EXPECT_EQ(Count(Param(batches[0], "Phones")), 1000u);
    EXPECT_EQ(Param(batches[1], "Phones"), in.numbers.back());  // no trailing ";"
    EXPECT_EQ(Param(batches[0], "JobID"), job);
    EXPECT_TRUE(Requests("GetSMSWaitID.asp").empty());
    EXPECT_TRUE(Requests("TimingSMS.asp").empty());

    std::vector<Detail> rows = Details(out.groupId);
    ASSERT_EQ(rows.size(), 1001u);
    for (const Detail& d : rows) {
        EXPECT_EQ(d.status, "已发送");
        EXPECT_EQ(d.smid, job);
        EXPECT_EQ(d.parts, 1);
        EXPECT_EQ(d.mode, 0);
    }
    Group g = GroupRow(out.groupId);
    EXPECT_EQ(g.content, "【演示】明天上午九点开会");
    EXPECT_EQ(g.status, "普通发送");
    EXPECT_EQ(g.total, 1001);
    EXPECT_EQ(g.failed, 0);
    EXPECT_EQ(g.smid, job + ";;");
    EXPECT_EQ(ctx->session.SMSStock, startStock - 1001);
    EXPECT_EQ(ui.progressMax, 1001);
    EXPECT_EQ(ui.progressSteps, 1001);
    EXPECT_EQ(ui.hints, std::vector<int>{kHintSendRecords});
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"短信已发送，请查阅短信记录!"});
    EXPECT_EQ(ui.statusTexts.back(), "所选短信发送完成");
    // The service charged the same parts the client did.
    Json acc = sim.Control("GET", "/control/account/demo001");
    long long serviceBalance = -1;
    for (const Json& u : sim::Items(acc["users"])) {
        if (sim::AsString(u["name"]) == "admin") serviceBalance = sim::AsInt(u["balance"]);
    }
    EXPECT_EQ(serviceBalance, startStock - 1001);
}

TEST_F(SendTest, PhsOnlyListUsesOnlyThePhsJob) {
    // 50 characters with the signature: 1 part to a mobile number, 2 to a PHS number.
    std::string content(46, 'x');
    SendJob job(*ctx, *client, ui, {"01012345678", "02112345678"}, content);
    ASSERT_TRUE(job.Run());
    auto approvals = Requests("MessSMSQuery.asp");
    ASSERT_EQ(approvals.size(), 1u);
    EXPECT_EQ(Param(approvals[0], "SMSType"), "2");
    const std::string phsJob = Field(sim::AsString(approvals[0]["reply"]), "JobID");
    EXPECT_EQ(job.SmidText(), ";" + phsJob + ";");
    EXPECT_EQ(GroupRow(job.GroupId()).smid, ";" + phsJob + ";");
    EXPECT_EQ(job.TotalParts(), 4);
    for (const Detail& d : Details(job.GroupId())) {
        EXPECT_EQ(d.smid, phsJob);
        EXPECT_EQ(d.parts, 2);
        EXPECT_EQ(d.status, "已发送");
    }
}

TEST_F(SendTest, ScheduledSendSwapsDateAndTimeOnTimingPage) {
    // 80 characters with the signature: 2 parts each.
    std::string content(76, 'y');
    DateTime at = SystemClock().Now().AddSeconds(86400);
    char date[32], time[32];
    std::snprintf(date, sizeof date, "%d-%d-%d", at.year, at.month, at.day);
    std::snprintf(time, sizeof time, "%d:%d:%d", at.hour, at.minute, at.second);
    SendJob job(*ctx, *client, ui, Spread(3), content);
    job.SetSchedule(date, time);
    ASSERT_TRUE(job.Run()) << (ui.boxes.empty() ? "" : ui.boxes[0].text);

    auto approvals = Requests("MessSMSQuery.asp");
    ASSERT_EQ(approvals.size(), 1u);
    EXPECT_EQ(Param(approvals[0], "SendDate"), date);
    EXPECT_EQ(Param(approvals[0], "SendTime"), time);
    auto serials = Requests("GetSMSWaitID.asp");
    ASSERT_EQ(serials.size(), 2u);
    EXPECT_EQ(sim::AsString(serials[0]["verb"]), "POST");
    auto timing = Requests("TimingSMS.asp");
    ASSERT_EQ(timing.size(), 1u);
    EXPECT_EQ(ParamNames(timing[0]), (std::vector<std::string>{"ActiveID", "SMSs", "SendTime", "SendDate", "Content",
                                                                "SerialNumberBegin", "SerialNumberEnd"}));
    EXPECT_EQ(Param(timing[0], "SMSs"), "6");
    EXPECT_EQ(Param(timing[0], "SendTime"), date);  // this page takes the date as SendTime
    EXPECT_EQ(Param(timing[0], "SendDate"), time);
    EXPECT_EQ(Param(timing[0], "Content"), content);  // without the signature
    EXPECT_EQ(Param(timing[0], "SerialNumberBegin"), Field(sim::AsString(serials[0]["reply"]), "SerialNumber"));
    EXPECT_EQ(Param(timing[0], "SerialNumberEnd"), Field(sim::AsString(serials[1]["reply"]), "SerialNumber"));
    const std::string task = Field(sim::AsString(timing[0]["reply"]), "SerialNumber");
    ASSERT_NE(task, "-1001");

    Group g = GroupRow(job.GroupId());
    EXPECT_EQ(g.mode, 2);
    EXPECT_EQ(g.status, "已提交");
    EXPECT_EQ(g.time, at.ToString());  // normalised from "Y-M-D H:M:S" without leading zeros
    EXPECT_EQ(g.total, 6);
    EXPECT_EQ(g.smid, task);
    for (const Detail& d : Details(job.GroupId())) {
        EXPECT_EQ(d.mode, 2);
        EXPECT_EQ(d.time, at.ToString());
        EXPECT_EQ(d.parts, 2);
    }
}

TEST_F(SendTest, RefusedNumbersAreMarkedAndRefunded) {
    // The service refuses the third and later numbers of one 7-digit segment: code 2003 with two
    // ErrPhones.
    sim.Control("POST", "/control/account", Json{{"id", "demo001"}, {"segmentUpperLimit", 3}});
    std::vector<std::string> numbers = {"13800138001", "13800138002", "13800138003", "13800138004", "13900000000"};
    SendJob job(*ctx, *client, ui, numbers, std::string(76, 'z'));  // 2 parts
    ASSERT_TRUE(job.Run());
    auto batches = Requests("SendMessSMS.asp");
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(Field(sim::AsString(batches[0]["reply"]), "ErrorNum"), "2003");
    std::set<std::string> failed;
    for (const Detail& d : Details(job.GroupId())) {
        if (d.status == "发送失败") failed.insert(d.number);
        else EXPECT_EQ(d.status, "已发送");
    }
    EXPECT_EQ(failed, (std::set<std::string>{"13800138003", "13800138004"}));
    Group g = GroupRow(job.GroupId());
    EXPECT_EQ(g.total, 10);
    EXPECT_EQ(g.failed, 4);
    EXPECT_EQ(ctx->session.SMSStock, startStock + 4);  // the engine gives the refused parts back
}

TEST_F(SendTest, ApprovalRefusedWithServerTime) {
    SendJob job(*ctx, *client, ui, Spread(2), "过期的定时短信");
    job.SetSchedule("2020-1-1", "8:0:0");
    EXPECT_FALSE(job.Run());
    ASSERT_EQ(ui.boxes.size(), 1u);
    const std::string& text = ui.boxes[0].text;
    const std::string head = "短信提交审核失败，原因SendDate或SendTime参数不是有效日期,服务器时间为：";
    ASSERT_EQ(text.rfind(head, 0), 0u) << text;
    EXPECT_TRUE(ParseDateTime(text.substr(head.size()))) << text;  // the service's clock
    EXPECT_TRUE(Requests("SendMessSMS.asp").empty());
    EXPECT_FALSE(GroupExists(job.GroupId()));  // nothing was sent: no record is left
    EXPECT_TRUE(Details(job.GroupId()).empty());
}

TEST_F(SendTest, ABatchThatFailsMidSendIsRefundedAndTheSendGoesOn) {
    struct Case {
        const char* name;
        Json fault;
    };
    const Case cases[] = {
        {"time-out", Json{{"page", "SendMessSMS.asp"}, {"delayMs", 1500}, {"times", 1}}},
        {"garbage", Json{{"page", "SendMessSMS.asp"}, {"kind", "malformed"}, {"times", 1}}},
        {"HTTP 500", Json{{"page", "SendMessSMS.asp"}, {"status", 500}, {"times", 1}}},
        {"dropped", Json{{"page", "SendMessSMS.asp"}, {"kind", "drop"}, {"times", 1}}},
    };
    client = std::make_unique<ServiceClient>(tmp.Dir(), 5000, 600);  // a short POST limit
    ctx->ini.NumbersPerSubmit = 2;
    for (const Case& c : cases) {
        sim.Control("POST", "/control/faults", c.fault);
        long long before = ctx->session.SMSStock;
        std::vector<std::string> numbers = Spread(5, 13100000000LL);
        SendJob job(*ctx, *client, ui, numbers, "故障测试");
        ASSERT_TRUE(job.Run()) << c.name;
        EXPECT_EQ(job.Batches(), 3) << c.name;
        std::vector<Detail> rows = Details(job.GroupId());
        ASSERT_EQ(rows.size(), 5u) << c.name;
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].status, i < 2 ? "发送失败" : "已发送") << c.name << " " << rows[i].number;
        EXPECT_EQ(GroupRow(job.GroupId()).failed, 2) << c.name;
        EXPECT_EQ(ctx->session.SMSStock, before + 2) << c.name;
        sim.Control("POST", "/control/faults/clear");
    }
}

TEST_F(SendTest, PhsApprovalRefusedAfterMobileBatchesKeepsTheirBookkeeping) {
    // The PHS approval is refused once the mobile batch is on its way. The mobile numbers really
    // went out: they are recorded and charged, the person is told, and only the PHS numbers stay
    // in the list, so a resend cannot send the mobile ones twice.
    sim.Control("POST", "/control/faults", Json{{"page", "SendMessSMS.asp"}, {"delayMs", 200}});
    bool armed = false;
    client->SetWhileWaiting([&] {
        if (armed) return;
        armed = true;
        sim.Control("POST", "/control/faults", Json{{"page", "MessSMSQuery.asp"}, {"kind", "noErrorNum"}, {"times", 1}});
    });
    NormalSendInput in;
    in.content = "混合号码";
    in.numbers = {"13900139000", "01012345678", "13800138000"};
    NormalSendOutcome out = NormalSend(*ctx, *client, ui, in, SystemClock());
    client->SetWhileWaiting(nullptr);
    EXPECT_EQ(out.result, NormalSendResult::Partial);
    EXPECT_EQ(out.stop, SendJob::Stop::PhsApprovalRefused);
    EXPECT_EQ(out.notSubmitted, std::vector<std::string>{"01012345678"});
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text.rfind("短信提交审核失败，原因", 0), 0u);
    EXPECT_EQ(ui.boxes[1].text, "小灵通号码提交失败，移动号码已提交。短信已发送：成功提交2个号码，失败0个号码，未提交1个号码"
                                "(已保留在发送列表中，可重新发送)，请查阅短信记录!");
    auto approvals = Requests("MessSMSQuery.asp");
    ASSERT_EQ(approvals.size(), 2u);
    const std::string mobileJob = Field(sim::AsString(approvals[0]["reply"]), "JobID");
    std::vector<Detail> rows = Details(out.groupId);
    ASSERT_EQ(rows.size(), 2u);  // the submitted mobile numbers, no PHS row
    EXPECT_EQ(rows[0].number, "13800138000");
    EXPECT_EQ(rows[1].number, "13900139000");
    // The group row records what was submitted, so the records and the balance agree.
    Group g = GroupRow(out.groupId);
    EXPECT_EQ(g.total, 2);
    EXPECT_EQ(g.smid, mobileJob + ";;");
    EXPECT_EQ(g.status, "发送中止，1个号码未提交");
    EXPECT_EQ(ctx->session.SMSStock, startStock - 2);
    EXPECT_EQ(ServiceBalance(), startStock - 2);
}

TEST_F(SendTest, GetModeSubmitsBatchesOfOneHundred) {
    ctx->ini.UsePost = false;
    ctx->ini.NumbersPerSubmit = 100;
    SendJob job(*ctx, *client, ui, Spread(250), "GET方式");
    ASSERT_TRUE(job.Run());
    auto batches = Requests("SendMessSMS.asp");
    ASSERT_EQ(batches.size(), 3u);
    std::vector<size_t> sizes;
    for (const Json& b : batches) {
        EXPECT_EQ(sim::AsString(b["verb"]), "GET");
        sizes.push_back(Count(Param(b, "Phones")));
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{100, 100, 50}));
    EXPECT_EQ(Details(job.GroupId()).size(), 250u);
}

TEST_F(SendTest, DetailRowsAreCommittedBeforeTheirBatchIsSubmitted) {
    // While each batch request waits, a second connection (another process would see the same)
    // counts the committed detail rows of the send.
    ctx->ini.NumbersPerSubmit = 2;
    sim.Control("POST", "/control/faults", Json{{"page", "SendMessSMS.asp"}, {"delayMs", 300}});
    const std::string path = ctx->db.FilePath();
    const std::string file = path.substr(path.find_last_of('/') + 1);
    CADODatabase other;
    ASSERT_TRUE(other.Open(ctx->ConnectionString(file)));
    std::set<int> seen;
    client->SetWhileWaiting([&] {
        CADORecordset rs(other);
        int n = -1;
        if (rs.Open("SELECT COUNT(*) FROM 发送记录明细表") && !rs.IsEOF()) rs.GetFieldValue(0, n);
        seen.insert(n);
    });
    SendJob job(*ctx, *client, ui, Spread(3), "落盘顺序");
    ASSERT_TRUE(job.Run());
    client->SetWhileWaiting(nullptr);
    // During the first batch its 2 rows were on disk, during the second all 3; never a submitted
    // number without its row.
    EXPECT_TRUE(seen.count(2)) << "first batch";
    EXPECT_TRUE(seen.count(3)) << "second batch";
    EXPECT_FALSE(seen.count(1));
}

TEST_F(SendTest, WritesWaitForASecondWriterAndTheSendGoesThrough) {
    // Another sender (a second connection) takes the write lock while the first batch is out and
    // lets go only after the engine has retried a few times: nothing is lost.
    ctx->ini.NumbersPerSubmit = 2;
    CADODatabase other;
    ASSERT_TRUE(other.Open(ctx->ConnectionString("demo001.mdb")));
    bool locked = false;
    client->SetWhileWaiting([&] {
        if (!locked) locked = other.BeginTrans() && other.Execute("DELETE FROM 回复记录表");
    });
    int retries = 0;
    ctx->db.SetWhileBusy([&] {
        if (++retries == 3) other.CommitTrans();
    });
    sim.Control("POST", "/control/faults", Json{{"page", "SendMessSMS.asp"}, {"delayMs", 100}, {"times", 1}});
    SendJob job(*ctx, *client, ui, Spread(5), "两个发送者");
    EXPECT_TRUE(job.Run());
    client->SetWhileWaiting(nullptr);
    ctx->db.SetWhileBusy(nullptr);
    ASSERT_TRUE(locked);
    EXPECT_GE(retries, 3);
    EXPECT_EQ(Requests("SendMessSMS.asp").size(), 3u);
    EXPECT_EQ(Details(job.GroupId()).size(), 5u);
    EXPECT_TRUE(job.NotSubmitted().empty());
    Group g = GroupRow(job.GroupId());
    EXPECT_EQ(g.status, "普通发送");
    EXPECT_EQ(g.total, 5);
}

TEST_F(SendTest, ASendStopsWhereItsRowsCannotBeWritten) {
    // After the first batch the database cannot take the next batch's rows: another writer
    // keeps the lock past the busy limit, or the disk is full (a page limit on the file). The
    // send stops there: nothing more is submitted, the group row holds what went out, and the
    // rest is handed back for a resend.
    const std::string file = "demo001.mdb";
    for (const char* fault : {"locked", "disk full"}) {
        SCOPED_TRACE(fault);
        ui.boxes.clear();
        sim.Control("POST", "/control/journal/clear");
        ctx->ini.NumbersPerSubmit = 100;  // a batch too large for the free room of a page
        ctx->db.SetBusyLimitMs(150);
        // The first batch waits long enough for the fault to be set up meanwhile.
        sim.Control("POST", "/control/faults", Json{{"page", "SendMessSMS.asp"}, {"delayMs", 100}, {"times", 1}});
        CADODatabase other;
        ASSERT_TRUE(other.Open(ctx->ConnectionString(file)));
        bool armed = false;
        client->SetWhileWaiting([&] {
            if (armed) return;
            armed = true;
            if (std::string(fault) == "locked") {
                other.BeginTrans();
                other.Execute("DELETE FROM 回复记录表");
            } else {
                sqlite3_stmt* st = nullptr;
                int pages = 0;
                if (sqlite3_prepare_v2(ctx->db.GetActiveConnection(), "PRAGMA page_count", -1, &st, nullptr) == SQLITE_OK &&
                    sqlite3_step(st) == SQLITE_ROW)
                    pages = sqlite3_column_int(st, 0);
                sqlite3_finalize(st);
                ASSERT_GT(pages, 0);
                ASSERT_TRUE(ctx->db.Execute("PRAGMA max_page_count = " + std::to_string(pages)));
            }
        });
        const long long before = ctx->session.SMSStock;
        NormalSendInput in;
        in.content = "磁盘与锁";
        in.numbers = Spread(250, 13300000000LL);
        NormalSendOutcome out = NormalSend(*ctx, *client, ui, in, SystemClock());
        client->SetWhileWaiting(nullptr);
        other.RollbackTrans();
        ctx->db.Execute("PRAGMA max_page_count = 1073741823");
        ctx->db.SetBusyLimitMs(CADODatabase::kDefaultBusyLimitMs);

        EXPECT_EQ(out.result, NormalSendResult::Partial);
        EXPECT_EQ(out.stop, SendJob::Stop::NotRecorded);
        auto batches = Requests("SendMessSMS.asp");
        ASSERT_EQ(batches.size(), 1u);  // no number went out without its row
        EXPECT_EQ(out.acceptedNumbers, 100);
        EXPECT_EQ(out.notSubmitted, std::vector<std::string>(in.numbers.begin() + 100, in.numbers.end()));
        EXPECT_EQ(Details(out.groupId).size(), 100u);
        Group g = GroupRow(out.groupId);
        EXPECT_EQ(g.total, 100);  // right up to the last recorded batch
        EXPECT_EQ(g.smid, Param(batches[0], "JobID") + ";;");
        if (std::string(fault) == "locked") EXPECT_EQ(g.status, SendJob::kStatusSending);  // fixed at the next start
        else EXPECT_EQ(g.status, "发送中止，150个号码未提交");
        EXPECT_EQ(ctx->session.SMSStock, before - 100);  // only what went out is charged
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text,
                  "发送记录无法写入本地数据库(数据库被占用或磁盘已满)，发送已停止。短信已发送：成功提交100个号码，失败0个号码，"
                  "未提交150个号码(已保留在发送列表中，可重新发送)，请查阅短信记录!");
        EXPECT_EQ(ui.statusTexts.back(), "所选短信未全部提交");
    }
}

TEST_F(SendTest, TheGroupRowIsKeptCurrentWhileTheSendRuns) {
    // While each batch request waits, another connection reads the group row: it counts the
    // batches recorded so far, reads "发送中", and a start-up check run meanwhile leaves the
    // running send alone.
    ctx->ini.NumbersPerSubmit = 2;
    sim.Control("POST", "/control/faults", Json{{"page", "SendMessSMS.asp"}, {"delayMs", 100}});
    CADODatabase other;
    ASSERT_TRUE(other.Open(ctx->ConnectionString("demo001.mdb")));
    std::vector<std::pair<int, std::string>> seen;
    int marked = -1;
    client->SetWhileWaiting([&] {
        CADORecordset rs(other);
        int total = -1;
        if (rs.Open("SELECT 发送成功统计, 发送状态 FROM 发送记录表 ORDER BY ID DESC") && !rs.IsEOF()) rs.GetFieldValue(0, total);
        if (total > 0 && (seen.empty() || seen.back().first != total)) seen.emplace_back(total, rs.GetFieldText("发送状态"));
        if (marked < 0) marked = SendJob::MarkInterruptedSends(other);
    });
    SendJob job(*ctx, *client, ui, Spread(5), "进度");
    ASSERT_TRUE(job.Run());
    client->SetWhileWaiting(nullptr);
    EXPECT_EQ(marked, 0);
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{2, "发送中"}, {4, "发送中"}, {5, "发送中"}}));
    EXPECT_EQ(GroupRow(job.GroupId()).status, "普通发送");
}

TEST_F(SendTest, TwoUnansweredBatchesInARowAskWhetherToGoOn) {
    // Every batch times out. After two in a row the person is asked; Cancel stops the send with
    // the rest left for a resend, OK goes on (and asks again after two more).
    client = std::make_unique<ServiceClient>(tmp.Dir(), 5000, 300);
    ctx->ini.NumbersPerSubmit = 2;
    sim.Control("POST", "/control/faults", Json{{"page", "SendMessSMS.asp"}, {"delayMs", 600}});
    struct Case {
        bool ask, answer;
        int batches, questions;
    } cases[] = {{true, false, 2, 1}, {true, true, 5, 2}, {false, true, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ask) + std::to_string(c.answer));
        ui.questions.clear();
        ui.boxes.clear();
        ui.answer = c.answer;
        NormalSendInput in;
        in.content = "无应答";
        in.numbers = Spread(9, 13400000000LL);
        in.askOnStall = c.ask;
        NormalSendOutcome out = NormalSend(*ctx, *client, ui, in, SystemClock());
        EXPECT_EQ(out.batches, c.batches);
        EXPECT_EQ(static_cast<int>(ui.questions.size()), c.questions);
        if (c.questions > 0) {
            EXPECT_EQ(ui.questions[0].rfind("服务器连续2批没有应答(超时或连接中断)，是否继续提交剩余的5个号码？", 0), 0u) << ui.questions[0];
        }
        EXPECT_EQ(out.result, NormalSendResult::Failed);
        EXPECT_EQ(out.notSubmitted.size(), 9u - std::min(9u, 2u * c.batches));
        EXPECT_EQ(static_cast<int>(Details(out.groupId).size()), std::min(9, 2 * c.batches));
        EXPECT_TRUE(out.balanceFetched);
        ASSERT_FALSE(ui.boxes.empty());
        EXPECT_EQ(ui.boxes.back().text.rfind(c.batches == 5 ? "短信发送失败：" : "服务器连续没有应答，发送已停止。短信发送失败：", 0), 0u)
            << ui.boxes.back().text;
    }
}

TEST_F(SendTest, TheBalanceIsReadBackAfterABatchWithoutAClearAnswer) {
    // The first of three batches fails. A dropped connection or a broken reply may come after
    // the service took and charged the batch, so the balance is read back from the service; a
    // clear refusal (2003) is trusted and costs no request. The list goes out sorted.
    struct Case {
        const char* name;
        Json fault;
        bool fetch;
    };
    const Case cases[] = {
        {"dropped", Json{{"page", "SendMessSMS.asp"}, {"kind", "drop"}, {"times", 1}}, true},
        {"garbage", Json{{"page", "SendMessSMS.asp"}, {"kind", "malformed"}, {"times", 1}}, true},
        {"HTTP 500", Json{{"page", "SendMessSMS.asp"}, {"status", 500}, {"times", 1}}, true},
        {"refused", Json(), false},
    };
    ctx->ini.NumbersPerSubmit = 3;
    sim.Control("POST", "/control/account", Json{{"id", "demo001"}, {"segmentUpperLimit", 3}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.Control("POST", "/control/journal/clear");
        ui.boxes.clear();
        if (c.fetch) sim.Control("POST", "/control/faults", c.fault);
        NormalSendInput in;
        // Three numbers of one segment in one request: the service refuses the third (2003).
        in.numbers = {"13900000000", "13500135003", "13700000000", "13500135001", "13800000000", "13600000000", "13500135002"};
        in.content = "余额核对";
        NormalSendOutcome out = NormalSend(*ctx, *client, ui, in, SystemClock());
        sim.Control("POST", "/control/faults/clear");
        auto batches = Requests("SendMessSMS.asp");
        ASSERT_EQ(batches.size(), 3u);
        // (A request answered by the HTTP fault is journaled without its parameters.)
        if (c.fault.is_null() || sim::AsInt(sim::Member(c.fault, "status"), 0) == 0) {
            EXPECT_EQ(Param(batches[0], "Phones"), "13500135001;13500135002;13500135003");
        }
        EXPECT_EQ(Param(batches[1], "Phones"), "13600000000;13700000000;13800000000");
        EXPECT_EQ(Param(batches[2], "Phones"), "13900000000");
        EXPECT_EQ(Requests("GetSMSStock.asp").size(), c.fetch ? 1u : 0u);
        EXPECT_EQ(out.balanceFetched, c.fetch);
        EXPECT_EQ(ctx->session.SMSStock, ServiceBalance());
        EXPECT_EQ(out.result, NormalSendResult::Sent);
        const int failed = c.fetch ? 3 : 1;
        EXPECT_EQ(out.failedNumbers, failed);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, "短信已发送：成功提交" + std::to_string(7 - failed) + "个号码，失败" + std::to_string(failed) +
                                        "个号码，请查阅短信记录!");
    }
}

TEST_F(SendTest, EveryBatchFailingSaysTheSendFailed) {
    sim.Control("POST", "/control/faults", Json{{"page", "SendMessSMS.asp"}, {"status", 500}});
    ctx->ini.NumbersPerSubmit = 2;
    NormalSendInput in;
    in.content = "全部失败";
    in.numbers = Spread(5);
    const long long before = ServiceBalance();
    NormalSendOutcome out = NormalSend(*ctx, *client, ui, in, SystemClock());
    EXPECT_EQ(out.result, NormalSendResult::Failed);
    EXPECT_EQ(out.acceptedNumbers, 0);
    EXPECT_EQ(out.failedNumbers, 5);
    EXPECT_TRUE(out.notSubmitted.empty());
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"短信发送失败：成功提交0个号码，失败5个号码，请查阅短信记录!"});
    EXPECT_EQ(ui.statusTexts.back(), "所选短信发送失败");
    EXPECT_EQ(ctx->session.SMSStock, before);
    EXPECT_EQ(GroupRow(out.groupId).failed, 5);
}

TEST_F(SendTest, SalutationSendCarriesEachContactsSalutation) {
    ASSERT_TRUE(ctx->db.Execute("INSERT INTO 用户表 (组别, 姓名, 称呼, 手机号码) VALUES (1, ?, ?, ?)", {"张三", "张经理", "13800138000"}));
    ASSERT_TRUE(ctx->db.Execute("INSERT INTO 用户表 (组别, 姓名, 称呼, 手机号码) VALUES (1, ?, ?, ?)", {"李&四", "李{总}", "13900139000"}));
    SendJob job(*ctx, *client, ui, {"13800138000", "13700137000", "13900139000"}, "{z}:您好，周五例会取消", true, false);
    ASSERT_TRUE(job.Run()) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
    EXPECT_EQ(job.RecordText(), "您好，周五例会取消【演示】");
    ASSERT_EQ(Requests("CustomSMSQuery.asp").size(), 1u);
    auto batches = Requests("SendCustomSMS.asp");
    ASSERT_EQ(batches.size(), 1u);
    // Braces inside a value would split it: they are left out.
    EXPECT_EQ(Param(batches[0], "Custom"), "{张经理}{}{李总}");
    std::vector<Detail> rows = Details(job.GroupId());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].content, "张经理:");
    EXPECT_EQ(rows[1].content, "");  // not a contact
    std::string smids;
    for (const Detail& d : rows) {
        EXPECT_EQ(d.status, "已发送");
        EXPECT_FALSE(d.smid.empty()) << d.number;
        smids += d.smid + ";";
    }
    Group g = GroupRow(job.GroupId());
    EXPECT_EQ(g.custom, 1);
    EXPECT_EQ(g.smid, smids);  // the recipients' own job identifiers
    EXPECT_EQ(g.content, "您好，周五例会取消【演示】");
}

}  // namespace
}  // namespace dovl::test
