// The white-list upload end to end: the enterprise fields from the simulator's "WhiteFile.asp",
// the sheet sent to a real loopback FTP server and read back with FreeXL, the failed numbers
// marked only after a successful upload, failures that leave everything as it was, and the
// mark of the upload of new contacts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "ClientFixture.h"
#include "CliRun.h"
#include "FtpServerProcess.h"
#include "records/FailedNumbers.h"
#include "records/WhiteListUpload.h"
#include "support/DbQuery.h"
#include "support/WorkbookReadBack.h"

namespace dovl::test {
namespace {

using Row = std::vector<std::string>;

class WhiteListUploadTest : public ClientTest {
protected:
    void SetUp() override {
        // The server has to be running before Port() means anything, and the next lines write that
        // port into the settings.
        ftp.Start();
        IniFile setup(tmp.File("setup.ini"));
        setup.WriteInt("section", "WhiteListFtpPort", ftp.Port());
        setup.WriteString("section", "WhiteListFtpUser", FtpServerProcess::kUser);
        setup.WriteString("section", "WhiteListFtpPassword", FtpServerProcess::kPassword);
        // The base setup comes only after the FTP settings are in setup.ini.
        ClientTest::SetUp();
        // A fatal assertion in SetUp stops the test before its body when the login or the table
        // creation fails.
        ASSERT_EQ(Login("white01", "admin", "white123"), LoginResult::Online);
        ASSERT_TRUE(EnsureFailedNumberTable(ctx->db));
        // Boxes shown during the login are dropped, so each test's box checks see only its own
        // boxes.
        ui.boxes.clear();
    }

    // Inserts one failed-number row with a fixed receive time, a count of 1 and the given status,
    // and returns the new row's id.
    long Failed(const std::string& number, const std::string& status) {
        ExecOrFail(ctx->db, "INSERT INTO 失败号码表 (手机号码, 接收时间, 数量, 状态) VALUES (?, '2026-03-01 10:00:00', 1, ?)",
                   {number, status});
        return static_cast<long>(ctx->db.LastInsertId());
    }
    // Returns the new contact's row id; the tests use the last such id as the expected counter
    // mark.
    long Contact(const std::string& number, long folder) {
        ExecOrFail(ctx->db, "INSERT INTO 用户表 (组别, 姓名, 手机号码) VALUES (?, '某人', ?)", {folder, number});
        return static_cast<long>(ctx->db.LastInsertId());
    }
    // Gives every failed number as number=status, joined by ';' in ID order, so insertion order
    // and duplicate rows both shape the expected string.
    std::string States() {
        return QueryText(ctx->db, "SELECT group_concat(手机号码 || '=' || 状态, ';') FROM (SELECT * FROM 失败号码表 ORDER BY ID)");
    }
    // The sheet the FTP server received: its one sheet's name and rows.
    bool Received(std::string& name, std::vector<Row>& rows, const std::string& file = "WL_white01.xls") {
        std::vector<ReadSheet> sheets;
        // Reads from the server's receive folder, and is false unless the file reads as a workbook
        // holding exactly one sheet.
        if (!ReadXlsBack(ftp.Folder() + file, sheets) || sheets.size() != 1) return false;
        name = sheets[0].name;
        rows = sheets[0].rows;
        return true;
    }
    std::string SysLog() { return ReadBytes(tmp.File("syslog.txt")); }
    // One expected data row: the fixed enterprise fields, the number, the action add, then the
    // start and end dates.
    static Row Sheet(const std::string& number, const std::string& start, const std::string& end) {
        return {"ECwhite01", "鸥讯演示企业", "PRD-white01", "SVC1001", "企业短信白名单", number, "add", start, end};
    }

