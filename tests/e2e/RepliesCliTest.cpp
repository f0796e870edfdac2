// dovl-cli replies on the database a real login made: whole days, part of a number, the
// contact's name, and the refusals.
#include <gtest/gtest.h>

#include "ClientFixture.h"
#include "CliRun.h"
#include "support/DbQuery.h"

namespace dovl::test {
namespace {

// Each test runs the real dovl-cli binary, so the fixture needs a logged-in account database that
// the CLI can open.
class RepliesCliTest : public ClientTest {
protected:
    void SetUp() override {
        // Skipping here returns from SetUp before ClientTest::SetUp runs, so a test that cannot
        // run sets up nothing.
        if (!CliBuilt()) GTEST_SKIP() << "dovl-cli is not built";
        ClientTest::SetUp();
        ASSERT_EQ(LoginAdmin(), LoginResult::Online);  // creates demo001.mdb
    }
    // The reply time goes in as date text through SqlParam::DateText. A reply row is tied to a
    // contact only by its number matching a 用户表 手机号码, which is how 张三 appears in the listing.
    void Reply(const std::string& number, const std::string& text, const std::string& time) {
        ExecOrFail(ctx->db, "INSERT INTO 回复记录表 (回复号码, 回复内容, 回复时间) VALUES (?, ?, ?)",
                   {number, text, SqlParam::DateText(time)});
    }
    // Every run targets demo001. With empty args it lists all replies.
    CliRun Replies(const std::string& args) { return RunCli(tmp.Dir(), "replies --account demo001 " + args); }
};

TEST_F(RepliesCliTest, ListsWholeDaysAndPartOfTheNumber) {
    ExecOrFail(ctx->db, "INSERT INTO 用户表 (组别, 姓名, 手机号码) VALUES (1, '张三', '13800000001')");
    // The times sit on day edges: 03-01 00:00:00 and 03-02 23:59:59 fall inside --from 2026-03-01
    // --to 2026-03-02, and 03-03 00:00:00 falls outside. So --to takes its whole day.
    Reply("13800000001", "收到，谢谢", "2026-03-01 00:00:00");
    Reply("13900000002", "It's fine", "2026-03-02 23:59:59");
    Reply("13800000001", "明天见", "2026-03-03 00:00:00");

    CliRun all = Replies("");
    ASSERT_EQ(all.code, 0) << all.output;
    EXPECT_TRUE(all.Has("2026-03-01 00:00\t13800000001\t张三\t收到，谢谢\n")) << all.output;
    EXPECT_TRUE(all.Has("记录条数:3")) << all.output;

    CliRun days = Replies("--from 2026-03-01 --to 2026-03-02");
    ASSERT_EQ(days.code, 0) << days.output;
    // 13900000002 has no 用户表 row, so its name column is empty and two tabs appear in a row.
    EXPECT_TRUE(days.Has("13900000002\t\tIt's fine\n")) << days.output;
    EXPECT_FALSE(days.Has("明天见")) << days.output;
    EXPECT_TRUE(days.Has("记录条数:2")) << days.output;

    // "0001" occurs in 13800000001 (two replies) but not in 13900000002, which gives 2.
    CliRun number = Replies("--number 0001");
    EXPECT_TRUE(number.Has("记录条数:2")) << number.output;

    // A reversed range gets exit code 1 with the screen's message. An unparseable date, or a
    // missing --account, gets exit code 2.
    CliRun backwards = Replies("--from 2026-03-02 --to 2026-03-01");
    EXPECT_EQ(backwards.code, 1);
    EXPECT_TRUE(backwards.Has("结束时间不能早于开始时间!")) << backwards.output;
    EXPECT_EQ(Replies("--from yesterday").code, 2);
    EXPECT_EQ(RunCli(tmp.Dir(), "replies").code, 2);
}

}  // namespace
}  // namespace dovl::test
