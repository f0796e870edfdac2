// dovl-cli send against dovl-sim: a send that goes through, and its refusals with their exit
// codes.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "ClientFixture.h"
#include "CliRun.h"
#include "send/SendJob.h"
#include "store/CADORecordset.h"

namespace dovl::test {
namespace {

using sim::Json;

class SendCliTest : public ClientTest {
protected:
    void SetUp() override {
        if (!CliBuilt()) GTEST_SKIP() << "dovl-cli is not built";
        ClientTest::SetUp();
        // Every run logs in anew without logging off.
        sim.Control("POST", "/control/config", Json{{"rejectConcurrentLogin", false}});
        std::ofstream(tmp.File("pw.txt")) << "admin123\n";
    }

    CliRun Run(const std::string& args, const std::string& env = "") {
        return RunCli(tmp.Dir(), "send --account demo001 --user admin --password-file '" + tmp.File("pw.txt") + "' " + args, env);
    }

    std::vector<Json> Batches() {
        std::vector<Json> out;
        for (const Json& e : Journal())
            if (sim::AsString(e["page"]) == "SendMessSMS.asp" || sim::AsString(e["page"]) == "SendCustomSMS.asp") out.push_back(e);
        return out;
    }
};

TEST_F(SendCliTest, SendsToTypedAndLoadedNumbers) {
    std::ofstream(tmp.File("numbers.txt")) << "13700137000\n13800138000\nnot a number\n";
    CliRun r = Run("--to 13800138000 13900139000 --file '" + tmp.File("numbers.txt") + "' --text '周五例会改到三点'");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("发送批次 "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("号码 3 个"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("短信已发送，请查阅短信记录!"), std::string::npos) << r.output;
    auto batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(Param(batches[0], "Phones"), "13700137000;13800138000;13900139000");  // merged, sorted, once each
}

TEST_F(SendCliTest, RefusalsExitNonZeroWithTheScreensMessage) {
    struct Case {
        const char* args;
        int code;
        const char* output;
    } cases[] = {
        {"--to 13800138000", 2, "give --text"},
        {"--to 1380013800 --text hi", 1, "手机号码格式不正确"},
        {"--text hi", 1, "请先选择短信接收者!"},
        {"--to 13800138000 --text ' '", 1, "短信内容不能为空!"},
        {"--to 13800138000 --text hi --at 2020-01-01", 1, "定时发送的日期必须大于当前日期!"},
        {"--to 13800138000 --text hi --at tomorrow", 2, "--at takes"},
        // 2 parts and no --yes: the confirmation is answered with Cancel.
        {"--to 13800138000 --text 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'", 1, "发送已取消"},
    };
    for (const Case& c : cases) {
        CliRun r = Run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.output), std::string::npos) << c.args << "\n" << r.output;
    }
    EXPECT_TRUE(Batches().empty());
}

TEST_F(SendCliTest, ExitsZeroOnlyWhenEveryNumberWasTaken) {
    // The first of two batches (100 by GET, then 1) fails with HTTP 500; then every request
    // fails. The counts are printed either way and the exit code is 1.
    IniFile(tmp.File("setup.ini")).WriteString("section", "SubmitWay", "Get");
    {
        std::ofstream numbers(tmp.File("numbers.txt"));
        for (int i = 0; i < 101; ++i) numbers << 13000000000LL + i * 10000LL << "\n";
    }
    sim.Control("POST", "/control/faults", Json{{"page", "SendMessSMS.asp"}, {"status", 500}, {"times", 1}});
    CliRun r = Run("--file '" + tmp.File("numbers.txt") + "' --text '部分失败'");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("成功 1 个, 失败号码 100 个, 未提交 0 个"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("短信已发送：成功提交1个号码，失败100个号码，请查阅短信记录!"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("(已从服务器读取)"), std::string::npos) << r.output;

    sim.Control("POST", "/control/faults", Json{{"page", "SendMessSMS.asp"}, {"status", 500}});
    r = Run("--to 13700137000 13600136000 --text '全部失败'");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("成功 0 个, 失败号码 2 个, 未提交 0 个"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("短信发送失败：成功提交0个号码，失败2个号码"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("所选短信发送失败"), std::string::npos) << r.output;
}

TEST_F(SendCliTest, ACrashedSendIsRecordedUpToItsLastBatchAndShowsInterrupted) {
    // dovl-cli dies (SIGKILL) right after its second batch of 100 is recorded. Its records are
    // right up to that batch, and the next start marks the send interrupted; a salutation send's
    // SMID text (its recipients' own job identifiers) is rebuilt from the recorded rows.
    IniFile(tmp.File("setup.ini")).WriteString("section", "SubmitWay", "Get");
    {
        std::ofstream numbers(tmp.File("numbers.txt"));
        for (int i = 0; i < 250; ++i) numbers << 13000000000LL + i * 10000LL << "\n";
    }
    for (const char* flags : {"", "--salutation "}) {
        SCOPED_TRACE(flags);
        sim.Control("POST", "/control/journal/clear");
        CliRun r = Run(std::string(flags) + "--file '" + tmp.File("numbers.txt") + "' --text '中途崩溃'",
                       std::string(SendJob::kAbortAfterBatchVariable) + "=2 ");
        EXPECT_EQ(r.code, 128 + SIGKILL) << r.output;  // the shell's report of a killed command
        EXPECT_EQ(Batches().size(), 2u);

        struct Row {
            int id = 0, total = -1;
            std::string status, smid;
        };
        auto last = [](CADODatabase& db) {
            Row g;
            CADORecordset rs(db);
            EXPECT_TRUE(rs.Open("SELECT * FROM 发送记录表 ORDER BY ID DESC") && !rs.IsEOF());
            rs.GetFieldValue("ID", g.id);
            rs.GetFieldValue("发送成功统计", g.total);
            g.status = rs.GetFieldText("发送状态");
            g.smid = rs.GetFieldText("SMID");
            return g;
        };
        {
            CADODatabase db;
            ASSERT_TRUE(db.Open(ctx->ConnectionString("demo001.mdb")));
            EXPECT_EQ(last(db).status, SendJob::kStatusSending);
        }
        // The next start.
        ASSERT_TRUE(ctx->OpenAppDatabase("demo001.mdb", ui));
        Row g = last(ctx->db);
        EXPECT_EQ(g.status, SendJob::kStatusInterrupted);
        EXPECT_EQ(g.total, 200);
        std::string expected;
        for (const Json& e : Journal()) {
            const std::string reply = sim::AsString(e["reply"]);
            if (*flags == '\0' && sim::AsString(e["page"]) == "MessSMSQuery.asp") expected = sim::test::Field(reply, "JobID") + ";;";
            // The recipients' identifiers, in the order the replies gave them.
            for (size_t p = 0; *flags != '\0' && (p = reply.find(" JobID=\"", p)) != std::string::npos;) {
                p += 8;
                expected += reply.substr(p, reply.find('"', p) - p) + ";";
            }
        }
        EXPECT_EQ(g.smid, expected);
        int rows = -1;
        CADORecordset rs(ctx->db);
        ASSERT_TRUE(rs.Open("SELECT COUNT(*) FROM 发送记录明细表 WHERE 发送组ID = ? AND SMID <> ''", {g.id}) && !rs.IsEOF());
        rs.GetFieldValue(0, rows);
        EXPECT_EQ(rows, 200);
        // Once marked, a later start leaves it as it is.
        EXPECT_EQ(SendJob::MarkInterruptedSends(ctx->db), 0);
    }
}

}  // namespace
}  // namespace dovl::test
