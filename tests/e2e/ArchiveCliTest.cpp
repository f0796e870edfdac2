// dovl-cli archive on the database a real login made: old rows go to the history workbook and
// leave the database, a second run the same day changes nothing, and the refusals.
#include <gtest/gtest.h>

#include <filesystem>

#include "ClientFixture.h"
#include "CliRun.h"
#include "support/DbQuery.h"

namespace dovl::test {
namespace {

// Runs the real dovl-cli archive against the demo001 database the fixture's login created,
// skipping when no CLI is built.
class ArchiveCliTest : public ClientTest {
protected:
    void SetUp() override {
        if (!CliBuilt()) GTEST_SKIP() << "dovl-cli is not built";
        ClientTest::SetUp();
        ASSERT_EQ(LoginAdmin(), LoginResult::Online);  // creates demo001.mdb
    }
    // Every run names account demo001 and user admin; extra options are appended as shell text.
    CliRun Archive(const std::string& args = "") { return RunCli(tmp.Dir(), "archive --account demo001 --user admin " + args); }
    // The table name is pasted into the SQL as is, so callers pass only fixed table names.
    int Rows(const std::string& table) { return std::stoi(QueryText(ctx->db, "SELECT COUNT(*) FROM " + table)); }
    std::size_t Workbooks() {
        std::size_t n = 0;
        std::error_code ec;
        // The error_code overload yields zero workbooks instead of throwing while HisSaveFolder
        // does not exist yet.
        for (const auto& e : std::filesystem::directory_iterator(tmp.Dir() + "HisSaveFolder", ec))
            if (e.path().extension() == ".xlsx") ++n;
        return n;
    }
};

TEST_F(ArchiveCliTest, MovesOldRowsOnlyWhenTheSwitchIsOn) {
    ExecOrFail(ctx->db, "INSERT INTO 发送记录表 (发送内容, 发送时间, 发送模式, 发送状态, 发送成功统计, 发送失败统计) "
                        "VALUES ('旧', '2001-05-06 07:08:09', 0, '普通发送', 1, 0)");
    ExecOrFail(ctx->db, "INSERT INTO 回复记录表 (回复号码, 回复内容, 回复时间) VALUES ('13800000001', '好', '2001-05-06 07:08:09')");

    // Both rows are dated 2001, far older than the seven-day keep period, so only the backup
    // switch decides whether they move.
    ExecOrFail(ctx->db, "UPDATE 系统选项表 SET 清除前备份 = 0, 记录保存期限 = 7");
    CliRun off = Archive();
    EXPECT_EQ(off.code, 0) << off.output;
    EXPECT_TRUE(off.Has("清除前备份未开启")) << off.output;
    EXPECT_EQ(Rows("发送记录表"), 1);

    ExecOrFail(ctx->db, "UPDATE 系统选项表 SET 清除前备份 = 1");
    CliRun on = Archive();
    ASSERT_EQ(on.code, 0) << on.output;
    EXPECT_TRUE(on.Has("发送记录: 1 条")) << on.output;
    EXPECT_TRUE(on.Has("回复记录: 1 条")) << on.output;
    EXPECT_TRUE(on.Has("HisSaveFolder/admin")) << on.output;
    EXPECT_EQ(Rows("发送记录表"), 0);
    EXPECT_EQ(Rows("回复记录表"), 0);
    EXPECT_EQ(Workbooks(), 1u);

    // A second run on the same day must not add another workbook.
    CliRun again = Archive();
    EXPECT_EQ(again.code, 0) << again.output;
    EXPECT_EQ(Workbooks(), 1u);

    // Exit code 2 marks refused usage: an unsupported format, or no account and user at all.
    EXPECT_EQ(Archive("--format csv").code, 2);
    EXPECT_EQ(RunCli(tmp.Dir(), "archive").code, 2);
}

}  // namespace
}  // namespace dovl::test
