// The send paths of the send screen against dovl-sim: which approval page a personalised send
// asks (the simulator's journal).
#include <gtest/gtest.h>

#include "ClientFixture.h"
#include "send/NormalSend.h"
#include "store/CADORecordset.h"

namespace dovl::test {
namespace {

using sim::Json;
using sim::test::Field;

class SendPathsTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        ASSERT_EQ(LoginAdmin(), LoginResult::Online);
        sim.Control("POST", "/control/journal/clear");
        ui.boxes.clear();
    }

    std::vector<Json> Requests(const std::string& page) {
        Json all = sim.Control("GET", "/control/journal?max=10000");
        std::vector<Json> out;
        for (const Json& e : all["entries"].Items())
            if (e["page"].AsString() == page) out.push_back(e);
        return out;
    }
    static std::string Param(const Json& entry, const std::string& name) {
        for (const Json& p : entry["params"].Items())
            if (p.Items().size() == 2 && p.Items()[0].AsString() == name) return p.Items()[1].AsString();
        return "<absent>";
    }
    NormalSendOutcome Send(NormalSendInput in) {
        SystemClock clock;
        return NormalSend(*ctx, *client, ui, in, clock);
    }
    std::string Boxes() const {
        std::string all;
        for (const auto& b : ui.boxes) all += b.text + " | ";
        return all;
    }
};

TEST_F(SendPathsTest, OnlyTheSalutationSendIsApprovedAsPersonalised) {
    ASSERT_TRUE(ctx->db.Execute("INSERT INTO 用户表 (组别, 姓名, 称呼, 手机号码) VALUES (1, ?, ?, ?)", {"张三", "张经理", "13800138000"}));
    struct Case {
        const char* name;
        bool bySalutation, byName;
        const char* approvalPage;
        const char* custom;
        int customMode;  // 发送记录表.自定义发送模式
    };
    const Case cases[] = {
        {"name only", false, true, "MessSMSQuery.asp", "{张三}{}", 0},
        {"salutation", true, false, "CustomSMSQuery.asp", "{张经理}{}", 1},
    };
    for (const Case& c : cases) {
        sim.Control("POST", "/control/journal/clear");
        ui.boxes.clear();
        NormalSendInput in;
        in.content = "周五例会取消";
        in.numbers = {"13800138000", "13700137000"};
        in.bySalutation = c.bySalutation;
        in.byName = c.byName;
        NormalSendOutcome out = Send(in);
        ASSERT_EQ(out.result, NormalSendResult::Sent) << c.name << ": " << Boxes();

        const char* other = c.bySalutation ? "MessSMSQuery.asp" : "CustomSMSQuery.asp";
        EXPECT_TRUE(Requests(other).empty()) << c.name;
        auto approvals = Requests(c.approvalPage);
        ASSERT_EQ(approvals.size(), 1u) << c.name;
        EXPECT_EQ(Param(approvals[0], "Content"), "【演示】{z}:周五例会取消") << c.name;
        const std::string job = Field(approvals[0]["reply"].AsString(), "JobID");
        // Both go to the personalised page, and the service takes the job either way.
        auto batches = Requests("SendCustomSMS.asp");
        ASSERT_EQ(batches.size(), 1u) << c.name;
        EXPECT_EQ(Param(batches[0], "JobID"), job) << c.name;
        EXPECT_EQ(Param(batches[0], "Custom"), c.custom) << c.name;
        EXPECT_EQ(Field(batches[0]["reply"].AsString(), "ErrorNum"), "0") << c.name;
        EXPECT_EQ(out.failedNumbers, 0) << c.name;

        CADORecordset rs(ctx->db);
        ASSERT_TRUE(rs.Open("SELECT 自定义发送模式, SMID FROM 发送记录表 WHERE ID = ?", {out.groupId}) && !rs.IsEOF());
        int mode = -1;
        rs.GetFieldValue(0, mode);
        EXPECT_EQ(mode, c.customMode) << c.name;
        if (!c.bySalutation) {
            EXPECT_EQ(rs.GetFieldText("SMID"), job + ";;") << c.name;
        }
        CADORecordset details(ctx->db);
        ASSERT_TRUE(details.Open("SELECT COUNT(*) FROM 发送记录明细表 WHERE 发送组ID = ? AND 发送状态 = '已发送' AND SMID <> ''",
                                 {out.groupId}));
        int sent = -1;
        details.GetFieldValue(0, sent);
        EXPECT_EQ(sent, 2) << c.name;
    }
}

}  // namespace
}  // namespace dovl::test
