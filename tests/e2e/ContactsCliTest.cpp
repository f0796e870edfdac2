// dovl-cli contacts on the database a real login made: folders, adding with the dialog's
// refusals, listing, and deleting with its confirmation and hand-over.
#include <gtest/gtest.h>

#include "ClientFixture.h"
#include "CliRun.h"
#include "support/DbQuery.h"

namespace dovl::test {
namespace {

// Each test first logs in so the account's database exists; later CLI runs open that same database
// through --account, and the test is skipped when the CLI binary is absent.
class ContactsCliTest : public ClientTest {
protected:
    void SetUp() override {
        if (!CliBuilt()) GTEST_SKIP() << "dovl-cli is not built";
        ClientTest::SetUp();
        ASSERT_EQ(LoginAdmin(), LoginResult::Online);  // creates demo001.mdb
    }

    // Runs the CLI on the fixture's temporary data folder, so its writes show up in ctx->db and
    // can be checked with SQL.
    CliRun Run(const std::string& args) { return RunCli(tmp.Dir(), args); }
    CliRun Contacts(const std::string& args) { return Run("contacts --account demo001 " + args); }
};

TEST_F(ContactsCliTest, FoldersAddListAndDeleteWithTheDialogsChecks) {
    ASSERT_EQ(Contacts("folders --new 客户").code, 0);
    // After a change the folders command prints the tree: a top folder on its own line, a child
    // indented by a tab and two spaces.
    CliRun tree = Contacts("folders --new 北京 --parent 客户");
    ASSERT_EQ(tree.code, 0) << tree.output;
    EXPECT_TRUE(tree.Has("客户\n")) << tree.output;
    EXPECT_TRUE(tree.Has("\t  北京\n")) << tree.output;
    // A second folder with the same name under the same parent is refused with exit code 1.
    EXPECT_EQ(Contacts("folders --new 北京 --parent 客户").code, 1);

    CliRun add = Contacts("add --folder 客户/北京 --name 张三 --number 13800138000 --status 退订 --birthday 1990-1-2");
    ASSERT_EQ(add.code, 0) << add.output;
    struct Case {
        std::string args, message;
    } refusals[] = {
        {"add --folder 北京 --name 李四 --number 13800138000", "手机号码已存在，请重新输入!"},
        {"add --folder 北京 --name \"O'Brien\" --number 13800138001", "录入内容不能包含[']符号!"},
        {"add --folder 北京 --name 李四 --number 1380013800", "手机号码格式不正确(手机为11位1开头)，请重新输入!"},
        {"add --folder 北京 --name 李四 --number 13800138001 --status 已授权", "状态只能为订阅、退订或无效!"},
        {"add --name 李四 --number 13800138001", "请选择需要添加的目录!"},
    };
    // Every refusal exits with 1 and prints the dialog's message; the first case hits the number
    // added just above, and the last leaves out --folder.
    for (const Case& c : refusals) {
        CliRun r = Contacts(c.args);
        EXPECT_EQ(r.code, 1) << c.args;
        EXPECT_TRUE(r.Has(c.message)) << r.output;
    }

    // A second folder lists the contact too, so deleting it from 北京 hands it over.
    ASSERT_EQ(Contacts("folders --new 同事").code, 0);
    // The copy table gives the contact a second folder, 同事, which the delete below must hand it
    // over to.
    const std::string colleagues = QueryText(ctx->db, "SELECT 目录编号 FROM 目录表 WHERE 目录名称 = '同事'");
    ExecOrFail(ctx->db, "INSERT INTO 用户复制表 (组别, 手机号码) VALUES (?, '13800138000')", {std::stoi(colleagues)});

    CliRun list = Contacts("list --folder 北京");
    ASSERT_EQ(list.code, 0) << list.output;
    // A listed row shows the birthday padded from 1990-1-2 to 1990-01-02 and the status as it was
    // given.
    EXPECT_TRUE(list.Has("1\t13800138000\t张三\t\t未知\t1990-01-02\t退订\t\n")) << list.output;
    EXPECT_TRUE(list.Has("名片数：1")) << list.output;

    // Without --yes the delete confirmation is declined: exit 1, and the contact stays in 北京.
    CliRun cancelled = Contacts("delete 13800138000");
    EXPECT_EQ(cancelled.code, 1);
    EXPECT_EQ(QueryText(ctx->db, "SELECT 组别 FROM 用户表 WHERE 手机号码 = '13800138000'"),
              QueryText(ctx->db, "SELECT 目录编号 FROM 目录表 WHERE 目录名称 = '北京'"));
    // --yes comes before the subcommand; once confirmed, the contact moves to the folder of its
    // copy row and that row is removed.
    CliRun del = Run("--yes contacts --account demo001 delete 13800138000");
    ASSERT_EQ(del.code, 0) << del.output;
    EXPECT_EQ(QueryText(ctx->db, "SELECT 组别 FROM 用户表 WHERE 手机号码 = '13800138000'"), colleagues);
    EXPECT_EQ(QueryText(ctx->db, "SELECT COUNT(*) FROM 用户复制表"), "0");
    CliRun search = Contacts("list --search 13800138000 --column 手机号码");
    EXPECT_TRUE(search.Has("所在目录：同事\n")) << search.output;

    // Exit codes: 1 for a folder that does not exist, 2 for an unknown subcommand or a missing
    // --account.
    EXPECT_EQ(Contacts("list --folder 无此目录").code, 1);
    EXPECT_EQ(Contacts("bogus").code, 2);
    EXPECT_EQ(Run("contacts list").code, 2);  // no account
}

}  // namespace
}  // namespace dovl::test
