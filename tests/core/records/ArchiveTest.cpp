// History archiving on local tables: the cut-off edges, the switch "清除前备份", the workbook's
// sheets, archiving twice on one day, a folder that cannot be written, a table that cannot be
// read, and a user name that tries to leave the folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "records/Archive.h"
#include "session/SessionStoreFixture.h"
#include "support/WorkbookReadBack.h"

namespace dovl::test {
namespace {

// Checks the archiving of old send, detail and reply rows into a workbook in the history folder,
// against a fixed today. ArchiveCutOff turns today and the keep-days option into a midnight
// cut-off. ArchiveHistory writes every row at or before that cut-off to one sheet per table and
// deletes the rows it wrote. RunHistoryArchiving adds the clock and shows one message box when
// something failed. The fixture keeps seven days, turns backup before clearing on, and uses the
// user name that starts the workbook's name.
const DateTime kToday{2026, 3, 20, 10, 0, 0};  // with 7 days the cut-off is 2026-03-13 00:00:00

class ArchiveTest : public OfflineContextTest<HintRecorder> {
protected:
    void SetUp() override {
        OfflineContextTest<HintRecorder>::SetUp();
        ctx->options.KeepDays = 7;
        // With this off, ArchiveHistory writes and deletes nothing, as a later test shows.
        ctx->options.BackupBeforeClear = 1;
        ctx->session.UserName = "admin";
    }
    // Adds a batch and one detail row linked through LastInsertId, so each batch archives as one
    // send row plus one detail row.
    void Batch(const std::string& time, int mode = 0, const std::string& text = "通知") {
        Exec("INSERT INTO 发送记录表 (发送内容, 发送时间, 发送模式, 发送状态, 发送成功统计, 发送失败统计) VALUES (?, ?, ?, '普通发送', 2, 0)",
             {text, SqlParam::DateText(time), mode});
        Exec("INSERT INTO 发送记录明细表 (发送组ID, 接收号码, 发送时间, 发送模式, 拆分条数, 失败条数, 发送状态) VALUES (?, '13800000001', ?, ?, 1, 0, '已发送')",
             {static_cast<long long>(ctx->db.LastInsertId()), SqlParam::DateText(time), mode});
    }
    void Reply(const std::string& time) {
        Exec("INSERT INTO 回复记录表 (回复号码, 回复内容, 回复时间) VALUES ('13900000002', '收到', ?)", {SqlParam::DateText(time)});
    }
    // The returned folder ends in '/', which the path comparisons below rely on.
    std::string Folder() const { return HistoryFolder(ctx->InstallDir()); }
    std::vector<ReadSheet> Sheets(const std::string& path) {
        std::vector<ReadSheet> sheets;
        EXPECT_TRUE(ReadXlsxBack(path, sheets)) << path;
        return sheets;
    }
};

TEST_F(ArchiveTest, CutOffIsTheStartOfTheDayKeepDaysBackAndNeverLessThanSeven) {
    struct Case {
        DateTime today;
        int keep;
        std::string text;
    } cases[] = {
        {kToday, 7, "2026-3-13"},
        {kToday, 30, "2026-2-18"},
        {{2026, 3, 5, 23, 59, 59}, 7, "2026-2-26"},  // into the previous month
        {{2026, 1, 3, 0, 0, 0}, 7, "2025-12-27"},    // into the previous year
        {kToday, 0, "2026-3-13"},                    // a missing option row: 7 days
        {kToday, 3, "2026-3-13"},
    };
    // A keep value below seven is raised to seven, so 0 and 3 give the same cut-off as 7. From the
    // 20th at 10:00, seven days back is the 13th at midnight, and thirty days back crosses into
    // the previous month.
    for (const Case& c : cases) {
        const DateTime cut = ArchiveCutOff(c.today, c.keep);
        // CutOffText writes year, month and day without leading zeros.
        EXPECT_EQ(CutOffText(cut), c.text) << c.keep;
        // A sum of zero means the time part is midnight, whatever the time of today.
        EXPECT_EQ(cut.hour + cut.minute + cut.second, 0);
    }
}

TEST_F(ArchiveTest, RowsAtOrBeforeTheCutOffGoToTheWorkbookAndAreDeleted) {
    Batch("2026-03-12 08:00:00", 0, "八天前");
    Batch("2026-03-13 00:00:00", 2, "零点定时");  // scheduled batches go like all others
    // One second past the cut-off is kept, while the row exactly at the cut-off goes.
    Batch("2026-03-13 00:00:01", 0, "刚过零点");
    Batch("2026-03-14 09:00:00", 0, "六天前");
    Reply("2026-03-01 12:00:00");
    Reply("2026-03-19 12:00:00");

    const ArchiveResult r = ArchiveHistory(*ctx, kToday);
    ASSERT_FALSE(r.Failed()) << ArchiveFailureText(r);
    EXPECT_EQ(r.path, Folder() + "admin2026-3-13.xlsx");
    // Five rows: two batches, their two detail rows and one reply.
    EXPECT_EQ(r.RowsArchived(), 5);

    // group_concat in ID order lists the send rows that remain.
    EXPECT_EQ(One("SELECT group_concat(发送内容, '|') FROM (SELECT 发送内容 FROM 发送记录表 ORDER BY ID)"), "刚过零点|六天前");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 发送记录明细表"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 回复记录表"), 1);

