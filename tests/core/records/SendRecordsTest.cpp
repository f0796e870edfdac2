// The send-record list and the detail list on local tables: kind filters, delete and clear by
// batch, the detail fill rules, the detail export, the per-batch and per-day figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "records/SendDetails.h"
#include "records/SendRecords.h"
#include "session/SessionStoreFixture.h"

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

class SendRecordsTest : public OfflineContextTest<AnsweringUi> {
protected:
    // Inserts one batch row with the kind stored in 发送状态 and returns its id. LastInsertId is read
    // straight after the insert, so it is the id of this row.
    long Batch(const std::string& status, int mode, const std::string& time, long sent = 0, long failed = 0,
               const std::string& text = "会议改到周五。【鸥讯】") {
        Exec("INSERT INTO 发送记录表 (发送内容, 发送时间, 发送模式, 发送状态, 发送成功统计, 发送失败统计) VALUES (?, ?, ?, ?, ?, ?)",
             {text, SqlParam::DateText(time), mode, status, sent, failed});
        return static_cast<long>(ctx->db.LastInsertId());
    }
    // Inserts one detail under `batch` at a fixed 09:30:00 time. Status and text are SqlParam, so
    // passing nullptr stores NULL; DetailFillRules uses this for "no stored text" and "no stored
    // status".
    long Detail(long batch, const std::string& number, const SqlParam& status, const SqlParam& text, long parts = 1,
                long failed = 0, int mode = 0, const std::string& smid = "J1") {
        Exec("INSERT INTO 发送记录明细表 (发送组ID, 接收号码, 发送内容, 发送时间, 发送模式, 拆分条数, 失败条数, 发送状态, SMID) "
             "VALUES (?, ?, ?, '2026-03-02 09:30:00', ?, ?, ?, ?, ?)",
             {batch, number, text, mode, parts, failed, status, smid});
        return static_cast<long>(ctx->db.LastInsertId());
    }
    // Loads the list with only the kind boxes set and returns each row's kind in load order.
    // Callers sort the result, because order is not what they check.
    std::vector<std::string> Kinds(const RecordKinds& k) {
        SendRecordFilter f;
        f.kinds = k;
        std::vector<SendRecordRow> rows;
        EXPECT_TRUE(LoadSendRecords(ctx->db, f, rows));
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.kind);
        return out;
    }
};

// One batch of each listed kind plus a mode-2 '已提交' batch, which no box combination brings into
// view. With all three boxes unticked the list is empty rather than unfiltered.
TEST_F(SendRecordsTest, KindBoxesFilterTheListAndScheduledBatchesNeverShow) {
    Batch("普通发送", 0, "2026-03-02 10:00:00");
    Batch("生日短信", 0, "2026-03-01 08:00:00");
    Batch("自定义发送", 1, "2026-03-03 08:00:00");
    Batch("已提交", 2, "2026-04-01 08:00:00");
    struct Case {
        RecordKinds kinds;
        std::vector<std::string> shown;
    } cases[] = {
        {{true, true, true}, {"普通发送", "生日短信", "自定义发送"}},
        {{false, true, true}, {"生日短信", "自定义发送"}},
        {{true, false, false}, {"普通发送"}},
        {{false, false, false}, {}},
    };
    for (const Case& c : cases) {
        auto shown = Kinds(c.kinds);
        // Sorting both sides turns the comparison into a multiset match, independent of the list's
        // time order.
        std::sort(shown.begin(), shown.end());
        auto want = c.shown;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(shown, want);
    }
    EXPECT_EQ(RecordCounterText(3), "记录条数:3");
}

