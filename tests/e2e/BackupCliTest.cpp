// dovl-cli backup and restore on the database a real login made: a copy to a file and one
// group brought back from it, the service's copy, the exit rotation, and copies that are
// refused with the data left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ClientFixture.h"
#include "CliRun.h"
#include "support/DbQuery.h"

namespace dovl::test {
namespace {

namespace fs = std::filesystem;

// Runs dovl-cli backup and restore on demo001, with one known contact row to tell a restore from
// no restore.
class BackupCliTest : public ClientTest {
protected:
    void SetUp() override {
        if (!CliBuilt()) GTEST_SKIP() << "dovl-cli is not built";
        ClientTest::SetUp();
        ASSERT_EQ(LoginAdmin(), LoginResult::Online);  // creates demo001.mdb
        // Each run logs in anew beside the fixture's own session.
        sim.Control("POST", "/control/config", sim::Json{{"rejectConcurrentLogin", false}});
        std::ofstream(tmp.File("pw.txt")) << "admin123\n";
        // 张三 is the name a restore must bring back after the tests rename the contact to 李四.
        ExecOrFail(ctx->db, "INSERT INTO 用户表 (组别, 姓名, 手机号码) VALUES (1, '张三', '13800000001')");
    }
    CliRun Cli(const std::string& args) { return RunCli(tmp.Dir(), args); }
    // The password file path is single-quoted because the whole command line goes through the
    // shell.
    std::string Login() const { return " --user admin --password-file '" + tmp.File("pw.txt") + "'"; }
    std::string Name() { return QueryText(ctx->db, "SELECT 姓名 FROM 用户表 WHERE 手机号码='13800000001'"); }
    int Phrases() { return std::stoi(QueryText(ctx->db, "SELECT COUNT(*) FROM 日常用语表")); }
};

TEST_F(BackupCliTest, FileCopyBringsBackOnlyTheChosenGroup) {
    const std::string copy = tmp.File("copy.Bak");
    // An existing file at the target must be replaced, and the success line quotes the exact path.
    std::ofstream(copy) << "an older file of that name";  // replaced
    CliRun backup = Cli("backup --account demo001 --to '" + copy + "'");
    ASSERT_EQ(backup.code, 0) << backup.output;
    EXPECT_TRUE(backup.Has("数据备份到本地目录[" + copy + "]成功!")) << backup.output;

    ExecOrFail(ctx->db, "UPDATE 用户表 SET 姓名='李四' WHERE 手机号码='13800000001'");
    const int phrases = Phrases();
    ExecOrFail(ctx->db, "INSERT INTO 日常用语表 (目录编号, 内容) VALUES (1, '备份后的用语')");

    // Without --yes the restore exits 1 and the contact keeps its changed name.
    CliRun unconfirmed = Cli("restore --account demo001 --from '" + copy + "' --tables contacts");
    EXPECT_EQ(unconfirmed.code, 1) << unconfirmed.output;
    EXPECT_EQ(Name(), "李四");

    // The group is chosen here by its Chinese name; later calls choose it by its short name
    // contacts.
    CliRun restore = Cli("--yes restore --account demo001 --from '" + copy + "' --tables 名片资料");
    ASSERT_EQ(restore.code, 0) << restore.output;
    EXPECT_TRUE(restore.Has("数据恢复成功!")) << restore.output;
    EXPECT_EQ(Name(), "张三");
    // The phrase added after the backup is still there, because only the contacts group was
    // restored.
    EXPECT_EQ(Phrases(), phrases + 1);  // 日常用语 was not chosen

    // The phrases by their short name: the one added after the copy goes.
    CliRun phrasesBack = Cli("--yes restore --account demo001 --from '" + copy + "' --tables 'phrases, contacts'");
    ASSERT_EQ(phrasesBack.code, 0) << phrasesBack.output;
    EXPECT_EQ(Phrases(), phrases);
}

TEST_F(BackupCliTest, RefusedCopiesLeaveTheDataAsItWas) {
    const std::string copy = tmp.File("copy.Bak");
    ASSERT_EQ(Cli("backup --account demo001 --to '" + copy + "'").code, 0);
    const auto size = fs::file_size(copy);
    fs::copy_file(copy, tmp.File("truncated.Bak"));
    // A copy cut to half its size must fail to open, just like the plain text file.
    fs::resize_file(tmp.File("truncated.Bak"), size / 2);
    std::ofstream(tmp.File("text.Bak")) << "not a database\n";
    // A copy of demo001 is no copy of demo002, even with the same key.
    fs::copy_file(copy, tmp.File("demo002.mdb"));
    ExecOrFail(ctx->db, "UPDATE 用户表 SET 姓名='李四' WHERE 手机号码='13800000001'");

    struct Case {
        std::string account, file, output;
    } cases[] = {
        {"demo001", "truncated.Bak", "无法打开恢复的数据库!"},
        {"demo001", "text.Bak", "无法打开恢复的数据库!"},
        {"demo001", "missing.Bak", "不存在"},
        {"demo002", "copy.Bak", "该备份文件属于其他帐号[demo001]"},
    };
    // Each case must exit 1, print its reason and leave the contact as 李四.
    for (const Case& c : cases) {
        CliRun r = Cli("--yes restore --account " + c.account + " --from '" + tmp.File(c.file) + "' --tables contacts");
        EXPECT_EQ(r.code, 1) << c.file << "\n" << r.output;
        EXPECT_TRUE(r.Has(c.output)) << c.file << "\n" << r.output;
        EXPECT_EQ(Name(), "李四") << c.file;
    }
    // Exit 2 for an unknown group name, for no --tables, and for --from together with
    // --from-service.
    EXPECT_EQ(Cli("--yes restore --account demo001 --from '" + copy + "' --tables 名片").code, 2);
    EXPECT_EQ(Cli("--yes restore --account demo001 --from '" + copy + "'").code, 2);
    EXPECT_EQ(Cli("--yes restore --account demo001 --from '" + copy + "' --from-service --tables contacts").code, 2);
    // An account with no local database fails with 1, not with a usage error.
    EXPECT_EQ(Cli("backup --account nobody --to '" + copy + "'").code, 1);  // no local database
}

TEST_F(BackupCliTest, ServiceCopyRoundTrip) {
    // An unconfirmed service backup must exit 1 before anything is uploaded.
    CliRun unconfirmed = Cli("backup --account demo001" + Login() + " --to-service");
    EXPECT_EQ(unconfirmed.code, 1) << unconfirmed.output;
    EXPECT_TRUE(Requests("UploadDB.asp").empty());

    CliRun backup = Cli("--yes backup --account demo001" + Login() + " --to-service");
    ASSERT_EQ(backup.code, 0) << backup.output;
    EXPECT_TRUE(backup.Has("备份数据到服务器成功!")) << backup.output;
    EXPECT_EQ(Requests("UploadDB.asp").size(), 1u);

    ExecOrFail(ctx->db, "UPDATE 用户表 SET 姓名='李四' WHERE 手机号码='13800000001'");
    // The restore from the service downloads once and brings back the name held in the uploaded
    // copy.
    CliRun restore = Cli("--yes restore --account demo001" + Login() + " --from-service --tables contacts");
    ASSERT_EQ(restore.code, 0) << restore.output;
    EXPECT_EQ(Requests("DownloadDB.asp").size(), 1u);
    EXPECT_EQ(Name(), "张三");
}

TEST_F(BackupCliTest, WithoutATargetTheExitRotationMovesOn) {
    // Three backups with a user but no target each write the next file in the rotation,
    // Backupadmin A, B and C.
    for (const char* letter : {"A", "B", "C"}) {
        CliRun r = Cli("backup --account demo001 --user admin");
        ASSERT_EQ(r.code, 0) << r.output;
        const std::string file = tmp.Dir() + "HisSaveFolder//Backupadmin " + letter + ".bak";
        EXPECT_TRUE(r.Has(file)) << r.output;
        EXPECT_TRUE(fs::exists(file)) << file;
    }
    // After the third backup, the rotation position stored in setupNew.ini reads "0".
    EXPECT_EQ(IniFile(tmp.File("setupNew.ini")).GetString("section", "AutoSaveDBName", ""), "0");
}

}  // namespace
}  // namespace dovl::test
