// The send paths of the send screen against dovl-sim: which approval page a personalised send
// asks (the simulator's journal), and the session's balance after every path agreeing with
// what the service charged.
#include <gtest/gtest.h>

#include <functional>

#include "ClientFixture.h"
#include "send/NormalSend.h"
#include "send/SendScreen.h"
#include "store/CADORecordset.h"

namespace dovl::test {
namespace {

using sim::Json;
using sim::test::Field;

// Runs the send screen's paths against the simulator through the online client fixture, then reads
// back both the simulator's journal of called pages and the rows written to the local database.
class SendPathsTest : public OnlineClientTest {
protected:
    // Asks the simulator's control interface for account demo001 and returns the balance of its
    // user named "admin"; -1 when no such user is listed, which then fails every comparison with
    // the session's stock.
    long long ServiceBalance() {
        Json acc = sim.Control("GET", "/control/account/demo001");
        for (const Json& u : sim::Items(acc["users"]))
            if (sim::AsString(u["name"]) == "admin") return sim::AsInt(u["balance"]);
        return -1;
    }
    // Builds a fresh SystemClock for each call, so a scheduled send is judged against the real
    // current time.
    NormalSendOutcome Send(NormalSendInput in) {
        SystemClock clock;
        return NormalSend(*ctx, *client, ui, in, clock);
    }
    // Joins every recorded message-box text with " | "; used only to explain a failed assertion.
    std::string Boxes() const {
        std::string all;
        for (const auto& b : ui.boxes) all += b.text + " | ";
        return all;
    }
};

TEST_F(SendPathsTest, OnlyTheSalutationSendIsApprovedAsPersonalised) {
    // One contact for the second number sent below, so its name "张三" and salutation "张经理" can be
    // resolved; 13700137000 has no contact.
    ASSERT_TRUE(ctx->db.Execute("INSERT INTO 用户表 (组别, 姓名, 称呼, 手机号码) VALUES (1, ?, ?, ?)", {"张三", "张经理", "13800138000"}));
    struct Case {
        const char* name;
        bool bySalutation, byName;
        const char* approvalPage;
        const char* custom;
        int customMode;  // 发送记录表.自定义发送模式
    };
    // The custom field lists one value per number in submitted order: "{}{张三}" is empty braces for
    // 13700137000 (no contact) and then the name for 13800138000.
    const Case cases[] = {
        {"name only", false, true, "MessSMSQuery.asp", "{}{张三}", 0},
        {"salutation", true, false, "CustomSMSQuery.asp", "{}{张经理}", 1},
    };
    for (const Case& c : cases) {
        // Clearing the journal and the recorded boxes per case keeps Requests and Boxes to this
        // send alone.
        sim.Control("POST", "/control/journal/clear");
        ui.boxes.clear();
        NormalSendInput in;
        in.content = "周五例会取消";
        in.numbers = {"13800138000", "13700137000"};  // submitted sorted: 137… first
        in.bySalutation = c.bySalutation;
        in.byName = c.byName;
        NormalSendOutcome out = Send(in);
        ASSERT_EQ(out.result, NormalSendResult::Sent) << c.name << ": " << Boxes();

        // The approval page not chosen for this case must not appear in the journal at all.
        const char* other = c.bySalutation ? "MessSMSQuery.asp" : "CustomSMSQuery.asp";
        EXPECT_TRUE(Requests(other).empty()) << c.name;
        auto approvals = Requests(c.approvalPage);
        ASSERT_EQ(approvals.size(), 1u) << c.name;
        // Both cases approve the same content: the text with the signature and "{z}:" in front of
        // it.
        EXPECT_EQ(Param(approvals[0], "Content"), "【演示】{z}:周五例会取消") << c.name;
        // The JobID from the approval's reply is the one the batch request must quote.
        const std::string job = Field(sim::AsString(approvals[0]["reply"]), "JobID");
        // Both go to the personalised page, and the service takes the job either way.
        auto batches = Requests("SendCustomSMS.asp");
        ASSERT_EQ(batches.size(), 1u) << c.name;
        EXPECT_EQ(Param(batches[0], "JobID"), job) << c.name;
        EXPECT_EQ(Param(batches[0], "Custom"), c.custom) << c.name;
        EXPECT_EQ(Field(sim::AsString(batches[0]["reply"]), "ErrorNum"), "0") << c.name;
        EXPECT_EQ(out.failedNumbers, 0) << c.name;

        CADORecordset rs(ctx->db);
        // The group row found by the outcome's groupId records which personalised kind was sent: 0
        // for name only, 1 for salutation.
        ASSERT_TRUE(rs.Open("SELECT 自定义发送模式, SMID FROM 发送记录表 WHERE ID = ?", {out.groupId}) && !rs.IsEOF());
        int mode = -1;
        rs.GetFieldValue(0, mode);
        EXPECT_EQ(mode, c.customMode) << c.name;
        // SMID is checked only in the name-only case, where it is the job ID followed by ";;".
        if (!c.bySalutation) {
            EXPECT_EQ(rs.GetFieldText("SMID"), job + ";;") << c.name;
        }
        CADORecordset details(ctx->db);
        // Both numbers must have a detail row marked 已发送 with a non-empty SMID.
        ASSERT_TRUE(details.Open("SELECT COUNT(*) FROM 发送记录明细表 WHERE 发送组ID = ? AND 发送状态 = '已发送' AND SMID <> ''",
                                 {out.groupId}));
        int sent = -1;
        details.GetFieldValue(0, sent);
        EXPECT_EQ(sent, 2) << c.name;
    }
}

TEST_F(SendPathsTest, EverySendPathLeavesTheBalanceTheServiceHolds) {
    struct Path {
        const char* name;
        const char* page;  // the page that charged it, from the journal
        std::function<bool()> run;
    };
    // Now plus 86400 seconds; the scheduled path copies its fields with seconds set to 0, so the
    // time stays in the future.
    const DateTime tomorrow = SystemClock().Now().AddSeconds(86400);
    // Each path pairs a page that must appear in the journal after it ran with a closure that
    // reports whether the send succeeded.
    const Path paths[] = {
        {"immediate send", "SendMessSMS.asp",
         [&] {
             NormalSendInput in;
             in.content = std::string(70, 'a');  // 2 parts each with the signature
             in.numbers = {"13800000001", "13900000002"};
             return Send(in).result == NormalSendResult::Sent;
         }},
        {"scheduled send", "SendMessSMS.asp",
         [&] {
             NormalSendInput in;
             in.content = "明天上午九点开会";
             in.numbers = {"13800000003", "13900000004", "13700000005"};
             in.scheduled = true;
             in.at = DateTime{tomorrow.year, tomorrow.month, tomorrow.day, tomorrow.hour, tomorrow.minute, 0};
             return Send(in).result == NormalSendResult::Sent;
         }},
        {"preview", "SendSMS.asp",
         [&] {
             // One text to one number, with the name passed as the third field.
             PreviewSendInput in{std::string(80, 'b'), "13800000006", "李经理"};  // 2 parts
             return PreviewSend(*ctx, *client, ui, in).result == PreviewSendResult::Sent;
         }},
        {"name-only personalised send", "SendCustomSMS.asp",
         [&] {
             NormalSendInput in;
             in.content = "您好";
             in.numbers = {"13800000007"};
             in.byName = true;
             return Send(in).result == NormalSendResult::Sent;
         }},
    };
    for (const Path& p : paths) {
        sim.Control("POST", "/control/journal/clear");
        ui.boxes.clear();
        // The session's SMSStock must equal the service balance before the run; afterwards the
        // service balance must have dropped and the session must hold the new value.
        const long long before = ServiceBalance();
        ASSERT_EQ(ctx->session.SMSStock, before) << p.name;
        ASSERT_TRUE(p.run()) << p.name << ": " << Boxes();
        ASSERT_FALSE(Requests(p.page).empty()) << p.name;
        EXPECT_LT(ServiceBalance(), before) << p.name << ": the service charged it";
        EXPECT_EQ(ctx->session.SMSStock, ServiceBalance()) << p.name;
    }
}

}  // namespace
}  // namespace dovl::test
