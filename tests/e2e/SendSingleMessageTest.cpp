// The single-message request "SendSMS.asp" against dovl-sim.
#include <gtest/gtest.h>

#include "ClientFixture.h"
#include "productivity/SendSingleMessage.h"

namespace dovl::test {
namespace {

using sim::Json;

class SendSingleTest : public OnlineClientTest {
protected:
    // Restricts the journal to SendSMS.asp entries.
    std::vector<Json> Requests() { return OnlineClientTest::Requests("SendSMS.asp"); }
    // Keeps the entry's [name, value] pairs in order, so the comparisons check both the parameter
    // order and the exact values submitted.
    static std::vector<std::pair<std::string, std::string>> Params(const Json& e) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const Json& p : e["params"]) out.emplace_back(p[0].get<std::string>(), p[1].get<std::string>());
        return out;
    }
};

TEST_F(SendSingleTest, SendsOneTextByGetWithTheNumbersType) {
    // '&', '%' and a full-width colon check that Content arrives exactly as given.
    const std::string text = "预览：A&B 100% 好";
    std::string job = SendSingleMessage(*ctx, *client, ui, "13800138000", text);
    EXPECT_FALSE(job.empty());
    // A fixed-line number with a date and a time: the request carries SMSType 2 instead of 1, with
    // SendDate and SendTime after it.
    job = SendSingleMessage(*ctx, *client, ui, "01012345678", "小灵通", std::string("2030-1-2"), std::string("9:5:0"));
    EXPECT_FALSE(job.empty());
    EXPECT_TRUE(ui.boxes.empty());
    auto r = Requests();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["verb"].get<std::string>(), "GET");
    const std::string id = ctx->session.ActiveID;
    using P = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(Params(r[0]), (P{{"ActiveID", id}, {"Phone", "13800138000"}, {"Content", text}, {"SMSType", "1"}}));
    EXPECT_EQ(Params(r[1]), (P{{"ActiveID", id}, {"Phone", "01012345678"}, {"Content", "小灵通"}, {"SMSType", "2"},
                               {"SendDate", "2030-1-2"}, {"SendTime", "9:5:0"}}));
}

TEST_F(SendSingleTest, RefusalShowsTheReasonAndServerTime) {
    std::string job = SendSingleMessage(*ctx, *client, ui, "13800138000", "过去的时间", std::string("2020-1-1"), std::string("8:0:0"));
    EXPECT_TRUE(job.empty());
    ASSERT_EQ(ui.boxes.size(), 1u);
    // rfind(…, 0) == 0 checks that the box starts with the refusal text; the server's time follows
    // it.
    EXPECT_EQ(ui.boxes[0].text.rfind("任务提醒提交审核失败，原因SendDate或SendTime参数不是有效日期,服务器时间为：", 0), 0u) << ui.boxes[0].text;

    // A character GBK cannot carry is refused before anything is sent.
    ui.boxes.clear();
    EXPECT_TRUE(SendSingleMessage(*ctx, *client, ui, "13800138000", "蛋糕🎂").empty());
    EXPECT_EQ(ui.boxes.size(), 1u);
    // Still one request, the refused dated one above, so the emoji text called no page.
    EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(SendSingleTest, OfflineSendsNothing) {
    // With the session marked offline, no request is made and no box is shown.
    ctx->session.Online = false;
    EXPECT_TRUE(SendSingleMessage(*ctx, *client, ui, "13800138000", "离线").empty());
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
}  // namespace dovl::test