    FtpServerProcess ftp;
    // A fixed clock, so the sheet's start and end dates are the same on every run; in the rows
    // below the end lies 20 days after the start.
    ManualClock clock{DateTime{2026, 3, 25, 9, 0, 0}};
};

// 13800000002 is inserted before 13800000001, yet the sheet lists 01 first, and 01 appears once
// although it has two rows. The file-made row stays out of the sheet.
TEST_F(WhiteListUploadTest, FailedNumbersGoUpOnceEachAndAreMarkedAfterTheUpload) {
    EXPECT_EQ(ctx->whiteFile.ECCode, "ECwhite01");  // fetched by the login
    EXPECT_EQ(ctx->whiteFile.FTPIP, "127.0.0.1");
    Failed("13800000002", kFailedNotWhiteListed);
    Failed("13800000001", kFailedNotWhiteListed);
    Failed("13800000001", kFailedNotWhiteListed);  // the same number twice: one row
    Failed("13800000009", kFailedFileMade);        // already sent: not in this sheet
    // The login's own requests are cleared, so the journal check at the end counts only what the
    // upload asked for.
    sim.Control("POST", "/control/journal/clear");

    ASSERT_EQ(UploadWhiteList(*ctx, *client, ui, WhiteListSource::Failed(WhiteListSource::Kind::FailedNotWhiteListed), clock),
              WhiteListUploadResult::Succeeded);

    std::string name;
    std::vector<Row> rows;
    ASSERT_TRUE(Received(name, rows));
    EXPECT_EQ(name, "Sheet1");
    // Started on the 25th: the end date lies in the next month.
    EXPECT_EQ(rows, (std::vector<Row>{WhiteListSheetHeader(), Sheet("13800000001", "2026-3-25", "2026-4-14"),
                                      Sheet("13800000002", "2026-3-25", "2026-4-14")}));
    // All four rows end as file-made: both copies of the duplicate number, and the row that
    // already had that status.
    EXPECT_EQ(States(), "13800000002=已生成过白名单文件;13800000001=已生成过白名单文件;13800000001=已生成过白名单文件;"
                        "13800000009=已生成过白名单文件");
    // No copy of the sheet remains in the data folder once the upload is done.
    EXPECT_FALSE(std::filesystem::exists(tmp.File("WL_white01.xls")));  // the local sheet is gone
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"上传白名单资料[成功]！"});
    EXPECT_EQ(ui.statusTexts.back(), "操作完成.....");
    const std::string log = SysLog();
    EXPECT_NE(log.find("上传文件成功"), std::string::npos);
    EXPECT_NE(log.find("断开与ftp服务器的连接"), std::string::npos);
    // The FTP password must never appear in the system log.
    EXPECT_EQ(log.find(FtpServerProcess::kPassword), std::string::npos);
    // The upload asked for the file information again, with the session.
    const auto asked = Requests("WhiteFile.asp");
    // Exactly one WhiteFile.asp request since the journal was cleared, and it carried the current
    // session's ActiveID.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(Param(asked[0], "ActiveID"), ctx->session.ActiveID);
}

// The cases run in sequence on one fixture, so the second case runs with the password already made
// wrong by the first. Each must show the failure box and change no status.
TEST_F(WhiteListUploadTest, AFailedTransferMarksNothingAndLeavesNoFile) {
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        const char* logLine;
    } cases[] = {
        {"the server refuses the login", [&] { ctx->ini.WhiteListFtpPassword = "wrong-password"; }, "连接FTP失败:"},
        {"no server listens", [&] { ftp.Stop(); }, "连接FTP失败:"},
    };
    Failed("13800000001", kFailedNotWhiteListed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The password is changed in ctx->ini directly, not in setup.ini.
        c.breakIt();
        ui.boxes.clear();
        EXPECT_EQ(UploadWhiteList(*ctx, *client, ui, WhiteListSource::Failed(WhiteListSource::Kind::FailedAll), clock),
                  WhiteListUploadResult::Failed);
        EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"上传白名单资料[失败]！"});
        // The row keeps its not-white-listed status, because marking happens only after a
        // successful upload.
        EXPECT_EQ(States(), "13800000001=非白名单号码");
        EXPECT_FALSE(std::filesystem::exists(tmp.File("WL_white01.xls")));
        EXPECT_NE(SysLog().find(c.logLine), std::string::npos);
        // The wrong password from the first case must stay out of the log in both cases.
        EXPECT_EQ(SysLog().find("wrong-password"), std::string::npos);
    }
}

// Job ids holding a slash or '..' are refused with the no-EC-code box, and an offline session is
// refused with the login prompt. Nothing is marked and nothing reaches the FTP server.
TEST_F(WhiteListUploadTest, RefusalsBeforeAnythingIsWritten) {
    Failed("13800000001", kFailedNotWhiteListed);
    const WhiteListSource source = WhiteListSource::Failed(WhiteListSource::Kind::FailedNotWhiteListed);
    struct Case {
        const char* jobId;
        const char* box;
    } cases[] = {
        {"../outside", "非白名单用户或者无EC编码 请联系我司客服！!"},
        {"a/b", "非白名单用户或者无EC编码 请联系我司客服！!"},
        {"..", "非白名单用户或者无EC编码 请联系我司客服！!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jobId);
        // The simulator gets a new job id for white01; the upload asks for the file information
        // again, so it sees that id.
        sim.Control("POST", "/control/account", sim::Json{{"id", "white01"}, {"whiteJobId", c.jobId}});
        ui.boxes.clear();
        EXPECT_EQ(UploadWhiteList(*ctx, *client, ui, source, clock), WhiteListUploadResult::Refused);
        EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{c.box});
    }
    // A refused job id must not leave a file outside the data folder.
    EXPECT_FALSE(std::filesystem::exists(tmp.File("../outside.xls")));
    // With the session marked offline, the refusal becomes the login prompt.
    ctx->session.Online = false;
    ui.boxes.clear();
    EXPECT_EQ(UploadWhiteList(*ctx, *client, ui, source, clock), WhiteListUploadResult::Refused);
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"请先登录！"});
    EXPECT_EQ(States(), "13800000001=非白名单号码");
    // None of the refusals sent anything to the FTP server.
    EXPECT_TRUE(std::filesystem::is_empty(ftp.Folder()));
}

