// The scheduled list, the reply list, the record query and the advanced contact search over a
// local database (the cancel requests themselves run against dovl-sim in the e2e tests).
#include <gtest/gtest.h>

#include "addressbook/AddressBookFixture.h"
#include "records/ContactSearch.h"
#include "records/RecordQuery.h"
#include "records/ReplyRecords.h"
#include "records/ScheduledList.h"
#include "service/ServiceClient.h"
#include "support/WorkbookReadBack.h"

namespace dovl::test {
namespace {

// Extends the address-book fixture with a service client rooted at the temporary directory. Cancel
// and answer paths are exercised here only where they return before any request is made.
class RecordsTest : public AddressBookTest {
protected:
    void SetUp() override {
        AddressBookTest::SetUp();
        client = std::make_unique<ServiceClient>(tmp.Dir(), 200, 200);
    }
    // Inserts a batch into the send record table with its failure count fixed at 1 and returns the
    // new ID, read back as MAX(ID). The scheduled export expects that fixed 1 in its last column.
    int Batch(int mode, const std::string& status, const std::string& time, const std::string& text = "批次内容",
              int accepted = 10, const std::string& smid = "") {
        Exec("INSERT INTO 发送记录表 (发送内容, 发送时间, 发送模式, 发送状态, 发送成功统计, 发送失败统计, SMID) VALUES (?, ?, ?, ?, ?, 1, ?)",
             {text, SqlParam::DateText(time), mode, status, accepted, smid});
        return std::stoi(One("SELECT MAX(ID) FROM 发送记录表"));
    }
    // Adds one detail row to a batch with one split part and no failures. The text defaults to an
    // empty SqlParam, which the query tests use for details that carry no text of their own.
    void Detail(int batch, int mode, const std::string& number, const std::string& time, const SqlParam& text = {},
                const std::string& status = "已发送") {
        Exec("INSERT INTO 发送记录明细表 (发送组ID, 接收号码, 发送内容, 发送时间, 发送模式, 发送状态, 拆分条数, 失败条数) "
             "VALUES (?, ?, ?, ?, ?, ?, 1, 0)",
             {batch, number, text, SqlParam::DateText(time), mode, status});
    }
    void Reply(const std::string& number, const std::string& text, const std::string& time) {
        Exec("INSERT INTO 回复记录表 (回复号码, 回复内容, 回复时间) VALUES (?, ?, ?)", {number, text, SqlParam::DateText(time)});
    }
    int DetailsOf(int batch) { return Count("SELECT COUNT(*) FROM 发送记录明细表 WHERE 发送组ID = ?", {batch}); }
    // Midnight of the given day, for query and filter bounds where only the date should matter.
    static DateTime Day(int y, int m, int d) { return DateTime{y, m, d, 0, 0, 0}; }

