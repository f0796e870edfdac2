// Personalised sending against dovl-sim: the messages the service builds from the template and
// the submitted values (its journal notes them), the local records, the balance on both sides,
// "连发两次" and a scheduled run.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <utility>

#include "ClientFixture.h"
#include "send/CustomSend.h"
#include "support/DbQuery.h"

namespace dovl::test {
namespace {

using sim::Json;
using sim::test::Field;

class CustomSendE2e : public OnlineClientTest {
protected:
    void SetUp() override {
        OnlineClientTest::SetUp();
        input.tpl = "{姓名}您好，本月奖金{奖金}元";
        input.table.columns = {"手机号码", "姓名", "奖金"};
        input.table.AddRow({"13800138000", "张三", "2500.5"});
        // A long name: 70 + 11 + 4 (signature) characters make 2 parts.
        input.table.AddRow({"13900139000", std::string(70, 'L'), ""});
        input.table.AddRow({"13800138000", "张三丰", "3000"});  // the same number: this row wins
        input.confirm = [this](const CustomStats& s) {
            stats = s;
            return true;
        };
    }

    long long ServiceBalance() {
        Json acc = sim.Control("GET", "/control/account/demo001");
        for (const Json& u : sim::Items(acc["users"]))
            if (sim::AsString(u["name"]) == "admin") return sim::AsInt(u["balance"]);
        return -1;
    }
    CustomSendOutcome Send() {
        SystemClock clock;
        return CustomSend(*ctx, *client, ui, input, clock);
    }
    std::string One(const std::string& sql, const std::vector<SqlParam>& params = {}) { return QueryText(ctx->db, sql, params); }
    std::string Boxes() const {
        std::string all;
        for (const auto& b : ui.boxes) all += b.text + " | ";
        return all;
    }
    // The [phone, text] pairs the service built, over every personalised batch.
    std::vector<std::pair<std::string, std::string>> Expanded() {
        std::vector<std::pair<std::string, std::string>> out;
        for (const Json& e : Requests("SendCustomSMS.asp"))
            for (const Json& p : sim::Items(e["notes"])) out.emplace_back(sim::AsString(p[0]), sim::AsString(p[1]));
        return out;
    }

    CustomSendInput input;
    CustomStats stats;
};

TEST_F(CustomSendE2e, ServiceBuildsEachMessageOnceAndRecordsAgree) {
    const long long before = ctx->session.SMSStock;
    const long long serviceBefore = ServiceBalance();
    const CustomSendOutcome out = Send();
    ASSERT_EQ(out.result, CustomSendResult::Sent) << Boxes();
    EXPECT_EQ(stats.recipients, 2);
    EXPECT_EQ(stats.totalParts, 3);

    auto approvals = Requests("CustomSMSQuery.asp");
    ASSERT_EQ(approvals.size(), 1u);
    EXPECT_EQ(Param(approvals[0], "Content"), "【演示】{姓名}您好，本月奖金{奖金}元");
    EXPECT_EQ(Param(approvals[0], "SMSType"), "1");
    auto batches = Requests("SendCustomSMS.asp");
    ASSERT_EQ(batches.size(), 1u);
    // Walked from the last row; the repeated number goes once, with its later row's values.
    EXPECT_EQ(Param(batches[0], "Phones"), "13800138000;13900139000");
    EXPECT_EQ(Param(batches[0], "Custom"), "{张三丰}{3000}{" + std::string(70, 'L') + "}{}");
    const auto expanded = Expanded();
    ASSERT_EQ(expanded.size(), 2u);
    EXPECT_EQ(expanded[0], std::make_pair(std::string("13800138000"), std::string("【演示】张三丰您好，本月奖金3000元")));
    EXPECT_EQ(expanded[1].second, "【演示】" + std::string(70, 'L') + "您好，本月奖金元");

    // The local rows say what the service built; the batch's mode on every row.
    const int g = out.groupIds.at(0);
    EXPECT_EQ(One("SELECT 发送模式 || '|' || 发送状态 || '|' || 发送成功统计 || '|' || 发送失败统计 FROM 发送记录表 WHERE ID = ?", {g}),
              "1|自定义发送|3|0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM 发送记录明细表 WHERE 发送组ID = ?", {g}), "2");
    for (const auto& [phone, text] : expanded) {
        EXPECT_EQ(One("SELECT 发送内容 FROM 发送记录明细表 WHERE 发送组ID = ? AND 接收号码 = ?", {g, phone}), text);
        EXPECT_EQ(One("SELECT 发送模式 || '|' || 发送状态 FROM 发送记录明细表 WHERE 发送组ID = ? AND 接收号码 = ?", {g, phone}), "1|已发送");
    }
    EXPECT_EQ(One("SELECT 拆分条数 FROM 发送记录明细表 WHERE 发送组ID = ? AND 接收号码 = '13900139000'", {g}), "2");
    // Each recipient's own job identifier, in its row and in the group's SMID text.
    const std::string smid = One("SELECT SMID FROM 发送记录明细表 WHERE 发送组ID = ? AND 接收号码 = '13800138000'", {g});
    EXPECT_FALSE(smid.empty());
    EXPECT_NE(One("SELECT SMID FROM 发送记录表 WHERE ID = ?", {g}).find(smid + ";"), std::string::npos);

