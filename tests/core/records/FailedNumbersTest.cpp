// The failed numbers: the service's report of numbers not on the white list (items, empty
// passes, periods), the page's counters and paging, the delete rules, clear, copy and export.
#include <gtest/gtest.h>

#include "records/FailedNumbers.h"
#include "session/SessionStoreFixture.h"
#include "store/Schema.h"
#include "support/WorkbookReadBack.h"

namespace dovl::test {
namespace {

struct AnsweringUi : HintRecorder {
    bool answer = true;
    std::vector<std::string> questions;
    bool Question(const std::string& text, const std::string&, MsgIcon) override {
        questions.push_back(text);
        return answer;
    }
};

const DateTime kNow{2026, 3, 5, 9, 7, 3};

std::string Reply(const std::string& count, const std::string& list) {
    return "<?xml version=\"1.0\" encoding=\"GBK\"?><root><SMSBuyW>" + count + "</SMSBuyW><WhitelistT>" + list +
           "</WhitelistT></root>";
}

class FailedNumbersTest : public OfflineContextTest<AnsweringUi> {
protected:
    void SetUp() override {
        OfflineContextTest<AnsweringUi>::SetUp();
        ASSERT_TRUE(EnsureFailedNumberTable(ctx->db));
    }
    long Failed(const std::string& number, int count, const std::string& status, const std::string& time = "2026-03-01 10:00:00") {
        Exec("INSERT INTO 失败号码表 (手机号码, 接收时间, 数量, 状态) VALUES (?, ?, ?, ?)",
             {number, SqlParam::DateText(time), count, status});
        return static_cast<long>(ctx->db.LastInsertId());
    }
    std::string Rows() { return One("SELECT group_concat(手机号码 || '=' || 数量 || '/' || 状态, ';') FROM (SELECT * FROM 失败号码表 ORDER BY ID)"); }
};

// Only items that contain "*" and end with ";" become rows. The count element alone drives the
// report text, so the second case still reports one number while storing none.
TEST_F(FailedNumbersTest, ReplyItemsBecomeRowsAndOnlyWholeItemsCount) {
    struct Case {
        std::string count, list, rows;
        int stored;
    } cases[] = {
        {"2", "13800000001*2;13800000002*1;", "13800000001=2/非白名单号码;13800000002=1/非白名单号码", 2},
        {"1", "13800000001*1", "", 0},  // no ";": ignored
        {"3", "13800000001*2;13800000009*1", "13800000001=2/非白名单号码", 1},  // text after the last ";"
        {"1", "garbage;13800000003*1;", "13800000003=1/非白名单号码", 1},          // an item without "*"
        {"1", "O'Brien*1;", "O'Brien=1/非白名单号码", 1},                        // stored intact
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // The table and hints are reset per case, so Rows and the hint list reflect only this
        // reply.
        Exec("DELETE FROM 失败号码表");
        ui.hints.clear();
        AbnormalCheckState state;
        const AbnormalCheckResult r = ApplyWhitelistReply(*ctx, ui, state, Reply(c.count, c.list), kNow);
        EXPECT_EQ(r.stored, c.stored);
        EXPECT_EQ(Rows(), c.rows);
        // Exactly one failed-number hint is expected per reply, even when no item was stored.
        EXPECT_EQ(ui.hints, std::vector<int>{kHintFailedNumbers});
        EXPECT_EQ(r.line1, "异常报告：系统于2026年3月5日9:7:3监测到");
        EXPECT_EQ(r.line2, c.count + "个号码发送异常！");
    }
    // Only the last case's row survives the loop; its time is stored zero-padded from kNow, unlike
    // the unpadded report text.
    EXPECT_EQ(One("SELECT 接收时间 FROM 失败号码表"), "2026-03-05 09:07:03");
}

// A completed send arms the check; passes that find nothing are counted, and after three the check
// stops running until another send completes.
TEST_F(FailedNumbersTest, ThreeEmptyPassesStopTheCheckUntilTheNextSend) {
    AbnormalCheckState state;
    // OnSendCompleted arms the check before any pass runs.
    state.OnSendCompleted(6000);
    ctx->session.Online = true;
    ctx->session.RsGroupid = 5;
    // Pointing the server at a port where nothing answers makes every pass see an empty reply
    // without any network fixture.
    ctx->session.CurServer = "127.0.0.1:9/qorv/";  // nothing answers: an empty reply
    ManualClock clock(kNow);
    // Each of the three empty passes still runs, switches to the long period and leaves nothing
    // pending; the fourth call reports it did not run.
    for (int i = 0; i < 3; ++i) {
        const AbnormalCheckResult r = CheckAbnormalNumbers(*ctx, *client, ui, state, clock);
        EXPECT_TRUE(r.ran);
        EXPECT_EQ(r.periodMs, kAbnormalLongPeriodMs);
        EXPECT_EQ(state.Pending(), false);
    }
    EXPECT_FALSE(CheckAbnormalNumbers(*ctx, *client, ui, state, clock).ran);
    // Empty passes store nothing and raise no hint.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 失败号码表"), 0);
    EXPECT_TRUE(ui.hints.empty());

    // A new completed send re-arms the check, and the next pass runs with the short period.
    state.OnSendCompleted(5000);
    EXPECT_TRUE(state.Pending());
    const AbnormalCheckResult r = CheckAbnormalNumbers(*ctx, *client, ui, state, clock);
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.periodMs, kAbnormalShortPeriodMs);