    std::unique_ptr<ServiceClient> client;
};

// ---- scheduled list

TEST_F(RecordsTest, ScheduledListShowsSentCountOnlyOnceExecuted) {
    Batch(0, "普通发送", "2026-01-01 08:00:00");  // not scheduled: not listed
    // Mode 2 marks scheduled batches. The submitted batch has the later time and 12 accepted; the
    // executed one has 7.
    int submitted = Batch(2, "已提交", "2026-03-01 09:30:00", "a", 12);
    int executed = Batch(2, "已执行", "2026-02-01 09:30:00", "b", 7);
    ScheduledList list(*ctx, *client, ui);
    ASSERT_TRUE(list.Refresh());
    ASSERT_EQ(list.Rows().size(), 2u);
    EXPECT_EQ(list.Rows()[0].id, executed);  // by time
    EXPECT_EQ(list.Rows()[0].sent, 7);
    EXPECT_EQ(list.Rows()[0].time, "2026-02-01 09:30");
    EXPECT_EQ(list.Rows()[1].id, submitted);
    EXPECT_EQ(list.Rows()[1].submitted, 12);
    // A batch still only submitted shows its submitted count and a sent count of 0; only an
    // executed batch reports its accepted count as sent.
    EXPECT_EQ(list.Rows()[1].sent, 0);
    EXPECT_EQ(list.CounterText(), "记录条数:2");
}

TEST_F(RecordsTest, SmidLosesTheSemicolonsAroundIt) {
    const std::pair<const char*, const char*> cases[] = {
        {";5001;", "5001"}, {"5001;;", "5001"}, {"5001", "5001"}, {";;5001", ";5001"}, {"1;2;", "1;2"}, {";", ""}, {"", ""}};
    // The cases show that every trailing ";" is removed but only one leading ";", so ";;5001"
    // keeps one and ";" becomes empty.
    for (const auto& [in, want] : cases) EXPECT_EQ(ScheduledList::TrimSmid(in), want) << in;
}

TEST_F(RecordsTest, DeleteTakesEverySelectedRowButKeepsSubmittedOnes) {
    int executed = Batch(2, "已执行", "2026-02-01 09:00:00");
    int submitted = Batch(2, "已提交", "2026-02-02 09:00:00");
    int cancelled = Batch(2, "已取消", "2026-02-03 09:00:00");
    for (int b : {executed, submitted, cancelled}) Detail(b, 2, "13800000001", "2026-02-01 09:00:00");
    ScheduledList list(*ctx, *client, ui);
    // The submitted batch is first in the selection: the others still go.
    EXPECT_TRUE(list.Delete({submitted, executed, cancelled}));
    // The refusal for the submitted batch is shown as a box, yet the call still returns true
    // because other rows were deleted.
    EXPECT_EQ(ui.LastBox(), "已提交到服务器尚未执行的记录不能被删除!");
    // Only the submitted batch is left among mode-2 batches, and the details of the deleted
    // batches went with them.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 发送记录表 WHERE 发送模式 = 2"), 1);
    EXPECT_EQ(DetailsOf(submitted), 1);
    EXPECT_EQ(DetailsOf(executed) + DetailsOf(cancelled), 0);
    // Delete reloads the list itself, so Rows reflects the table without a separate Refresh.
    ASSERT_EQ(list.Rows().size(), 1u);

    ui.boxes.clear();
    EXPECT_FALSE(list.Delete({}));
    EXPECT_EQ(ui.LastBox(), "请选择要删除的定时列表记录!");
    // answers is consumed per question; false refuses this confirmation and nothing is deleted.
    ui.answers = {false};
    EXPECT_FALSE(list.Delete({submitted}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 发送记录表 WHERE 发送模式 = 2"), 1);
}

TEST_F(RecordsTest, ClearKeepsSubmittedBatchesAndTheirDetails) {
    int submitted = Batch(2, "已提交", "2026-02-02 09:00:00");
    int e1 = Batch(2, "已执行", "2026-02-01 09:00:00");
    int e2 = Batch(2, "已执行", "2026-02-03 09:00:00");
    int normal = Batch(0, "普通发送", "2026-02-03 09:00:00");
    // Every batch gets one detail, so the checks below can tell whose details a clear removed.
    for (int b : {submitted, e1, e2, normal}) Detail(b, b == normal ? 0 : 2, "13800000001", "2026-02-01 09:00:00");
    ScheduledList list(*ctx, *client, ui);
    ui.answers = {false};
    // The first clear is refused and removes nothing.
    EXPECT_FALSE(list.Clear());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 发送记录表"), 4);
    EXPECT_TRUE(list.Clear());
    // Executed scheduled batches and their details are gone. The submitted batch and the normal
    // mode-0 batch keep theirs, since Clear touches only scheduled batches that are no longer
    // submitted.
    EXPECT_EQ(One("SELECT ID FROM 发送记录表 WHERE 发送模式 = 2"), std::to_string(submitted));
    EXPECT_EQ(DetailsOf(submitted), 1);
    EXPECT_EQ(DetailsOf(e1) + DetailsOf(e2), 0);
    EXPECT_EQ(DetailsOf(normal), 1);
    EXPECT_EQ(list.Rows().size(), 1u);
}

// Neither batch is still submitted, so CancelAll sends no request. It still reports the
// confirmation as given and calls the refreshBalance hook once.
TEST_F(RecordsTest, CancelSkipsBatchesThatAreNoLongerSubmitted) {
    Batch(2, "已执行", "2026-02-01 09:00:00", "x", 1, "5001");
    Batch(2, "已取消", "2026-02-02 09:00:00", "y", 1, "5002");
    ScheduledList list(*ctx, *client, ui);
    int balanceRefreshes = 0;
    list.refreshBalance = [&] { ++balanceRefreshes; };
    ScheduledCancelOutcome out = list.CancelAll();
    EXPECT_TRUE(out.confirmed);
    EXPECT_EQ(out.requested, 0);  // nothing went to the service
    EXPECT_EQ(balanceRefreshes, 1);
    // An empty selection is refused before any question, with its own message.
    EXPECT_FALSE(list.CancelSelected({}).confirmed);
    EXPECT_EQ(ui.LastBox(), "请选中要取消的定时任务!");
}

// ---- replies

TEST_F(RecordsTest, ReplyListNamesContactsAndAnswersEachSenderOnce) {
    Contact(1, "13800000001", "张三");
    Reply("13800000001", "收到", "2026-03-02 10:00:00");
    Reply("13900000002", "好的", "2026-03-01 10:00:00");
    Reply("13800000001", "再见", "2026-03-03 10:00:00");
    ReplyRecords replies(*ctx, *client, ui);
    ASSERT_TRUE(replies.Refresh());
    // Rows come oldest first by reply time: 13900000002 on 3-01, then the two replies from
    // 13800000001. The first of those gets the contact's name and a minute-precision time.
    ASSERT_EQ(replies.Rows().size(), 3u);
    EXPECT_EQ(replies.Rows()[0].number, "13900000002");
    EXPECT_EQ(replies.Rows()[0].name, "");  // not a contact
    EXPECT_EQ(replies.Rows()[1].name, "张三");
    EXPECT_EQ(replies.Rows()[1].time, "2026-03-02 10:00");

    std::vector<std::string> numbers;
    // The IDs are passed in reverse order and two share a sender, yet each number appears only
    // once.
    ASSERT_TRUE(replies.SendersOf({replies.Rows()[2].id, replies.Rows()[1].id, replies.Rows()[0].id}, numbers));
    EXPECT_EQ(numbers, (std::vector<std::string>{"13800000001", "13900000002"}));

    // Answering offline sends nothing and says why.
    EXPECT_EQ(replies.Answer({replies.Rows()[0].id}, "谢谢"), 0);
    EXPECT_EQ(ui.LastBox(), "请先登录！");

    // Delete and Clear reload the rows, so the counter follows at once.
    ASSERT_TRUE(replies.Delete({replies.Rows()[0].id}));
    EXPECT_EQ(replies.Rows().size(), 2u);
    EXPECT_EQ(replies.CounterText(), "记录条数:2");
    ASSERT_TRUE(replies.Clear());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 回复记录表"), 0);
}

TEST_F(RecordsTest, ReplyFilterTakesWholeDaysAndPartOfTheNumber) {
    Reply("13800000001", "a", "2026-03-01 00:00:00");
    Reply("13800000001", "b", "2026-03-02 23:59:59");
    Reply("13800000001", "c", "2026-03-03 00:00:00");
    Reply("13900000002", "d", "2026-03-02 12:00:00");
    ReplyRecords replies(*ctx, *client, ui);
    ReplyFilter f;
    f.from = DateTime{2026, 3, 1, 15, 0, 0};  // the time of day does not count
    // The end bound is a whole day too, so 23:59:59 on 3-02 is inside and 00:00 on 3-03 is not.
    // The number filter matches a part, which excludes 13900000002.
    f.to = Day(2026, 3, 2);
    f.number = "138";
    ASSERT_TRUE(replies.Refresh(f));
    std::vector<std::string> texts;
    for (const ReplyRow& r : replies.Rows()) texts.push_back(r.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b"}));
}

// ---- record query

TEST_F(RecordsTest, QuerySpanIncludesTheWholeEndDayAndNothingAfter) {
    int b = Batch(0, "普通发送", "2026-03-01 00:00:00", "正文");
    // Four details straddle the midnight boundaries of 3-01 to check both ends of the span.
    Detail(b, 0, "13800000001", "2026-02-28 23:59:59");
    Detail(b, 0, "13800000002", "2026-03-01 00:00:00");
    Detail(b, 0, "13800000003", "2026-03-01 23:59:59");
    Detail(b, 0, "13800000004", "2026-03-02 00:00:00");
    struct Case {
        DateTime start, end;
        std::vector<std::string> numbers;
    };
    // In the second case the start time of day is after the end time of day on the same date. Only
    // dates count, so it is still the whole of 3-01 and is not refused as an end before the start.
    const Case cases[] = {
        {Day(2026, 3, 1), Day(2026, 3, 1), {"13800000002", "13800000003"}},  // one day, whole
        {DateTime{2026, 3, 1, 18, 0, 0}, DateTime{2026, 3, 1, 6, 0, 0}, {"13800000002", "13800000003"}},
        {Day(2026, 2, 28), Day(2026, 3, 1), {"13800000001", "13800000002", "13800000003"}},
        {Day(2026, 3, 2), Day(2026, 3, 5), {"13800000004"}},
        {Day(2026, 3, 3), Day(2026, 3, 5), {}},
    };
    for (const Case& c : cases) {
        RecordQuery q(*ctx, ui);
        RecordQueryInput in;
        in.start = c.start;
        in.end = c.end;
        ASSERT_TRUE(q.Run(in));
        std::vector<std::string> got;
        // For sent records the number is in cells[3].
        for (const RecordRow& r : q.Rows()) got.push_back(r.cells[3]);
        EXPECT_EQ(got, c.numbers) << c.start.ToString() << " .. " << c.end.ToString();
    }
}

TEST_F(RecordsTest, QueryRefusesApostrophesAndAnEndBeforeTheStart) {
    int b = Batch(0, "普通发送", "2026-03-01 00:00:00");
    Detail(b, 0, "13800000001", "2026-03-01 10:00:00");
    RecordQuery q(*ctx, ui);
    RecordQueryInput in;
    // A valid run first, so each refusal below can be checked against a result that must survive
    // it.
    in.start = in.end = Day(2026, 3, 1);
    ASSERT_TRUE(q.Run(in));
    ASSERT_EQ(q.Rows().size(), 1u);
    struct Case {
        std::string name, number;
        DateTime end;
        const char* message;
    };
    // The query refuses an apostrophe in the name or the number; the contact search further down
    // binds it instead. The end date is compared by day.
    const Case cases[] = {
        {"O'Neil", "", Day(2026, 3, 1), "查询内容不能包含[']符号!"},
        {"", "138'", Day(2026, 3, 1), "查询内容不能包含[']符号!"},
        {"", "", Day(2026, 2, 28), "结束时间不能早于开始时间!"},
    };
    for (const Case& c : cases) {
        RecordQueryInput bad = in;
        bad.name = c.name;
        bad.number = c.number;
        bad.end = c.end;
        EXPECT_FALSE(q.Run(bad));
        EXPECT_EQ(ui.LastBox(), c.message);
        EXPECT_EQ(q.Rows().size(), 1u);  // the earlier result stays
    }
}

TEST_F(RecordsTest, QueryByTypeModeStatusNameAndNumber) {
    Contact(1, "13800000001", "张三");
    Contact(1, "13800000002", "李四");
    int normal = Batch(0, "普通发送", "2026-03-01 09:00:00", "正文");
    int custom = Batch(1, "自定义发送", "2026-03-01 09:00:00", "");
    int scheduled = Batch(2, "已提交", "2026-03-01 20:00:00", "定时正文");
    // The detail text is placed before the batch text, so this row reads as the greeting followed
    // by the batch body.
    Detail(normal, 0, "13800000001", "2026-03-01 09:00:00", "张先生：");
    // A detail with no text of its own and a failed status shows only the batch text, and the
    // status filter below finds it alone.
    Detail(normal, 0, "13800000002", "2026-03-01 09:00:00", {}, "发送失败");
    Detail(custom, 1, "13800000001", "2026-03-01 09:00:00", "个性内容");
    Detail(scheduled, 2, "13800000001", "2026-03-01 20:00:00");
    // Each run uses a fresh query over 3-01, so results from earlier calls cannot leak in.
    auto run = [&](RecordType type, const std::string& status, const std::string& name, const std::string& number) {
        RecordQuery q(*ctx, ui);
        RecordQueryInput in;
        in.type = type;
        in.status = status;
        in.name = name;
        in.number = number;
        in.start = in.end = Day(2026, 3, 1);
        EXPECT_TRUE(q.Run(in));
        return q.Rows();
    };
    auto sent = run(RecordType::Sent, kAllStatuses, "", "");
    ASSERT_EQ(sent.size(), 2u);  // the personalised send (mode 1) is not a 发送记录 row
    EXPECT_EQ(sent[0].cells, (std::vector<std::string>{"已发送", "2026-03-01 09:00", "张三", "13800000001", "张先生：正文"}));
    EXPECT_EQ(sent[1].cells[4], "正文");
    EXPECT_EQ(run(RecordType::Sent, "发送失败", "", "").size(), 1u);
    // The name filter matches part of the contact name and reaches details through the contact
    // table.
    EXPECT_EQ(run(RecordType::Sent, kAllStatuses, "李", "").size(), 1u);
    // The number filter matches any part of the number, not only the start.
    EXPECT_EQ(run(RecordType::Sent, kAllStatuses, "", "0002").size(), 1u);
    EXPECT_EQ(run(RecordType::Sent, kAllStatuses, "%", "").size(), 0u);  // a wildcard is a plain character
    auto timed = run(RecordType::Scheduled, kAllStatuses, "", "");
    ASSERT_EQ(timed.size(), 1u);
    EXPECT_EQ(timed[0].cells[4], "定时正文");  // scheduled details carry no text of their own
}

TEST_F(RecordsTest, QueryReceivedAndFailedNumbers) {
    Contact(1, "13800000001", "张三");
    Reply("13800000001", "收到", "2026-03-01 10:00:00");
    Reply("13900000009", "谁？", "2026-03-01 11:00:00");
    RecordQuery q(*ctx, ui);
    RecordQueryInput in;
    in.type = RecordType::Received;
    in.start = in.end = Day(2026, 3, 1);
    ASSERT_TRUE(q.Run(in));
    ASSERT_EQ(q.Rows().size(), 2u);
    // Received rows come oldest first; a number with no contact gets an empty name cell.
    EXPECT_EQ(q.Rows()[1].cells, (std::vector<std::string>{"2026-03-01 11:00", "", "13900000009", "谁？"}));

    // The failed-number table is created on demand, so it is ensured before the direct inserts.
    ASSERT_TRUE(EnsureFailedNumberTable(ctx->db));
    Exec("INSERT INTO 失败号码表 (手机号码, 数量, 状态, 接收时间) VALUES ('13800000001', 3, '非白名单号码', ?)",
         {SqlParam::DateText("2026-03-01 08:00:00")});
    Exec("INSERT INTO 失败号码表 (手机号码, 数量, 状态, 接收时间) VALUES ('13700000001', 1, '已生成过白名单文件', ?)",
         {SqlParam::DateText("2026-03-01 09:00:00")});
    in.type = RecordType::Failed;
    in.status = "非白名单号码";
    ASSERT_TRUE(q.Run(in));
    ASSERT_EQ(q.Rows().size(), 1u);
    // Failed rows put name and number first, then the count, the time cut to minutes, and the
    // status.
    EXPECT_EQ(q.Rows()[0].cells, (std::vector<std::string>{"张三", "13800000001", "3", "2026-03-01 08:00", "非白名单号码"}));
    in.status = kAllStatuses;
    ASSERT_TRUE(q.Run(in));
    EXPECT_EQ(q.Rows().size(), 2u);
    EXPECT_EQ(q.Rows()[0].cells[1], "13700000001");  // newest first

    // Without a group only three record types are offered; with one, Failed is added last.
    ctx->session.RsGroupid = 0;
    EXPECT_EQ(RecordTypesFor(*ctx).size(), 3u);
    ctx->session.RsGroupid = 5;
    EXPECT_EQ(RecordTypesFor(*ctx).back(), RecordType::Failed);
}

// ---- exports

TEST_F(RecordsTest, ExportsWriteTheirSheetsAndRefuseAnEmptyList) {
    ScheduledList scheduled(*ctx, *client, ui);
    ReplyRecords replies(*ctx, *client, ui);
    RecordQuery query(*ctx, ui);
    ASSERT_TRUE(scheduled.Refresh());
    ASSERT_TRUE(replies.Refresh());
    const std::string path = tmp.File("out.xlsx");
    // Each export refuses an empty list with its own message.
    EXPECT_FALSE(scheduled.Export(path));
    EXPECT_EQ(ui.LastBox(), "没有可导出的定时列表记录!");
    EXPECT_FALSE(replies.Export(path));
    EXPECT_EQ(ui.LastBox(), "没有可导出的回复记录!");
    EXPECT_FALSE(query.Export(path));
    EXPECT_EQ(ui.LastBox(), "没有可导出的查询记录!");

    Batch(2, "已提交", "2026-03-01 20:00:00", "定时正文", 4);
    Contact(1, "13800000001", "张三");
    // The apostrophe in the reply text checks that exports write text as given.
    Reply("13800000001", "It's ok", "2026-03-01 10:00:00");
    struct Case {
        std::function<bool(const std::string&)> run;
        std::string done, sheet;
        std::vector<std::string> header, first;
    };
    // Each case reloads its rows before exporting, because the earlier empty Refresh left nothing
    // to write. The scheduled sheet keeps seconds in its time, while the query sheet keeps the
    // minute text shown in the rows.
    const Case cases[] = {
        {[&](const std::string& p) { return scheduled.Refresh() && scheduled.Export(p); }, "导出定时列表记录到[", "定时记录",
         {"发送状态", "发送内容", "发送时间", "发送成功统计", "发送失败统计"}, {"已提交", "定时正文", "2026-03-01 20:00:00", "4", "1"}},
        {[&](const std::string& p) { return replies.Refresh() && replies.Export(p); }, "导出回复记录到[", "回复记录",
         {"姓名", "回复内容", "回复时间", "回复号码"}, {"张三", "It's ok", "2026-03-01 10:00:00", "13800000001"}},
        {[&](const std::string& p) {
             RecordQueryInput in;
             in.type = RecordType::Received;
             in.start = in.end = Day(2026, 3, 1);
             return query.Run(in) && query.Export(p);
         },
         "导出查询短信记录到[", "查询记录", {"时间", "姓名", "手机号码", "短信内容"}, {"2026-03-01 10:00", "张三", "13800000001", "It's ok"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A separate file per case keeps one sheet per file, so sheets.size() stays 1.
        const std::string file = tmp.File("export" + std::to_string(++n) + ".xlsx");
        // On failure the last box is printed to show which refusal was hit.
        ASSERT_TRUE(c.run(file)) << ui.LastBox();
        EXPECT_EQ(ui.LastBox(), c.done + file + "]完成！");
        std::vector<ReadSheet> sheets;
        ASSERT_TRUE(ReadXlsxBack(file, sheets));
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0].name, c.sheet);
        ASSERT_EQ(sheets[0].rows.size(), 2u);
        EXPECT_EQ(sheets[0].rows[0], c.header);
        EXPECT_EQ(sheets[0].rows[1], c.first);
    }
}

// ---- advanced contact search

class ContactSearchTest : public RecordsTest {
protected:
    // Builds the condition, scopes it to a folder (0 covers every folder in these tests), and runs
    // it through the contact list. Returns the numbers in list order, failing the test if building
    // the condition or the search itself fails.
    std::vector<std::string> Find(const ContactSearchInput& in, int folder = 0) {
        ContactCondition c;
        EXPECT_TRUE(BuildContactCondition(*ctx, ui, in, c)) << ui.LastBox();
        std::vector<SqlParam> params;
        const std::string where = ScopedContactCondition(c, folder, params);
        ContactList list(*ctx, ui);
        EXPECT_TRUE(list.SearchWhere(where, params));
        EXPECT_TRUE(list.IsSearchResult());
        std::vector<std::string> out;
        for (const ContactRow& r : list.Rows()) out.push_back(r.number);
        return out;
    }
};

TEST_F(ContactSearchTest, ConditionsJoinedAndLimitedToTheFolderAsAWhole) {
    int a = Folder("甲");
    int b = Folder("乙");
    Contact(a, "13800000001", "王五");
    Contact(b, "13800000002", "王六");
    Contact(a, "13900000003", "赵七");
    // Reference lists the 乙 contact in 甲 as well, so the folder scope must follow references and
    // not only the owning folder.
    Reference(a, "13800000002");  // listed in 甲 too
    Contact(b, "13900000004", "钱八");
    Contact(b, "13700000005", "王九");

    ContactSearchInput any;
    any.name = "王";
    any.number = "139";
    any.matchAll = false;
    // With matchAll false the conditions are ORed: the three contacts named 王 plus the two numbers
    // containing 139, five in all.
    EXPECT_EQ(Find(any),
              (std::vector<std::string>{"13800000001", "13800000002", "13900000003", "13900000004", "13700000005"}));
    // Within 甲, "王 OR 139" must not bring in 王九 or 钱八 of 乙.
    EXPECT_EQ(Find(any, a), (std::vector<std::string>{"13800000001", "13800000002", "13900000003"}));
    ContactSearchInput all = any;
    // With matchAll true no contact has both 王 and 139.
    all.matchAll = true;
    EXPECT_TRUE(Find(all).empty());
    // Every number contains "0000", so within 乙 this keeps the two 王 contacts, and 钱八 drops out by
    // name.
    all.number = "0000";
    EXPECT_EQ(Find(all, b), (std::vector<std::string>{"13800000002", "13700000005"}));
}

TEST_F(ContactSearchTest, StatusBirthdayApostropheAndRefusals) {
    int f = Folder("客户");
    Contact(f, "13800000001", "O'Brien");      // NULL status: subscribed
    Contact(f, "13800000002", "乙", "退订");
    // Only the second contact gets a birthday; the first keeps none.
    Exec("UPDATE 用户表 SET 生日 = ? WHERE 手机号码 = '13800000002'", {SqlParam::DateText("1990-05-06")});

    struct Case {
        std::string name, status;
        std::optional<DateTime> birthday;
        std::vector<std::string> found;
    };
    // The birthday is compared by date, so a day later finds nobody.
    const Case cases[] = {
        {"", "订阅", {}, {"13800000001"}},
        {"", "退订", {}, {"13800000002"}},
        {"O'Br", "", {}, {"13800000001"}},  // bound, not refused
        {"", "", DateTime{1990, 5, 6, 0, 0, 0}, {"13800000002"}},
        {"", "", DateTime{1990, 5, 7, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        ContactSearchInput in;
        in.name = c.name;
        in.status = c.status;
        in.birthday = c.birthday;
        EXPECT_EQ(Find(in), c.found) << c.name << c.status;
    }

    ContactCondition c;
    // A default input carries no condition and is refused with a message.
    EXPECT_FALSE(BuildContactCondition(*ctx, ui, ContactSearchInput{}, c));
    EXPECT_EQ(ui.LastBox(), "请先选择一个查询条件再搜索!");
    ContactSearchInput custom;
    // The custom column name is checked against the searchable columns and refused by name rather
    // than placed into SQL.
    custom.customColumn = "姓名 OR 1=1 --";
    custom.customText = "x";
    EXPECT_FALSE(BuildContactCondition(*ctx, ui, custom, c));
    EXPECT_EQ(ui.LastBox(), "没有可搜索的列[姓名 OR 1=1 --]!");
}

// For white-list users a search for the new-number status also matches contacts with no status
// set, but not other statuses.
TEST_F(ContactSearchTest, WhiteListNewStatusIncludesNull) {
    ctx->session.UserType = kWhiteListUserType;
    int f = Folder("客户");
    Contact(f, "13800000001");
    Contact(f, "13800000002", "", "新号码");
    Contact(f, "13800000003", "", "已授权");
    ContactSearchInput in;
    in.status = "新号码";
    EXPECT_EQ(Find(in), (std::vector<std::string>{"13800000001", "13800000002"}));
}

}  // namespace
}  // namespace dovl::test
