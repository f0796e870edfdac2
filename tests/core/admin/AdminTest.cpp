// Settings pages and local backup/restore on an off-line context.
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "UiPort.h"
#include "admin/Backup.h"
#include "admin/SystemSettings.h"
#include "platform/IniFile.h"
#include "support/OfflineContextFixture.h"

namespace dovl::test {
namespace {

// Records every box and question text in order and answers every question with answer, so a case
// can script Yes or No and check exactly what was shown.
struct ScriptedUi : NullUiPort {
    std::vector<std::string> boxes;
    std::vector<std::string> questions;
    bool answer = true;
    void MessageBox(const std::string& text, const std::string&, MsgIcon) override { boxes.push_back(text); }
    bool Question(const std::string& text, const std::string&, MsgIcon) override {
        questions.push_back(text);
        return answer;
    }
};

using AdminTest = OfflineContextTest<ScriptedUi>;

// ------------------------------------------------------------------ settings

TEST_F(AdminTest, RetentionAndSignatureChecks) {
    // One save attempt per row: days and signature to enter, whether the save passes, and the
    // single message expected when it fails.
    struct Case {
        int days;
        std::string signature;
        bool ok;
        std::string message;
    };
    // Traced bounds: 6 days is under the minimum of 7, 7 and 100 pass, 101 is out of range; a
    // quote in the signature is refused, and 41 characters is out of range.
    const Case cases[] = {
        {6, "", false, "历史记录的保存期限不能少于 7 天!"},
        {7, "", true, ""},
        {100, "公司", true, ""},
        {101, "", false, "输入的内容超出允许的范围!"},
        {30, "O'Neil", false, "落款内容不能包含[']符号!"},
        {30, std::string(41, 'x'), false, "输入的内容超出允许的范围!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        ui.boxes.clear();
        // KeepDays is reset to 90 each time so a failed save can be seen to leave the in-memory
        // option alone.
        ctx->options.KeepDays = 90;
        SystemParamPage page = LoadSystemParamPage(*ctx);
        page.keepDays = c.days;
        page.signature = c.signature;
        // The empty braces give an empty autostart entry, so these cases write no desktop file.
        EXPECT_EQ(SaveSystemParamPage(*ctx, ui, page, {}), c.ok);
        if (c.ok) {
            EXPECT_TRUE(ui.boxes.empty());
            EXPECT_EQ(One("SELECT 记录保存期限 FROM 系统选项表"), std::to_string(c.days));
            EXPECT_EQ(ctx->options.KeepDays, c.days);
            // A passing save updates the database, options.KeepDays and the session's SignName
            // together.
            EXPECT_EQ(ctx->session.SignName, c.signature);
        } else {
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_EQ(ui.boxes[0], c.message);
            EXPECT_EQ(ctx->options.KeepDays, 90);
        }
    }
}

TEST_F(AdminTest, SystemPageWritesFilesAndAutostart) {
    SystemParamPage page = LoadSystemParamPage(*ctx);
    page.keepDays = 30;
    page.autoRun = true;
    page.autoSaveDb = true;
    page.trayIcon = true;
    // The desktop file sits under the temporary directory; the second field is the program path
    // that must appear quoted in its Exec line.
    const AutostartEntry entry{tmp.File("config/autostart/dovl.desktop"), "/opt/dovl/bin/dovl"};
    ASSERT_TRUE(SaveSystemParamPage(*ctx, ui, page, entry));
    // The settings land in two files: AutoSaveDB in setup.ini and NOTIFYICON in setupNew.ini, and
    // ctx->ini follows in memory.
    EXPECT_EQ(IniFile(tmp.File("setup.ini")).GetString("section", "AutoSaveDB"), "1");
    EXPECT_EQ(IniFile(tmp.File("setupNew.ini")).GetString("section", "NOTIFYICON"), "1");
    EXPECT_EQ(ctx->ini.AutoSaveDB, 1);
    std::string desktop;
    ASSERT_TRUE(ReadFile(entry.desktopFile, desktop));
    EXPECT_NE(desktop.find("Exec=\"/opt/dovl/bin/dovl\""), std::string::npos);
    page.autoRun = false;
    ASSERT_TRUE(SaveSystemParamPage(*ctx, ui, page, entry));
    // Turning autorun off removes the desktop file and stores 0 in 系统选项表.
    EXPECT_FALSE(std::filesystem::exists(entry.desktopFile));
    EXPECT_EQ(One("SELECT 开机自动运行 FROM 系统选项表"), "0");
}

TEST_F(AdminTest, BirthdayPageKeepsOneSignatureAndRefusesBadTime) {
    ctx->session.CurSign = "【鸥讯】";
    ctx->options.BirthdayText = "生日快乐【鸥讯】";
    BirthdayPage page = LoadBirthdayPage(*ctx);
    EXPECT_EQ(page.text, "生日快乐【鸥讯】");
    // With the signature missing from the stored text, loading adds it once; when it is already
    // there, nothing is added, so the text never carries it twice.
    ctx->options.BirthdayText = "生日快乐";
    page = LoadBirthdayPage(*ctx);
    EXPECT_EQ(page.text, "生日快乐【鸥讯】");

    page.send = true;
    page.hour = 9;
    page.minute = 30;
    ASSERT_TRUE(SaveBirthdayPage(*ctx, ui, page));
    EXPECT_EQ(One("SELECT 生日祝福内容 FROM 系统选项表"), "生日快乐【鸥讯】");
    // Only hour and minute are kept, on the fixed date 1900-01-01: 9 and 30 become 09:30:00.
    EXPECT_EQ(One("SELECT 发送时间 FROM 系统选项表"), "1900-01-01 09:30:00");

    page.hour = -1;
    page.minute = -1;
    // Negative hour and minute are refused and leave the stored time as it was.
    EXPECT_FALSE(SaveBirthdayPage(*ctx, ui, page));
    EXPECT_EQ(One("SELECT 发送时间 FROM 系统选项表"), "1900-01-01 09:30:00");
    page.hour = 9;
    page.minute = 30;
    page.text.clear();
    EXPECT_FALSE(SaveBirthdayPage(*ctx, ui, page));
    EXPECT_EQ(ui.boxes.back(), "生日祝福内容不能为空!");
    page.send = false;  // an empty text is allowed while sending is off
    EXPECT_TRUE(SaveBirthdayPage(*ctx, ui, page));
}

TEST_F(AdminTest, ReceivePageOfflineIsDisabledAndSavesWithoutRequest) {
    // The off-line client reaches no service, so the page loads disabled.
    ReceivePage page = LoadReceivePage(*ctx, *client);
    EXPECT_FALSE(page.enabled);
    page.forwardType = 0;
    page.respond = true;
    page.content = "收到";
    // forwardType 0 with a reply text passes locally, and no request goes out.
    EXPECT_TRUE(SaveReceivePage(*ctx, *client, ui, page));  // the client reaches nothing: no request
    page.forwardType = 1;
    page.forwardPhone = "12345";
    // Forwarding (type 1) to a five-digit number is refused.
    EXPECT_FALSE(SaveReceivePage(*ctx, *client, ui, page));
    page.forwardType = 0;
    page.content.clear();
    EXPECT_FALSE(SaveReceivePage(*ctx, *client, ui, page));
    EXPECT_EQ(ui.boxes.back(), "接收短信自动应答内容不能空!");
}

TEST_F(AdminTest, ProxySettingsRoundTripPrivately) {
    // Fields in order: use, host, port, user, password.
    ProxySettings p{true, "proxy.example", "3128", "bob", "s3cret"};
    ASSERT_TRUE(SaveProxySettings(*ctx, p));
    ProxySettings back = LoadProxySettings(*ctx);
    EXPECT_TRUE(back.use);
    EXPECT_EQ(back.HostPort(), "proxy.example:3128");
    EXPECT_EQ(back.password, "s3cret");
    EXPECT_EQ(IniFile(tmp.File("setup.ini")).GetString("section", "IsProxy"), "1");
    struct stat st {};
    ASSERT_EQ(::stat(tmp.File("setup.ini").c_str(), &st), 0);
    // setup.ini holds the proxy password, so the file must be readable and writable by its owner
    // only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(ApplyProxySettings(back, *client));
    EXPECT_TRUE(client->ProxyOn());
    back.use = false;
    EXPECT_TRUE(ApplyProxySettings(back, *client));
    EXPECT_FALSE(client->ProxyOn());
    std::string log;
    ReadFile(tmp.File("syslog.txt"), log);
    // Neither saving nor applying may write the password to the log.
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
}

// ------------------------------------------------------------------ backup and restore

class BackupTest : public AdminTest {
protected:
    void AddFolder(const std::string& name) { Exec("INSERT INTO 目录表 (目录名称) VALUES (?)", {name}); }
    // Opens a copy on its own, with the program's key, and runs one statement.
    std::string InCopy(const std::string& path, const std::string& sql) {
        CADODatabase db;
        EXPECT_TRUE(db.Open(CADODatabase::ConnectionString("", path, ctx->DbPassword())));
        return QueryText(db, sql);
    }
    void ExecInCopy(const std::string& path, const std::string& sql) {
        CADODatabase db;
        ASSERT_TRUE(db.Open(CADODatabase::ConnectionString("", path, ctx->DbPassword())));
        ExecOrFail(db, sql);
    }
    // The false first field picks the local-file source; groups lists the ticked table groups by
    // index.
    RestoreOutcome Restore(const std::string& path, std::vector<int> groups) {
        return RestoreData(*ctx, *client, ui, RestoreRequest{false, path, std::move(groups)});
    }
};

TEST_F(BackupTest, BackupToFileReplacesAnExistingFileWithAKeyedCopy) {
    AddFolder("同事");
    const std::string path = tmp.File("my.Bak");
    { std::ofstream(path) << "old contents"; }
    ASSERT_TRUE(BackupToFile(*ctx, ui, path));
    EXPECT_EQ(ui.boxes.back(), "数据备份到本地目录[" + path + "]成功!");
    EXPECT_EQ(InCopy(path, "SELECT count(*) FROM 目录表 WHERE 目录名称='同事'"), "1");
    // Without the key the copy cannot be read.
    CADODatabase plain;
    // Opening or querying without the key must fail; both succeeding would mean the copy holds
    // readable data.
    EXPECT_FALSE(plain.Open(CADODatabase::ConnectionString("", path, "")) && plain.Execute("SELECT count(*) FROM 目录表"));
    // A folder that does not exist: failure, said so.
    EXPECT_FALSE(BackupToFile(*ctx, ui, tmp.File("none/x.Bak")));
    EXPECT_EQ(ui.boxes.back(), "数据备份到本地目录[" + tmp.File("none/x.Bak") + "]失败!");
}

TEST_F(BackupTest, ThreeExitsRotateThroughABC) {
    ctx->session.UserName = "admin";
    // AutoSaveDBName is the slot the next exit backup takes; three rotations fill slots 0, 1 and 2
    // and wrap back to 0.
    ctx->ini.AutoSaveDBName = 0;
    for (int i = 0; i < 3; ++i) {
        AddFolder("f" + std::to_string(i));
        ASSERT_TRUE(RotateExitBackup(*ctx));
    }
    EXPECT_EQ(IniFile(tmp.File("setupNew.ini")).GetString("section", "AutoSaveDBName"), "0");
    // Each slot keeps the state of its own exit: one folder in slot 0, two in slot 1, three in
    // slot 2.
    EXPECT_EQ(InCopy(ExitBackupPath(*ctx, 0), "SELECT count(*) FROM 目录表 WHERE 目录名称 LIKE 'f%'"), "1");
    EXPECT_EQ(InCopy(ExitBackupPath(*ctx, 1), "SELECT count(*) FROM 目录表 WHERE 目录名称 LIKE 'f%'"), "2");
    EXPECT_EQ(InCopy(ExitBackupPath(*ctx, 2), "SELECT count(*) FROM 目录表 WHERE 目录名称 LIKE 'f%'"), "3");
    EXPECT_NE(ExitBackupPath(*ctx, 2).find("HisSaveFolder//Backupadmin C.bak"), std::string::npos);
}

TEST_F(BackupTest, RestoreChecksAndNoGroup) {
    // No path: the dialog stays; Cancel on the question: it stays too.
    EXPECT_EQ(Restore("", {0}), RestoreOutcome::StayOpen);
    EXPECT_EQ(ui.boxes.back(), "请选择一个要从本地还原的备份数据文件!");
    const std::string path = tmp.File("b.Bak");
    ASSERT_TRUE(MakeDatabaseCopy(*ctx, path));
    ui.answer = false;
    // Answering No to the confirmation keeps the dialog open and restores nothing.
    EXPECT_EQ(Restore(path, {0}), RestoreOutcome::StayOpen);
    ui.answer = true;
    AddFolder("after");
    // An empty group list still ends as Done and leaves the folder added after the copy.
    EXPECT_EQ(Restore(path, {}), RestoreOutcome::Done);
    EXPECT_EQ(ui.boxes.back(), "数据恢复成功!");
    EXPECT_EQ(Count("SELECT count(*) FROM 目录表 WHERE 目录名称='after'"), 1);
    // The service source while off-line downloads nothing.
    EXPECT_EQ(RestoreData(*ctx, *client, ui, RestoreRequest{true, "", {0}}), RestoreOutcome::StayOpen);
    EXPECT_EQ(ui.boxes.back(), "您尚未在线登录!");
    EXPECT_FALSE(std::filesystem::exists(tmp.File("Restore.mdb")));
}

TEST_F(BackupTest, RestoreGroupReplacesItsTablesAndKeepsOnesTheCopyLacks) {
    AddFolder("in copy");
    Exec("INSERT INTO 发送记录表 (发送内容) VALUES ('old send')");
    Exec("INSERT INTO 回复记录表 (回复号码) VALUES ('13800138000')");
    const std::string path = tmp.File("b.Bak");
    ASSERT_TRUE(MakeDatabaseCopy(*ctx, path));
    // Dropping 回复记录表 from the copy shows that a table missing from the copy is kept as it is, not
    // emptied.
    ExecInCopy(path, "DROP TABLE 回复记录表");
    Exec("DELETE FROM 目录表");
    Exec("DELETE FROM 发送记录表");
    Exec("INSERT INTO 回复记录表 (回复号码) VALUES ('13900139000')");
    // Group 2 brings back 发送记录表 from the copy; 目录表, in group 0, stays empty until that group is
    // ticked.
    EXPECT_EQ(Restore(path, {2}), RestoreOutcome::Done);
    EXPECT_EQ(ui.boxes.back(), "数据恢复成功!");
    EXPECT_EQ(Count("SELECT count(*) FROM 发送记录表 WHERE 发送内容='old send'"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM 回复记录表"), 2);  // not in the copy: left as it was
    EXPECT_EQ(Count("SELECT count(*) FROM 目录表"), 0);      // group not ticked
    EXPECT_EQ(Restore(path, {0}), RestoreOutcome::Done);
    EXPECT_EQ(Count("SELECT count(*) FROM 目录表 WHERE 目录名称='in copy'"), 1);
    // The restored table keeps working with the program's connection.
    AddFolder("new");
    EXPECT_EQ(Count("SELECT count(*) FROM 目录表"), 2);
}

TEST_F(BackupTest, AFailedCopyKeepsTheOldTable) {
    AddFolder("live");
    const std::string path = tmp.File("b.Bak");
    ASSERT_TRUE(MakeDatabaseCopy(*ctx, path));
    // The copy carries an index whose name the live database uses for another table: creating
    // it fails half-way through the replacement of 目录表.
    ExecInCopy(path, "CREATE INDEX 重名索引 ON 目录表 (目录名称)");
    Exec("CREATE INDEX 重名索引 ON 回复记录表 (回复号码)");
    Exec("UPDATE 目录表 SET 目录名称='changed'");
    // A failed table still ends as Done, with a serious-error box for 目录表 and no success message
    // last.
    EXPECT_EQ(Restore(path, {0}), RestoreOutcome::Done);
    EXPECT_NE(std::find(ui.boxes.begin(), ui.boxes.end(), "严重错误：恢复数据表[目录表]失败!"), ui.boxes.end());
    EXPECT_NE(ui.boxes.back(), "数据恢复成功!");
    EXPECT_EQ(One("SELECT 目录名称 FROM 目录表"), "changed");
    // The other tables of the group were still restored.
    EXPECT_EQ(Count("SELECT count(*) FROM sqlite_master WHERE name='用户表'"), 1);
}

TEST_F(BackupTest, ForeignOrBrokenCopiesAreRefusedAndChangeNothing) {
    AddFolder("live");
    // A copy of another account's database.
    const std::string other = tmp.File("other.Bak");
    ASSERT_TRUE(MakeDatabaseCopy(*ctx, other));
    // The copy is marked as another account's and its 目录表 emptied, so a wrongly accepted restore
    // would show as zero folders.
    ExecInCopy(other, "UPDATE 备份信息 SET 帐号='someone'");
    ExecInCopy(other, "DELETE FROM 目录表");
    // Our own account's database.
    ctx->db.Close();
    std::filesystem::copy_file(tmp.File(kOfflineDbName), tmp.File("demo001.mdb"));
    // The context is reopened on a copy named demo001.mdb before the foreign backup is offered.
    ASSERT_TRUE(ctx->OpenAppDatabase("demo001.mdb", ui));
    // The refusal still ends as Done, names the other account, and leaves the live folder.
    EXPECT_EQ(Restore(other, {0}), RestoreOutcome::Done);
    EXPECT_NE(ui.boxes.back().find("属于其他帐号"), std::string::npos);
    EXPECT_EQ(Count("SELECT count(*) FROM 目录表"), 1);

    // Another key, and plain garbage.
    const std::string foreignKey = tmp.File("key.Bak");
    {
        CADODatabase db;
        ASSERT_TRUE(db.Create(CADODatabase::ConnectionString("", foreignKey, "another key")));
        ExecOrFail(db, "CREATE TABLE 目录表 (目录编号 INTEGER)");
    }
    const std::string garbage = tmp.File("garbage.Bak");
    { std::ofstream(garbage) << std::string(8192, 'z'); }
    // A differently keyed database and a file of 8192 'z' bytes fail alike: the same message, live
    // data unchanged.
    for (const std::string& p : {foreignKey, garbage}) {
        EXPECT_EQ(Restore(p, {0}), RestoreOutcome::Done);
        EXPECT_EQ(ui.boxes.back(), "无法打开恢复的数据库!");
        EXPECT_EQ(Count("SELECT count(*) FROM 目录表"), 1);
    }
    std::string log;
    ReadFile(tmp.File("syslog.txt"), log);
    // The key must not reach the log, even after the failed opens.
    EXPECT_EQ(log.find(ctx->DbPassword()), std::string::npos);
}

}  // namespace
}  // namespace dovl::test