    const auto sheets = Sheets(r.path);
    // The three sheets come in the order sends, details, replies, each with a header row first.
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0].name, "发送记录");
    ASSERT_EQ(sheets[0].rows.size(), 3u);
    EXPECT_EQ(sheets[0].rows[0], (std::vector<std::string>{"发送状态", "发送内容", "发送时间", "发送成功统计", "发送失败统计"}));
    EXPECT_EQ(sheets[0].rows[1][1], "八天前");
    EXPECT_EQ(sheets[0].rows[2][1], "零点定时");
    EXPECT_EQ(sheets[0].rows[2][2], "2026-03-13 00:00:00");
    EXPECT_EQ(sheets[1].name, "发送明细记录");
    EXPECT_EQ(sheets[1].rows.size(), 3u);
    EXPECT_EQ(sheets[1].rows[0][2], "接收号码");
    EXPECT_EQ(sheets[2].name, "回复记录");
    ASSERT_EQ(sheets[2].rows.size(), 2u);
    // Reply columns are time, number and content.
    EXPECT_EQ(sheets[2].rows[1], (std::vector<std::string>{"2026-03-01 12:00:00", "13900000002", "收到"}));
}

TEST_F(ArchiveTest, WithBackupBeforeClearOffNothingIsWrittenOrDeleted) {
    ctx->options.BackupBeforeClear = 0;
    Batch("2020-01-01 08:00:00");
    Reply("2020-01-01 08:00:00");
    const ArchiveResult r = ArchiveHistory(*ctx, kToday);
    // enabled false marks a run that was switched off, which is distinct from a failure.
    EXPECT_FALSE(r.enabled);
    EXPECT_TRUE(r.path.empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 发送记录表"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 回复记录表"), 1);
    std::size_t files = 0;
    // The history folder exists but holds no file.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Folder())) ++files;
    EXPECT_EQ(files, 0u);
}

TEST_F(ArchiveTest, ArchivingTwiceOnOneDayKeepsTheFirstWorkbookAndAddsASuffixedOne) {
    Batch("2026-03-01 08:00:00", 0, "第一次");
    const ArchiveResult first = ArchiveHistory(*ctx, kToday);
    ASSERT_FALSE(first.Failed());
    // The first workbook's bytes are kept to prove that the second write leaves it untouched.
    const std::string firstBytes = ReadBytes(first.path);

    // A second login the same day finds nothing older and changes nothing.
    const ArchiveResult again = ArchiveHistory(*ctx, kToday);
    EXPECT_FALSE(again.Failed());
    // An empty path means no workbook was written.
    EXPECT_TRUE(again.path.empty());

    // Old rows that arrive later the same day (a restore, say) go to a workbook of their own.
    Batch("2026-03-02 08:00:00", 0, "第二次");
    const ArchiveResult second = ArchiveHistory(*ctx, kToday);
    ASSERT_FALSE(second.Failed()) << ArchiveFailureText(second);
    // A second workbook for the same cut-off gets "(2)" before the extension.
    EXPECT_EQ(second.path, Folder() + "admin2026-3-13(2).xlsx");
    EXPECT_EQ(ReadBytes(first.path), firstBytes);
    EXPECT_EQ(Sheets(second.path)[0].rows[1][1], "第二次");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 发送记录表"), 0);
}

