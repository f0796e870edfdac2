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

class SendTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        ASSERT_EQ(LoginAdmin(), LoginResult::Online);
        sim.Control("POST", "/control/journal/clear");
        ui.boxes.clear();  // the login's notices
        startStock = ctx->session.SMSStock;
    }

    // The requests of one page, in order.
    std::vector<Json> Requests(const std::string& page) {
        Json all = sim.Control("GET", "/control/journal?max=100000");
        std::vector<Json> out;
        for (const Json& e : all["entries"])
            if (e["page"].get<std::string>() == page) out.push_back(e);
        return out;
    }
    static std::string Param(const Json& entry, const std::string& name) {
        for (const Json& p : entry["params"])
            if (p.size() == 2 && p[0].get<std::string>() == name) return p[1].get<std::string>();
        return "<absent>";
    }
    static std::vector<std::string> ParamNames(const Json& entry) {
        std::vector<std::string> out;
        for (const Json& p : entry["params"]) out.push_back(p[0].get<std::string>());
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
    const std::string job = Field(approvals[0]["reply"].get<std::string>(), "JobID");
    auto batches = Requests("SendMessSMS.asp");
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0]["verb"].get<std::string>(), "POST");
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
    for (const Json& u : acc["users"]) {
        if (u["name"].get<std::string>() == "admin") serviceBalance = u["balance"].get<long long>();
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
    const std::string phsJob = Field(approvals[0]["reply"].get<std::string>(), "JobID");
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
    EXPECT_EQ(serials[0]["verb"].get<std::string>(), "POST");
    auto timing = Requests("TimingSMS.asp");
    ASSERT_EQ(timing.size(), 1u);
    EXPECT_EQ(ParamNames(timing[0]), (std::vector<std::string>{"ActiveID", "SMSs", "SendTime", "SendDate", "Content",
                                                                "SerialNumberBegin", "SerialNumberEnd"}));
    EXPECT_EQ(Param(timing[0], "SMSs"), "6");
    EXPECT_EQ(Param(timing[0], "SendTime"), date);  // this page takes the date as SendTime
    EXPECT_EQ(Param(timing[0], "SendDate"), time);
    EXPECT_EQ(Param(timing[0], "Content"), content);  // without the signature
    EXPECT_EQ(Param(timing[0], "SerialNumberBegin"), Field(serials[0]["reply"].get<std::string>(), "SerialNumber"));
    EXPECT_EQ(Param(timing[0], "SerialNumberEnd"), Field(serials[1]["reply"].get<std::string>(), "SerialNumber"));
    const std::string task = Field(timing[0]["reply"].get<std::string>(), "SerialNumber");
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
    EXPECT_EQ(Field(batches[0]["reply"].get<std::string>(), "ErrorNum"), "2003");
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
    // The PHS approval is refused once the mobile batch is on its way.
    sim.Control("POST", "/control/faults", Json{{"page", "SendMessSMS.asp"}, {"delayMs", 200}});
    bool armed = false;
    client->SetWhileWaiting([&] {
        if (armed) return;
        armed = true;
        sim.Control("POST", "/control/faults", Json{{"page", "MessSMSQuery.asp"}, {"kind", "noErrorNum"}, {"times", 1}});
    });
    SendJob job(*ctx, *client, ui, {"13800138000", "01012345678", "13900139000"}, "混合号码");
    EXPECT_FALSE(job.Run());
    client->SetWhileWaiting(nullptr);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.rfind("短信提交审核失败，原因", 0), 0u);
    auto approvals = Requests("MessSMSQuery.asp");
    ASSERT_EQ(approvals.size(), 2u);
    const std::string mobileJob = Field(approvals[0]["reply"].get<std::string>(), "JobID");
    std::vector<Detail> rows = Details(job.GroupId());
    ASSERT_EQ(rows.size(), 2u);  // the submitted mobile numbers, no PHS row
    EXPECT_EQ(rows[0].number, "13800138000");
    EXPECT_EQ(rows[1].number, "13900139000");
    // The group row records what was submitted, so the records and the balance agree.
    Group g = GroupRow(job.GroupId());
    EXPECT_EQ(g.total, 2);
    EXPECT_EQ(g.smid, mobileJob + ";;");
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
        EXPECT_EQ(b["verb"].get<std::string>(), "GET");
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

TEST_F(SendTest, ABatchWhoseRowsCannotBeWrittenIsNotSubmitted) {
    // Another connection takes the write lock once the group row exists (during the approval).
    sim.Control("POST", "/control/faults", Json{{"page", "MessSMSQuery.asp"}, {"delayMs", 150}});
    sqlite3_busy_timeout(ctx->db.GetActiveConnection(), 100);
    const std::string path = ctx->db.FilePath();
    CADODatabase other;
    ASSERT_TRUE(other.Open(ctx->ConnectionString(path.substr(path.find_last_of('/') + 1))));
    bool locked = false;
    client->SetWhileWaiting([&] {
        if (!locked) locked = other.BeginTrans() && other.Execute("DELETE FROM 回复记录表");
    });
    ctx->ini.NumbersPerSubmit = 2;
    long long before = ctx->session.SMSStock;
    SendJob job(*ctx, *client, ui, Spread(3), "锁定测试");
    EXPECT_TRUE(job.Run());
    client->SetWhileWaiting(nullptr);
    ASSERT_TRUE(locked);
    other.RollbackTrans();
    EXPECT_TRUE(Requests("SendMessSMS.asp").empty());  // no number went out without its row
    EXPECT_TRUE(Details(job.GroupId()).empty());
    EXPECT_EQ(job.FailedNumbers(), 3);
    EXPECT_EQ(ctx->session.SMSStock, before + 3);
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