// The two batches are one minute apart across midnight, which puts the 'from' and 'before' bounds
// exactly on a boundary.
TEST_F(SendRecordsTest, TimeSpanAndNumberNarrowTheList) {
    long a = Batch("普通发送", 0, "2026-03-01 23:59:00");
    long b = Batch("普通发送", 0, "2026-03-02 00:00:00");
    Detail(a, "13800000001", "已发送", nullptr);
    Detail(b, "13900000002", "已发送", nullptr);
    SendRecordFilter f;
    // 'from' equal to b's own 00:00:00 still keeps b, so the lower bound is inclusive. 'before'
    // with the same moment keeps only a, so the upper bound is exclusive.
    f.from = ParseDateTime("2026-03-02");
    std::vector<SendRecordRow> rows;
    ASSERT_TRUE(LoadSendRecords(ctx->db, f, rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, b);
    f = {};
    f.before = ParseDateTime("2026-03-02");
    ASSERT_TRUE(LoadSendRecords(ctx->db, f, rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, a);
    f = {};
    f.number = "8000000";  // part of a number
    ASSERT_TRUE(LoadSendRecords(ctx->db, f, rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, a);
    // A bare "%" matches no detail number. The text is compared literally, not used as a LIKE
    // wildcard that would match everything.
    f.number = "%";
    ASSERT_TRUE(LoadSendRecords(ctx->db, f, rows));
    EXPECT_TRUE(rows.empty());
}

TEST_F(SendRecordsTest, DeleteAndClearWorkByBatchAndKeepScheduledDetails) {
    long normal = Batch("普通发送", 0, "2026-03-02 10:00:00");
    long other = Batch("普通发送", 0, "2026-03-02 11:00:00");
    long scheduled = Batch("已提交", 2, "2030-01-01 10:00:00");
    Detail(normal, "13800000001", "已发送", nullptr);
    Detail(other, "13800000002", "已发送", nullptr);
    // The scheduled batch gets one mode-2 detail and one mode-0 detail. Both survive the clear
    // below, so which details are kept follows the batch, not each detail's own mode.
    Detail(scheduled, "13800000003", "已发送", nullptr, 1, 0, 2);
    Detail(scheduled, "23", "发送失败", nullptr, 1, 0, 0);  // a refused detail of the scheduled batch: mode 0

    // An empty selection is refused with a message box before any question is asked.
    EXPECT_FALSE(DeleteSendRecords(*ctx, ui, {}));
    EXPECT_EQ(ui.boxes.back(), "请选择要删除的发送记录!");
    // A declined confirmation returns false and leaves all three batches in place.
    ui.answer = false;
    EXPECT_FALSE(DeleteSendRecords(*ctx, ui, {normal}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 发送记录表"), 3);
    ui.answer = true;
    EXPECT_TRUE(DeleteSendRecords(*ctx, ui, {normal}));
    EXPECT_EQ(ui.questions.back(), "您确认要删除选中的发送记录及所有明细记录？");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 发送记录明细表 WHERE 发送组ID = ?", {normal}), 0);

    // Clearing removes every batch except the scheduled one. The total of 2 details below shows
    // that `other`'s detail went with its batch.
    EXPECT_TRUE(ClearSendRecords(*ctx, ui));
    EXPECT_EQ(ui.questions.back(), "您确认要清空所有发送记录？");
    EXPECT_EQ(One("SELECT GROUP_CONCAT(ID) FROM 发送记录表"), std::to_string(scheduled));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 发送记录明细表 WHERE 发送组ID = ?", {scheduled}), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 发送记录明细表"), 2);
}

TEST_F(SendRecordsTest, DetailFillRules) {
    long normal = Batch("普通发送", 0, "2026-03-02 09:30:00", 0, 0, "下午开会");
    // The 9-character salutation is shown with the batch text appended. The 22-character text is
    // shown alone, so the cut-off between prefix and whole text lies somewhere in that range.
    const std::string salutation = "尊敬的王经理您好：";           // 9 characters: a prefix
    const std::string longText(22, 'x');                         // 22 characters: a text of its own
    long pre = Detail(normal, "13800000001", "已发送", salutation, 1, 0);
    long none = Detail(normal, "13800000002", "已发送", nullptr, 1, 0);
    long own = Detail(normal, "13800000003", "已发送", longText, 1, 0);
    // Stored as 已发送, but 3 of 3 parts failed, so the row is shown as 发送失败.
    long allFailed = Detail(normal, "13800000004", "已发送", nullptr, 3, 3);
    // Stored as 发送失败 with 0 failed parts; the shown failedParts becomes its 2 parts.
    long refused = Detail(normal, "13800000005", "发送失败", nullptr, 2, 0);
    // A NULL status is shown as 已发送.
    long resent = Detail(normal, "13800000006", nullptr, nullptr, 1, 0);
    // The contact gives row `pre` its name, found by matching the receiving number.
    Exec("INSERT INTO 用户表 (组别, 姓名, 手机号码) VALUES (1, '王经理', '13800000001')");

    BatchInfo b;
    ASSERT_TRUE(LoadBatchInfo(ctx->db, normal, b));
    DetailList list;
    ASSERT_TRUE(LoadSendDetails(ctx->db, b, {}, list));
    // Both flags are true for this mode-0 normal batch and false for the mode-1 custom batch
    // further down.
    EXPECT_TRUE(list.shortText);
    EXPECT_TRUE(list.resendEnabled);
    std::map<long, DetailRow> byId;
    for (const auto& r : list.rows) byId[r.id] = r;
    ASSERT_EQ(byId.size(), 6u);
    EXPECT_EQ(byId[pre].text, salutation + "下午开会");
    EXPECT_EQ(byId[pre].name, "王经理");
    EXPECT_EQ(byId[pre].time, "09:30");
    EXPECT_EQ(byId[none].text, "下午开会");
    EXPECT_EQ(byId[own].text, longText);
    EXPECT_EQ(byId[allFailed].status, "发送失败");
    EXPECT_EQ(byId[allFailed].failedParts, 3);
    EXPECT_EQ(byId[refused].status, "发送失败");
    EXPECT_EQ(byId[refused].failedParts, 2);
    EXPECT_EQ(byId[resent].status, "已发送");
    EXPECT_EQ(DetailCounterText(list.rows.size()), "号码个数[6]");

    // The boxes: unticking "已发记录" also hides the re-sent row; "失败记录" hides the stored failures.
    DetailFilter f;
    // With sent unticked only `refused` remains. The shown 发送失败 of allFailed does not keep it, so
    // this box works on the stored status, with NULL counting as sent.
    f.sent = false;
    ASSERT_TRUE(LoadSendDetails(ctx->db, b, f, list));
    ASSERT_EQ(list.rows.size(), 1u);
    EXPECT_EQ(list.rows[0].id, refused);
    f = {};
    f.failed = false;
    ASSERT_TRUE(LoadSendDetails(ctx->db, b, f, list));
    EXPECT_EQ(list.rows.size(), 5u);
    // All three DetailFilter fields false: nothing is shown.
    ASSERT_TRUE(LoadSendDetails(ctx->db, b, {false, false, false}, list));
    EXPECT_TRUE(list.rows.empty());

    // Nothing is joined for a personalised batch; every row of a cancelled batch shows "已取消"
    // (unless all of its parts failed).
    long custom = Batch("自定义发送", 1, "2026-03-02 09:30:00", 0, 0, "{z}:您好");
    // The custom batch's detail text is shown exactly as stored. It is not joined with the batch
    // text, even though it is shorter than the 9-character prefix above.
    Detail(custom, "13800000007", "已发送", "张总:", 1, 0, 1);
    ASSERT_TRUE(LoadBatchInfo(ctx->db, custom, b));
    ASSERT_TRUE(LoadSendDetails(ctx->db, b, {}, list));
    ASSERT_EQ(list.rows.size(), 1u);
    EXPECT_EQ(list.rows[0].text, "张总:");
    EXPECT_FALSE(list.shortText);
    EXPECT_FALSE(list.resendEnabled);
    // In the cancelled batch, the stored 已发送 detail is shown as 已取消 too.
    long cancelled = Batch("已取消", 2, "2030-01-01 10:00:00");
    Detail(cancelled, "13800000008", "已发送", nullptr, 1, 0, 2);
    Detail(cancelled, "13800000009", "已取消", nullptr, 1, 0, 2);
    ASSERT_TRUE(LoadBatchInfo(ctx->db, cancelled, b));
    ASSERT_TRUE(LoadSendDetails(ctx->db, b, {}, list));
    ASSERT_EQ(list.rows.size(), 2u);
    for (const auto& r : list.rows) EXPECT_EQ(r.status, "已取消");
}

TEST_F(SendRecordsTest, DetailExportWritesEveryRowWithTheJoinedTexts) {
    long normal = Batch("普通发送", 0, "2026-03-02 09:30:00", 0, 0, "下午开会");
    const std::string longPrefix(30, 'y');
    Detail(normal, "13800000001", "已发送", "王经理：", 1, 0);
    // The export is compared as a multiset, so collapsing these two identical rows into one would
    // fail.
    Detail(normal, "13800000002", "已发送", "王经理：", 1, 0);  // the same row twice: both stay
    Detail(normal, "13800000003", "已发送", nullptr, 1, 0);
    Detail(normal, "13800000004", "已发送", longPrefix, 1, 0);
    Detail(normal, "13800000005", "发送失败", nullptr, 1, 1);
    BatchInfo b;
    ASSERT_TRUE(LoadBatchInfo(ctx->db, normal, b));
    DetailList list;
    ASSERT_TRUE(LoadSendDetails(ctx->db, b, {}, list));
    RecordTable t;
    // The list's shortText is passed on, so the export joins texts the same way the list does.
    ASSERT_TRUE(LoadSendDetailExport(ctx->db, b, {}, list.shortText, t));
    ASSERT_EQ(t.rows.size(), 5u);
    EXPECT_EQ(t.header[4], "发送内容");
    std::multiset<std::string> exported, shown;
    // Columns 3 and 4 are 接收号码 and 发送内容, matching the header checked in the file below.
    for (const auto& r : t.rows) exported.insert(r[3] + "|" + r[4]);
    for (const auto& r : list.rows) shown.insert(r.number + "|" + r.text);
    EXPECT_EQ(exported, shown);
    EXPECT_EQ(t.rows.front()[0], "发送失败");  // ordered by status
    DetailFilter f;
    f.failed = false;
    // Unticking failed drops the one stored failure: 5 rows become 4.
    ASSERT_TRUE(LoadSendDetailExport(ctx->db, b, f, list.shortText, t));
    EXPECT_EQ(t.rows.size(), 4u);

    // The file: both identical rows, the long text whole, the sheet's header first.
    ASSERT_TRUE(ExportSendDetails(*ctx, ui, b, {}, list, tmp.File("明细.csv")));
    EXPECT_EQ(ui.boxes.back(), "导出明细记录到[" + tmp.File("明细.csv") + "]完成！");
    std::ifstream in(tmp.File("明细.csv"), std::ios::binary);
    const std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(csv.find("发送状态,发送时间,姓名,接收号码,发送内容,拆分条数,失败条数"), std::string::npos);
    size_t joined = 0;
    // The search resumes one byte past each hit, so both joined texts are counted.
    for (size_t at = csv.find("王经理：下午开会"); at != std::string::npos; at = csv.find("王经理：下午开会", at + 1)) ++joined;
    EXPECT_EQ(joined, 2u);
    // The 30-character text is followed directly by the comma. It is written whole and not joined
    // with the batch text.
    EXPECT_NE(csv.find(longPrefix + ","), std::string::npos);
    // An empty DetailList is refused even though the batch still has details in the table.
    EXPECT_FALSE(ExportSendDetails(*ctx, ui, b, {}, DetailList{}, tmp.File("空.csv")));
    EXPECT_EQ(ui.boxes.back(), "没有可导出的明细记录!");
}

TEST_F(SendRecordsTest, RecordExportWritesEveryKindWhateverTheBoxes) {
    Batch("普通发送", 0, "2026-03-02 10:00:00", 3, 1, "普通内容");
    Batch("生日短信", 0, "2026-03-01 10:00:00", 2, 0, "生日内容");
    Batch("已提交", 2, "2030-01-01 10:00:00", 5, 0, "定时内容");
    // With 0 as the third argument the export is refused and no file is created. With 1 it writes
    // every kind except the mode-2 '已提交' batch.
    EXPECT_FALSE(ExportSendRecords(*ctx, ui, 0, tmp.File("r.csv")));
    EXPECT_EQ(ui.boxes.back(), "没有可导出的发送记录!");
    EXPECT_FALSE(std::filesystem::exists(tmp.File("r.csv")));
    ASSERT_TRUE(ExportSendRecords(*ctx, ui, 1, tmp.File("r.csv")));
    std::ifstream in(tmp.File("r.csv"), std::ios::binary);
    const std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(csv.find("发送状态,发送内容,发送时间,发送成功统计,发送失败统计"), std::string::npos);
    // 03-01 sorts before 03-02, so rows follow time, not insertion order.
    EXPECT_LT(csv.find("生日内容"), csv.find("普通内容"));  // by time
    EXPECT_EQ(csv.find("定时内容"), std::string::npos);
}

TEST_F(SendRecordsTest, DeleteDetailsAsksAndRemovesOnlyTheSelection) {
    long batch = Batch("普通发送", 0, "2026-03-02 09:30:00");
    long a = Detail(batch, "13800000001", "已发送", nullptr);
    Detail(batch, "13800000002", "已发送", nullptr);
    EXPECT_FALSE(DeleteSendDetails(*ctx, ui, {}));
    EXPECT_EQ(ui.boxes.back(), "请选择要删除的明细记录!");
    // Only the selected detail is removed; the batch's other detail stays.
    EXPECT_TRUE(DeleteSendDetails(*ctx, ui, {a}));
    EXPECT_EQ(ui.questions.back(), "您确认要删除选中的所有明细记录？");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 发送记录明细表 WHERE 发送组ID = ?", {batch}), 1);
}

// Delivered is the fourth value minus the failures, with failures capped at the fourth value: 10
// and 3 give 7 and 3, while 4 and 9 give 0 and 4. A mode-2 '已提交' batch puts all 6 in pending;
// '已执行' splits like a sent batch.
TEST_F(SendRecordsTest, BatchFiguresSplitTheParts) {
    struct Case {
        SendRecordRow row;
        BatchFigures want;
    } cases[] = {
        {{1, "普通发送", "", 10, 3, "", 0}, {7, 3, 0}},
        {{2, "普通发送", "", 4, 9, "", 0}, {0, 4, 0}},  // more failures than parts: capped
        {{3, "已提交", "", 6, 0, "", 2}, {0, 0, 6}},
        {{4, "已执行", "", 6, 1, "", 2}, {5, 1, 0}},
    };
    for (const Case& c : cases) {
        BatchFigures f = FiguresOf(c.row);
        EXPECT_EQ(f.delivered, c.want.delivered) << c.row.id;
        EXPECT_EQ(f.failed, c.want.failed) << c.row.id;
        EXPECT_EQ(f.pending, c.want.pending) << c.row.id;
    }
}

// The window is the 30 days ending on the moment's day, 03-01 through 03-30. A day with no batches
// still gets its own entry.
TEST_F(SendRecordsTest, DailyFiguresCountThirtyDaysWithoutCancelledBatches) {
    // This batch falls after the 12:00 moment but on the same day, so it still counts. Day 03-30
    // gets 10 + 5 = 15.
    Batch("普通发送", 0, "2026-03-30 23:59:59", 10, 2);
    Batch("普通发送", 0, "2026-03-30 08:00:00", 5, 1);
    Batch("生日短信", 0, "2026-03-01 00:00:00", 7, 0);   // the first of the 30 days
    Batch("普通发送", 0, "2026-02-28 23:59:59", 100, 0);  // one day too early
    Batch("已取消", 2, "2026-03-15 10:00:00", 50, 0);
    // The executed mode-2 batch counts on 03-15, index 14. The cancelled batch on the same day
    // adds nothing.
    Batch("已执行", 2, "2026-03-15 10:00:00", 8, 8);
    Batch("已提交", 2, "2026-03-31 10:00:00", 9, 0);      // tomorrow: not yet
    std::vector<DayFigures> days;
    ASSERT_TRUE(LoadDailyFigures(ctx->db, *ParseDateTime("2026-03-30 12:00"), 30, days));
    ASSERT_EQ(days.size(), 30u);
    EXPECT_EQ(days.front().day, "2026-03-01");
    EXPECT_EQ(days.back().day, "2026-03-30");
    long sent = 0, failed = 0;
    for (const auto& d : days) {
        sent += d.sent;
        failed += d.failed;
    }
    EXPECT_EQ(sent, 10 + 5 + 7 + 8);
    EXPECT_EQ(failed, 2 + 1 + 8);
    EXPECT_EQ(days.back().sent, 15);
    EXPECT_EQ(days.front().sent, 7);
    EXPECT_EQ(days[14].day, "2026-03-15");
    EXPECT_EQ(days[14].sent, 8);
}

TEST_F(SendRecordsTest, OlderDatabasesGetTheRecordIndexes) {
    Exec("DROP INDEX 发送记录表_发送时间");
    Exec("DROP INDEX 发送记录明细表_发送组ID");
    // The upgrade recreates both dropped indexes, adds the failed-number table, and is idempotent.
    ASSERT_TRUE(UpgradeAccountDatabase(ctx->db));
    ASSERT_TRUE(UpgradeAccountDatabase(ctx->db));  // a second open changes nothing
    EXPECT_EQ(Count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                    "('发送记录表_发送时间', '发送记录明细表_发送组ID', '发送记录明细表_接收号码', '发送记录明细表_发送时间')"),
              4);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM sqlite_master WHERE name = '失败号码表'"), 1);
}

}  // namespace
}  // namespace dovl::test