    EXPECT_EQ(ctx->session.SMSStock, before - 3);
    EXPECT_EQ(ServiceBalance(), serviceBefore - 3);
    EXPECT_EQ(out.sentRows, (std::vector<int>{0, 1, 2}));
}

TEST_F(CustomSendE2e, RefusedRecipientGetsItsPartsBack) {
    // The service refuses the second number of a segment; the client lets it through.
    sim.Control("POST", "/control/account", Json{{"id", "demo001"}, {"segmentUpperLimit", 2}});
    ctx->session.SegmentUpperLimit = 50;
    input.table.rows[0][0] = "13900139001";  // same segment as 13900139000 (2 parts)
    input.table.rows[2][0] = "13900139002";
    const long long before = ctx->session.SMSStock;
    const long long serviceBefore = ServiceBalance();
    const CustomSendOutcome out = Send();
    ASSERT_EQ(out.result, CustomSendResult::Sent) << Boxes();
    const int g = out.groupIds.at(0);
    // Submitted 13900139002, 13900139000, 13900139001: the last two share the segment with the first.
    EXPECT_EQ(out.refusedNumbers, 2);
    EXPECT_EQ(One("SELECT COUNT(*) FROM 发送记录明细表 WHERE 发送组ID = ? AND 发送状态 = '发送失败' AND 发送模式 = 1", {g}), "2");
    EXPECT_EQ(out.refundedParts, 2 + 1);
    EXPECT_EQ(ctx->session.SMSStock, before - 1);
    EXPECT_EQ(ServiceBalance(), serviceBefore - 1);
    EXPECT_EQ(One("SELECT 发送成功统计 || '|' || 发送失败统计 FROM 发送记录表 WHERE ID = ?", {g}), "1|3");
}

TEST_F(CustomSendE2e, SendingTwiceWritesTwoGroups) {
    input.twice = true;
    const long long before = ctx->session.SMSStock;
    const CustomSendOutcome out = Send();
    ASSERT_EQ(out.result, CustomSendResult::Sent) << Boxes();
    EXPECT_EQ(out.totalParts, 6);
    ASSERT_EQ(out.groupIds.size(), 2u);
    EXPECT_NE(out.groupIds[0], out.groupIds[1]);
    EXPECT_EQ(Requests("CustomSMSQuery.asp").size(), 2u);
    EXPECT_EQ(Expanded().size(), 4u);
    for (int g : out.groupIds) EXPECT_EQ(One("SELECT COUNT(*) FROM 发送记录明细表 WHERE 发送组ID = ?", {g}), "2");
    EXPECT_EQ(ctx->session.SMSStock, before - 6);
}

TEST_F(CustomSendE2e, ScheduledRunHandsItsRangeToTheTimingPage) {
    input.scheduled = true;
    input.at = SystemClock().Now().AddSeconds(86400);
    input.at.second = 0;
    char date[32], time[32];
    std::snprintf(date, sizeof date, "%d-%d-%d", input.at.year, input.at.month, input.at.day);
    std::snprintf(time, sizeof time, "%d:%d:%d", input.at.hour, input.at.minute, input.at.second);
    const CustomSendOutcome out = Send();
    ASSERT_EQ(out.result, CustomSendResult::Sent) << Boxes();
    auto approvals = Requests("CustomSMSQuery.asp");
    ASSERT_EQ(approvals.size(), 1u);
    EXPECT_EQ(Param(approvals[0], "SendDate"), date);
    EXPECT_EQ(Param(approvals[0], "SendTime"), time);
    EXPECT_EQ(Requests("GetSMSWaitID.asp").size(), 2u);
    auto timing = Requests("TimingSMS.asp");
    ASSERT_EQ(timing.size(), 1u);
    EXPECT_EQ(Param(timing[0], "SMSs"), "3");
    EXPECT_EQ(Param(timing[0], "SendTime"), date);
    EXPECT_EQ(Param(timing[0], "SendDate"), time);
    const std::string task = Field(sim::AsString(timing[0]["reply"]), "SerialNumber");
    ASSERT_NE(task, "-1001");
    const int g = out.groupIds.at(0);
    EXPECT_EQ(One("SELECT 发送模式 || '|' || 发送状态 || '|' || SMID FROM 发送记录表 WHERE ID = ?", {g}), "2|已提交|" + task);
    EXPECT_EQ(One("SELECT COUNT(*) FROM 发送记录明细表 WHERE 发送组ID = ? AND 发送模式 = 2 AND 发送时间 = ?", {g, input.at.ToString()}), "2");
}

// Refuses the PHS approval once the mobile numbers are going out: a run that fails part-way.
struct FaultAfterFirstStep : RecordingUi {
    std::function<void()> onFirstStep;
    void ProgressSet(int position) override {
        RecordingUi::ProgressSet(position);
        if (onFirstStep) std::exchange(onFirstStep, nullptr)();
    }
};

TEST_F(CustomSendE2e, RowsSentBeforeAFailureLeaveTheList) {
    input.table.AddRow({"01012345678", "王五", "100"});
    FaultAfterFirstStep faulting;
    faulting.onFirstStep = [this] {
        sim.Control("POST", "/control/faults", Json{{"page", "CustomSMSQuery.asp"}, {"status", 500}, {"times", 1}});
    };
    const long long before = ctx->session.SMSStock;
    SystemClock clock;
    const CustomSendOutcome out = CustomSend(*ctx, *client, faulting, input, clock);
    EXPECT_EQ(out.result, CustomSendResult::Failed);
    EXPECT_EQ(faulting.statusTexts.back(), "自定义短信发送失败");
    // The mobile rows went out (the repeated number's two rows with it); the PHS row stays.
    EXPECT_EQ(out.sentRows, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Expanded().size(), 2u);
    EXPECT_EQ(ctx->session.SMSStock, before - 3);
    EXPECT_EQ(One("SELECT 发送成功统计 FROM 发送记录表 WHERE ID = ?", {out.groupIds.at(0)}), "3");
}

}  // namespace
}  // namespace dovl::test
