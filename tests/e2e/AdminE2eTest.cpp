// Receive settings and the database copy kept by the service, against dovl-sim.
#include <filesystem>

#include "SessionE2eFixture.h"
#include "admin/Backup.h"
#include "admin/SystemSettings.h"

namespace dovl::test {
namespace {

using AdminE2eTest = SessionE2eTest;

TEST_F(AdminE2eTest, ReceiveSettingsRoundTrip) {
    ASSERT_EQ(LoginAdmin(), LoginResult::Online);
    ctx->session.CurRight = 2;
    ReceivePage page = LoadReceivePage(*ctx, *client);
    ASSERT_TRUE(page.enabled);
    EXPECT_EQ(page.forwardType, 0);
    EXPECT_EQ(page.forwardPhone, "");  // the service's "13800000000" shows empty
    EXPECT_EQ(page.content, kDefaultAnswer);

    page.respond = true;
    page.content = "已收到 & 谢谢";
    // Mark records the current end of the simulator's request log, and EntriesSince returns only
    // the requests made after it.
    const long long mark = Mark();
    ASSERT_TRUE(SaveReceivePage(*ctx, *client, ui, page));
    const auto entries = EntriesSince(mark);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["page"], "SetSMSRespond.asp");
    EXPECT_EQ(entries[0]["params"][2][1], "13800000000");  // forwarding off with no number
    page = LoadReceivePage(*ctx, *client);
    EXPECT_TRUE(page.respond);
    // Loading appends the session signature, and saving that signed text again must not add a
    // second one, as the check after the next save confirms.
    EXPECT_EQ(page.content, "已收到 & 谢谢" + ctx->session.CurSign);  // one signature, appended once
    page.forwardType = 2;
    page.forwardPhone = "13912345678";
    ASSERT_TRUE(SaveReceivePage(*ctx, *client, ui, page));
    page = LoadReceivePage(*ctx, *client);
    EXPECT_EQ(page.forwardType, 2);
    EXPECT_EQ(page.forwardPhone, "13912345678");
    EXPECT_EQ(page.content, "已收到 & 谢谢" + ctx->session.CurSign);

    ctx->session.CurRight = 3;  // a right that does not receive replies: no request
    EXPECT_FALSE(LoadReceivePage(*ctx, *client).enabled);
}

TEST_F(AdminE2eTest, BackupToServiceAndRestoreRoundTrip) {
    ASSERT_EQ(LoginAdmin(), LoginResult::Online);
    // This marker row lets the restore be checked for bringing back the backed-up data.
    Exec("INSERT INTO 目录表 (目录名称) VALUES ('备份前')");
    const long long mark = Mark();
    ASSERT_TRUE(BackupToService(*ctx, *client, ui));
    EXPECT_EQ(ui.BoxTexts().back(), "备份数据到服务器成功!");
    EXPECT_EQ(PagesSince(mark), std::vector<std::string>{"UploadDB.asp"});
    // The database password must never appear in the request log.
    EXPECT_EQ(Log().find(ctx->DbPassword()), std::string::npos);

    Exec("DELETE FROM 目录表");
    EXPECT_EQ(RestoreData(*ctx, *client, ui, RestoreRequest{true, "", {0}}), RestoreOutcome::Done);
    EXPECT_EQ(ui.BoxTexts().back(), "数据恢复成功!");
    EXPECT_EQ(Count("SELECT count(*) FROM 目录表 WHERE 目录名称='备份前'"), 1);
    // Restoring leaves the downloaded Restore.mdb in the temporary directory.
    EXPECT_TRUE(std::filesystem::exists(tmp.File("Restore.mdb")));

    // Cancelling the question sends nothing.
    ui.answer = false;
    const long long before = Mark();
    EXPECT_FALSE(BackupToService(*ctx, *client, ui));
    EXPECT_TRUE(PagesSince(before).empty());
}

// With no backup on the service, the restore reports failure, keeps the window open and leaves the
// local row in place.
TEST_F(AdminE2eTest, NoServiceCopyIsReportedAndNothingChanges) {
    ASSERT_EQ(LoginAdmin(), LoginResult::Online);
    Exec("INSERT INTO 目录表 (目录名称) VALUES ('本地')");
    EXPECT_EQ(RestoreData(*ctx, *client, ui, RestoreRequest{true, "", {0}}), RestoreOutcome::StayOpen);
    EXPECT_EQ(ui.BoxTexts().back(), "从服务器下载备份文件失败,请确认您是否已做过服务器备份!");
    EXPECT_EQ(Count("SELECT count(*) FROM 目录表 WHERE 目录名称='本地'"), 1);
}

}  // namespace
}  // namespace dovl::test