    // A found number resets the count of empty passes.
    state.emptyPasses = 2;
    // ApplyWhitelistReply is called directly here, so the reset is checked without any service
    // reply.
    ApplyWhitelistReply(*ctx, ui, state, Reply("1", "13800000001*1;"), kNow);
    EXPECT_EQ(state.emptyPasses, 0);

    // Offline or without a group the check does nothing.
    ctx->session.RsGroupid = 0;
    // Clearing RsGroupid alone is enough to stop the check, even though the session is still
    // marked online.
    EXPECT_FALSE(CheckAbnormalNumbers(*ctx, *client, ui, state, clock).ran);
}

// Counters and paged loads both honour the filter; pages are fetched newest ID first, each one
// starting below the smallest ID already seen.
TEST_F(FailedNumbersTest, CountersAndPagesFollowTheFilter) {
    FailedCounters c;
    ASSERT_TRUE(LoadFailedCounters(ctx->db, FailedFilter::All, c));
    EXPECT_EQ(FailedCounterText(c), "记录：0 条数：0");  // an empty table shows 0, not nothing

    Exec("INSERT INTO 用户表 (组别, 姓名, 手机号码) VALUES (1, '张三', '13800000000')");
    {
        // One transaction keeps setup fast. i % 3 == 0 marks 401 rows (i = 0, 3, …, 1200) as
        // file-made, leaving 802 not white-listed.
        DbTransaction tx(ctx->db);
        for (int i = 0; i < 1203; ++i)
            Failed("138" + std::to_string(10000000 + i), 2, i % 3 == 0 ? kFailedFileMade : kFailedNotWhiteListed);
        ASSERT_TRUE(tx.Commit());
    }
    // The extra row matches the contact added above and has count 5 and the latest time. Totals
    // become 1204 records and 1203 × 2 + 5 = 2411, and the not-white-listed count becomes 802 + 1
    // = 803.
    Failed("13800000000", 5, kFailedNotWhiteListed, "2026-03-04 08:09:10");

    ASSERT_TRUE(LoadFailedCounters(ctx->db, FailedFilter::All, c));
    EXPECT_EQ(FailedCounterText(c), "记录：1204 条数：2411");
    ASSERT_TRUE(LoadFailedCounters(ctx->db, FailedFilter::NotWhiteListed, c));
    EXPECT_EQ(c.records, 803);

    std::vector<FailedNumberRow> page;
    // nullopt asks for the first page, which holds 500 rows. The newest row comes first, with the
    // contact's name joined in and its time cut to minutes; rows without a contact get an empty
    // name.
    ASSERT_TRUE(LoadFailedNumbers(ctx->db, FailedFilter::All, std::nullopt, page));
    ASSERT_EQ(page.size(), 500u);
    EXPECT_EQ(page[0].name, "张三");
    EXPECT_EQ(page[0].time, "2026-03-04 08:09");
    EXPECT_EQ(page[1].name, "");
    // The paging loop must fetch 500 + 500 + 204 rows, covering all 1204 exactly once, and it
    // stops at the first empty page.
    std::size_t total = page.size();
    long smallest = page.back().id;
    std::vector<FailedNumberRow> more;
    for (;;) {
        ASSERT_TRUE(LoadFailedNumbers(ctx->db, FailedFilter::All, smallest, more));
        if (more.empty()) break;
        EXPECT_LT(more.front().id, smallest);
        total += more.size();
        smallest = more.back().id;
    }
    EXPECT_EQ(total, 1204u);
    ASSERT_TRUE(LoadFailedNumbers(ctx->db, FailedFilter::NotWhiteListed, std::nullopt, page));
    for (const auto& r : page) EXPECT_EQ(r.status, kFailedNotWhiteListed);
}

// Deletion removes only rows already marked file-made; rows still waiting for an upload file are
// skipped, and the IDs actually removed are reported back.
TEST_F(FailedNumbersTest, DeleteKeepsRowsWaitingForAnUploadFile) {
    const long a = Failed("13800000001", 1, kFailedNotWhiteListed);
    const long b = Failed("13800000002", 1, kFailedFileMade);
    const long c = Failed("13800000003", 1, kFailedNotWhiteListed);
    std::vector<long> deleted;

    // An empty selection fails with a message box.
    EXPECT_FALSE(DeleteFailedNumbers(*ctx, ui, {}, deleted));
    EXPECT_EQ(ui.boxes.back(), "请选择要删除的记录!");

    // A selection holding only waiting rows still succeeds, but deletes nothing and reports
    // nothing.
    ASSERT_TRUE(DeleteFailedNumbers(*ctx, ui, {a, c}, deleted));  // only waiting rows: nothing goes
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 失败号码表"), 3);

    // Refusing the confirmation makes the call fail and keeps every row.
    ui.answer = false;
    EXPECT_FALSE(DeleteFailedNumbers(*ctx, ui, {b}, deleted));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 失败号码表"), 3);

    ui.answer = true;
    // From a mixed selection only the file-made row b is removed and reported; a and c keep their
    // order in the table.
    ASSERT_TRUE(DeleteFailedNumbers(*ctx, ui, {a, b, c}, deleted));
    EXPECT_EQ(deleted, std::vector<long>{b});
    EXPECT_EQ(Rows(), "13800000001=1/非白名单号码;13800000003=1/非白名单号码");
}

TEST_F(FailedNumbersTest, ClearCommandsAskAndClearTheirRows) {
    Failed("13800000001", 1, kFailedNotWhiteListed);
    Failed("13800000002", 1, kFailedFileMade);
    ui.answer = false;
    // With the answer set to false, both commands return false and leave both rows.
    EXPECT_FALSE(ClearFailedNumbersFileMade(*ctx, ui));
    EXPECT_FALSE(ClearFailedNumbers(*ctx, ui));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 失败号码表"), 2);
    ui.answer = true;
    // The file-made clear removes only rows with that status; the full clear then empties the
    // table.
    ASSERT_TRUE(ClearFailedNumbersFileMade(*ctx, ui));
    EXPECT_EQ(Rows(), "13800000001=1/非白名单号码");
    ASSERT_TRUE(ClearFailedNumbers(*ctx, ui));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 失败号码表"), 0);
    // Each command asks its own question on every call, so the refused round and the accepted
    // round record the same two questions twice, in order.
    EXPECT_EQ(ui.questions, (std::vector<std::string>{"您确认是否要清空所有已生成过白名单文件的记录？", "您确认要否清空所有异常记录列表？",
                                                      "您确认是否要清空所有已生成过白名单文件的记录？", "您确认要否清空所有异常记录列表？"}));
}

TEST_F(FailedNumbersTest, CopyAndExport) {
    std::string text;
    EXPECT_FALSE(FailedNumbersToCopy(ui, {}, text));
    EXPECT_EQ(ui.boxes.back(), "请选择要复制手机号码的记录!");
    ASSERT_TRUE(FailedNumbersToCopy(ui, {"13800000001", "13800000002"}, text));
    // Every number is followed by a newline, including the last.
    EXPECT_EQ(text, "13800000001\n13800000002\n");

    const std::string path = tmp.File("异常.xlsx");
    // Exporting an empty table fails with a message box.
    EXPECT_FALSE(ExportFailedNumberList(*ctx, ui, FailedFilter::All, path));
    EXPECT_EQ(ui.boxes.back(), "没有可导出的查询记录!");

    Failed("13800000001", 2, kFailedNotWhiteListed, "2026-03-01 10:00:00");
    Failed("13800000002", 1, kFailedFileMade, "2026-03-02 10:00:00");
    // The filter applies to the export as well. Of the two rows only the not-white-listed one is
    // written, so the sheet holds a header plus one data row, with the number in the third column.
    ASSERT_TRUE(ExportFailedNumberList(*ctx, ui, FailedFilter::NotWhiteListed, path));
    EXPECT_EQ(ui.boxes.back(), "导出查询短信记录到[" + path + "]完成！");
    std::vector<ReadSheet> sheets;
    ASSERT_TRUE(ReadXlsxBack(path, sheets));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].name, "查询记录");
    ASSERT_EQ(sheets[0].rows.size(), 2u);
    EXPECT_EQ(sheets[0].rows[1][2], "13800000001");
}

}  // namespace
}  // namespace dovl::test
