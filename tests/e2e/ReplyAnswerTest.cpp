// Answering the senders of stored replies at dovl-sim: one "SendSMS.asp" per sender, with the
// signature, whatever the number of replies each sent.
#include <gtest/gtest.h>

#include "ClientFixture.h"
#include "records/ReplyRecords.h"
#include "send/MessageRules.h"
#include "support/DbQuery.h"

namespace dovl::test {
namespace {

TEST_F(OnlineClientTest, AnsweringRepliesSendsOneMessagePerSender) {
    for (const char* n : {"13800138001", "13900139001", "13800138001"})
        ExecOrFail(ctx->db, "INSERT INTO 回复记录表 (回复号码, 回复内容, 回复时间) VALUES (?, '收到', Now())", {n});
    ReplyRecords replies(*ctx, *client, ui);
    ASSERT_TRUE(replies.Refresh());
    std::vector<int> ids;
    for (const ReplyRow& r : replies.Rows()) ids.push_back(r.id);
    EXPECT_EQ(replies.Answer(ids, "  谢谢您的回复 "), 2);
    auto calls = Requests("SendSMS.asp");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(Param(calls[0], "Phone"), "13800138001");
    EXPECT_EQ(Param(calls[1], "Phone"), "13900139001");
    EXPECT_EQ(Param(calls[0], "Content"), ComposeWithSignature("谢谢您的回复", ctx->RuleValues()));
    EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
}  // namespace dovl::test