// An account that is no white-list enterprise gets an empty ECCode and is refused.
TEST_F(OnlineClientTest, WhiteListUploadNeedsAnEnterpriseCode) {
    // The login already fetched the file information, and this account came back with no ECCode.
    EXPECT_TRUE(ctx->whiteFile.ECCode.empty());
    ManualClock clock{DateTime{2026, 3, 25, 9, 0, 0}};
    EXPECT_EQ(UploadWhiteList(*ctx, *client, ui, WhiteListSource::After(0), clock), WhiteListUploadResult::Refused);
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"非白名单用户或者无EC编码 请联系我司客服！!"});
    EXPECT_EQ(Requests("WhiteFile.asp").size(), 1u);
    // No sheet named after this account is left in the data folder.
    EXPECT_FALSE(std::filesystem::exists(tmp.File("WL_demo001.xls")));
}

// Uploading by counter sends the contacts with later ids and moves the mark to the last one, in
// ctx->ini and in setupNew.ini. The next upload then sends only newer contacts, and an upload of
// chosen numbers leaves the mark alone.
TEST_F(WhiteListUploadTest, NewContactsMoveTheMarkAndSelectedRowsKeepTheirText) {
    Contact("13900000001", 1);
    const long last = Contact("13900000002", 2);
    ASSERT_TRUE(ConfirmContactWhiteListUpload(*ctx, ui, WhiteListSource::After(ctx->ini.WhiteListCounter), ""));
    ASSERT_EQ(UploadWhiteList(*ctx, *client, ui, WhiteListSource::After(ctx->ini.WhiteListCounter), clock),
              WhiteListUploadResult::Succeeded);
    std::string name;
    std::vector<Row> rows;
    ASSERT_TRUE(Received(name, rows));
    // The header plus the two contacts added before the first upload.
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(ctx->ini.WhiteListCounter, last);
    // The mark is also written to setupNew.ini, section "section", key WhiteList.
    EXPECT_EQ(IniFile(tmp.File("setupNew.ini")).GetInt("section", "WhiteList"), last);

    // Only contacts added since then go next time; a number with an apostrophe stays intact.
    Contact("O'Neil-1", 1);
    ASSERT_EQ(UploadWhiteList(*ctx, *client, ui, WhiteListSource::After(ctx->ini.WhiteListCounter), clock),
              WhiteListUploadResult::Succeeded);
    ASSERT_TRUE(Received(name, rows));
    // The apostrophe reaches the sheet unchanged, and only the one contact added after the mark is
    // sent.
    EXPECT_EQ(rows, (std::vector<Row>{WhiteListSheetHeader(), Sheet("O'Neil-1", "2026-3-25", "2026-4-14")}));

    // Selected rows do not move the mark.
    const int mark = ctx->ini.WhiteListCounter;
    ASSERT_EQ(UploadWhiteList(*ctx, *client, ui, WhiteListSource::OfNumbers({"13900000001", "O'Neil-1"}), clock),
              WhiteListUploadResult::Succeeded);
    ASSERT_TRUE(Received(name, rows));
    // The header plus the two chosen numbers.
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(ctx->ini.WhiteListCounter, mark);
}

TEST_F(WhiteListUploadTest, CliUploadsAndReportsStatus) {
    if (!CliBuilt()) GTEST_SKIP() << "dovl-cli not built";
    // The CLI logs in itself: end this test's session first (a second login would be refused).
    std::string reply;
    client->Get(ctx->session.CurServer + "Logoff.asp", "ActiveID=" + ctx->session.ActiveID, reply);
    // The CLI reads the password from this file through --password-file.
    std::ofstream(tmp.File("pw")) << "white123\n";
    // The file path is single-quoted inside the command line.
    const std::string login = "--account white01 --user admin --password-file '" + tmp.File("pw") + "'";

    CliRun status = RunCli(tmp.Dir(), "whitelist status " + login);
    EXPECT_EQ(status.code, 0) << status.output;
    EXPECT_TRUE(status.Has("集团编码\tECwhite01")) << status.output;

    // A folder source naming a folder that does not exist ends with exit code 1 and the
    // choose-a-folder message.
    CliRun none = RunCli(tmp.Dir(), "--yes whitelist upload --source folder 没有这个目录 " + login);
    EXPECT_EQ(none.code, 1) << none.output;
    EXPECT_TRUE(none.Has("请选择需要上传名片的目录!")) << none.output;

    // An upload of all contacts exits with 0 and leaves the sheet in the FTP server's folder.
    CliRun up = RunCli(tmp.Dir(), "whitelist upload --source all " + login);
    EXPECT_EQ(up.code, 0) << up.output;
    EXPECT_TRUE(up.Has("上传白名单资料[成功]！")) << up.output;
    EXPECT_TRUE(std::filesystem::exists(ftp.Folder() + "WL_white01.xls"));
}

}  // namespace
}  // namespace dovl::test