TEST_F(ArchiveTest, AFolderThatCannotBeWrittenDeletesNothingAndSaysSo) {
    for (const char* kind : {"file", "unwritable"}) {
        SCOPED_TRACE(kind);
        // Each kind starts from a clean path, so the previous pass leaves no file or link behind.
        std::filesystem::remove_all(ctx->InstallDir() + "HisSaveFolder");
        if (std::string(kind) == "file")
            std::ofstream(ctx->InstallDir() + "HisSaveFolder") << "x";  // the folder's name is taken
        else
            std::filesystem::create_directory_symlink("/proc/self", ctx->InstallDir() + "HisSaveFolder");  // even root cannot write there
        Batch("2026-03-01 08:00:00");
        Reply("2026-03-01 08:00:00");
        ui.boxes.clear();
        ManualClock clock(kToday);
        // The ManualClock at kToday gives the same cut-off as the direct calls.
        const ArchiveResult r = RunHistoryArchiving(*ctx, ui, clock);
        EXPECT_TRUE(r.Failed());
        EXPECT_TRUE(r.path.empty());
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_NE(ui.boxes[0].find("历史记录备份失败"), std::string::npos) << ui.boxes[0];
        // Each pass adds rows and nothing is deleted when the workbook cannot be written, hence at
        // least one row per table.
        EXPECT_GE(Count("SELECT COUNT(*) FROM 发送记录表"), 1);
        EXPECT_GE(Count("SELECT COUNT(*) FROM 发送记录明细表"), 1);
        EXPECT_GE(Count("SELECT COUNT(*) FROM 回复记录表"), 1);
    }
}

TEST_F(ArchiveTest, ATableThatCannotBeReadDoesNotStopTheOthers) {
    Batch("2026-03-01 08:00:00");
    // Dropping the reply table makes its read fail.
    Exec("DROP TABLE 回复记录表");
    ManualClock clock(kToday);
    const ArchiveResult r = RunHistoryArchiving(*ctx, ui, clock);
    // The run reports failure, yet the workbook was written and the send and detail rows were
    // deleted.
    EXPECT_TRUE(r.Failed());
    EXPECT_FALSE(r.path.empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 发送记录表"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 发送记录明细表"), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The single message box names the table that failed.
    EXPECT_NE(ui.boxes[0].find("回复记录表"), std::string::npos) << ui.boxes[0];
}

TEST_F(ArchiveTest, TheUserNameCannotLeaveTheHistoryFolder) {
    // Separators, "..", a backslash with a colon, and a newline in the name must each still yield
    // a regular file directly inside the history folder.
    for (const char* user : {"../../etc/x", "..", "a\\b:c", "李\n四"}) {
        ctx->session.UserName = user;
        Batch("2026-03-01 08:00:00");
        const ArchiveResult r = ArchiveHistory(*ctx, kToday);
        ASSERT_FALSE(r.Failed()) << user << ": " << ArchiveFailureText(r);
        const std::filesystem::path p(r.path);
        EXPECT_EQ(p.parent_path().string() + "/", Folder()) << user;
        EXPECT_TRUE(std::filesystem::is_regular_file(p)) << r.path;
    }
}

TEST_F(ArchiveTest, AnXlsWorkbookWhenAskedFor) {
    Batch("2026-03-01 08:00:00", 0, "旧格式");
    ArchiveOptions o;
    // The Xls format changes only the extension and the writer; the name is built the same way.
    o.format = WorkbookFormat::Xls;
    const ArchiveResult r = ArchiveHistory(*ctx, kToday, o);
    ASSERT_FALSE(r.Failed()) << ArchiveFailureText(r);
    EXPECT_EQ(r.path, Folder() + "admin2026-3-13.xls");
    std::vector<ReadSheet> sheets;
    ASSERT_TRUE(ReadXlsBack(r.path, sheets));
    EXPECT_EQ(sheets[0].rows[1][1], "旧格式");
}

}  // namespace
}  // namespace dovl::test
