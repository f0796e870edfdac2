// Buffering delivery reports and folding them into the send records.
#include <sqlcipher/sqlite3.h>

#include <string>
#include <vector>

#include "SessionStoreFixture.h"
#include "session/DeliveryReports.h"
#include "store/JetSql.h"

namespace dovl::test {
namespace {

struct Report {
    std::string phone, jobId, stat;
};

std::string ReportReply(const std::vector<Report>& reports) {
    std::string x = "<?xml version=\"1.0\" encoding=\"GBK\"?><FetchSendStat><ErrorNum>0</ErrorNum><rsResult>";
    for (const Report& r : reports) x += "<ResultItem JobID=\"" + r.jobId + "\" Stat=\"" + r.stat + "\">" + r.phone + "</ResultItem>";
    return x + "</rsResult></FetchSendStat>";
}

class DeliveryFoldTest : public SessionStoreTest {
protected:
    void SetUp() override {
        SessionStoreTest::SetUp();
        // The fold helper is built after the base SetUp, which supplies the context, client and UI
        // recorder it takes.
        reports = std::make_unique<DeliveryReports>(*ctx, *client, ui);
    }
    // A send batch and its detail row; returns the detail row's ID.
    int AddDetail(const std::string& phone, const std::string& smid, int parts, int job = 0) {
        // A zero job creates a new batch row with that SMID and takes its ID as MAX(ID), so the
        // newest batch is the one just inserted.
        if (job == 0) {
            Exec("INSERT INTO 发送记录表 (发送内容, 发送时间, 发送状态, 发送失败统计, SMID) VALUES ('t', Now(), '普通发送', 0, ?)", {smid});
            job = Count("SELECT MAX(ID) FROM 发送记录表");
        }
        // Each detail row starts with zero failures and status 已发送, which Detail() reports as
        // "0|已发送".
        Exec("INSERT INTO 发送记录明细表 (发送组ID, 接收号码, 发送内容, 发送时间, 拆分条数, 失败条数, 发送状态, SMID) "
             "VALUES (?, ?, 't', Now(), ?, 0, '已发送', ?)",
             {job, phone, parts, smid});
        return Count("SELECT MAX(ID) FROM 发送记录明细表");
    }
    // Writes a report straight into the buffer table, skipping BufferReports; the default stat
    // UNDELIV is a failure.
    void Buffer(const std::string& phone, const std::string& jobId, const std::string& stat = "UNDELIV") {
        Exec("INSERT INTO 状态回复表 (手机号码, JOBID, 状态 ) VALUES ( ?, ?, ? )", {phone, jobId, stat});
    }
    // Joins the failure count and status as "count|status", for example "2|已发送".
    std::string Detail(int id) {
        return One("SELECT 失败条数 || '|' || 发送状态 FROM 发送记录明细表 WHERE ID = ?", {id});
    }
    // Follows the detail row's 发送组ID to its batch and reads that batch's failure total.
    int JobFailures(int detailId) {
        return Count("SELECT 发送失败统计 FROM 发送记录表 WHERE ID = (SELECT 发送组ID FROM 发送记录明细表 WHERE ID = ?)", {detailId});
    }
    int Buffered() { return Count("SELECT COUNT(*) FROM 状态回复表"); }
    std::unique_ptr<DeliveryReports> reports;
};

// A three-part message under SMID 5001 gets reports 50011, 50012 and 50013. Each report adds one
// failure to the detail row and its batch. The status stays 已发送 at 1 and 2 failures and turns 发送失败
// only when failures reach the part count of 3.
TEST_F(DeliveryFoldTest, ThreePartMessageFailsAtItsThirdReport) {
    int id = AddDetail("13800000004", "5001", 3);
    const char* expected[] = {"1|已发送", "2|已发送", "3|发送失败"};
    for (int part = 1; part <= 3; ++part) {
        Buffer("13800000004", "5001" + std::to_string(part));
        FoldResult r = reports->FoldDeliveryReports();
        ASSERT_TRUE(r.committed);
        EXPECT_EQ(r.matched, 1);
        EXPECT_EQ(Detail(id), expected[part - 1]);
        EXPECT_EQ(JobFailures(id), part);
    }
    EXPECT_EQ(Buffered(), 0);

    // With a part count of 1, the first failure report is enough to mark the row failed.
    int single = AddDetail("13800000014", "5002", 1);
    Buffer("13800000014", "50021");
    EXPECT_EQ(reports->FoldDeliveryReports().markedFailed, 1);
    EXPECT_EQ(Detail(single), "1|发送失败");
    EXPECT_EQ(JobFailures(single), 1);
}

// Ten buffered reports are folded at most three per tick, so five ticks take 3, 3, 3, 1 and then
// 0.
TEST_F(DeliveryFoldTest, TenReportsFoldInTicksOfThreeThreeThreeOne) {
    int id = AddDetail("13800000024", "6001", 10);
    // The suffixes A to J show that only the SMID plus one more character of any kind is compared.
    for (int i = 0; i < 10; ++i) Buffer("13800000024", "6001" + std::string(1, static_cast<char>('A' + i)));
    std::vector<int> taken;
    for (int tick = 0; tick < 5; ++tick) taken.push_back(reports->FoldDeliveryReports().taken);
    EXPECT_EQ((std::vector<int>{3, 3, 3, 1, 0}), taken);
    EXPECT_EQ(Detail(id), "10|发送失败");
    EXPECT_EQ(JobFailures(id), 10);
    // One refresh per tick that folded something, none for the empty tick.
    EXPECT_EQ((std::vector<int>(4, kHintSendRecords)), ui.hints);
}

// Only the SMID plus one character matches; what matches nothing is dropped with its tick and
// changes nothing.
TEST_F(DeliveryFoldTest, OnlyJobIdMinusItsLastCharacterMatches) {
    int id = AddDetail("13800000034", "7001", 2);
    // This row's empty SMID must not be matched by a one-character or empty JobID.
    int other = AddDetail("13800000044", "", 1);  // a row without job identifier
    struct Case {
        const char* phone;
        const char* jobId;
    } misses[] = {
        {"13800000034", "7001"},    // equal to the SMID
        {"13800000034", "700"},     // shorter
        {"13800000034", "70011X"},  // two more characters
        {"13800000099", "70011"},   // another number
        {"13800000044", "1"},       // one character: no job identifier left
        {"13800000044", ""},
        {"", "70011"},
    };
    // None of these reports matches the SMID 7001 at the right length or the right number.
    for (const Case& c : misses) Buffer(c.phone, c.jobId);
    // Folds until a tick takes nothing, so every unmatched report is consumed without effect.
    while (reports->FoldDeliveryReports().taken > 0) {
    }
    EXPECT_EQ(Detail(id), "0|已发送");
    EXPECT_EQ(Detail(other), "0|已发送");
    EXPECT_EQ(Count("SELECT SUM(发送失败统计) FROM 发送记录表"), 0);
    EXPECT_EQ(Buffered(), 0);

    // Any final character works: 70017 minus its last character gives 7001 on the right number.
    Buffer("13800000034", "70017");
    EXPECT_EQ(reports->FoldDeliveryReports().matched, 1);
    EXPECT_EQ(Detail(id), "1|已发送");
}

TEST_F(DeliveryFoldTest, AFailedTickChangesNothingAndKeepsItsReports) {
    int id = AddDetail("13800000054", "8001", 1);
    Buffer("13800000054", "80011");
    Buffer("13800000064", "80011");
    // Hiding the batch table makes the fold fail inside its transaction.
    Exec("ALTER TABLE 发送记录表 RENAME TO 发送记录表_x");
    FoldResult r = reports->FoldDeliveryReports();
    EXPECT_FALSE(r.committed);
    EXPECT_TRUE(ui.hints.empty());
    Exec("ALTER TABLE 发送记录表_x RENAME TO 发送记录表");
    EXPECT_EQ(Detail(id), "0|已发送");
    EXPECT_EQ(Buffered(), 2);
    // The next tick tries again.
    r = reports->FoldDeliveryReports();
    EXPECT_EQ(r.taken, 2);
    EXPECT_EQ(Detail(id), "1|发送失败");
}

TEST_F(DeliveryFoldTest, BufferingSkipsSuccessesAndChoosesThePeriod) {
    // Before any reply has been buffered, the period is the first one.
    const ReportPeriods p;
    EXPECT_EQ(reports->PeriodMs(), p.firstMs);
    // Builds n reports with distinct numbers and JobIDs 90010 to 90019; stat defaults to a
    // failure.
    auto failures = [](int n, const char* stat = "UNDELIV") {
        std::vector<Report> v;
        for (int i = 0; i < n; ++i) v.push_back({"1380000" + std::to_string(1000 + i), "9001" + std::to_string(i % 10), stat});
        return v;
    };
    // Each case gives the expected count buffered and the period after it. From these cases, 100
    // buffered failures choose the busy period and 99 the quiet one. A reply with no list, an
    // error code, empty text or truncated text leaves the previous period unchanged.
    struct Case {
        std::string reply;
        int buffered;
        int period;
    } cases[] = {
        {ReportReply(failures(150)), 150, p.busyMs},
        {ReportReply(failures(20)), 20, p.quietMs},
        {ReportReply(failures(100)), 100, p.busyMs},
        {ReportReply(failures(99)), 99, p.quietMs},
        {ReportReply(failures(100)), 100, p.busyMs},
        // Successes are never buffered and do not count towards the busy period.
        {ReportReply(failures(300, "0")), 0, p.quietMs},
        {ReportReply(failures(120)), 120, p.busyMs},
        {ReportReply(failures(300, "1")), 0, p.quietMs},
        {ReportReply(failures(120)), 120, p.busyMs},
        {ReportReply({}), 0, p.quietMs},
        {ReportReply(failures(120)), 120, p.busyMs},
        // No list, a service code, broken text: nothing buffered, the period stays.
        {"<?xml version=\"1.0\"?><FetchSendStat><ErrorNum>3002</ErrorNum></FetchSendStat>", 0, p.busyMs},
        {"", 0, p.busyMs},
        {ReportReply(failures(5)).substr(0, 60), 0, p.busyMs},
    };
    // Accumulates the expected buffer size across all cases, since nothing is folded in between.
    int total = 0;
    for (const Case& c : cases) {
        ReportFetchResult r = reports->BufferReports(c.reply);
        total += c.buffered;
        EXPECT_EQ(r.buffered, c.buffered);
        EXPECT_EQ(r.nextPeriodMs, c.period);
        EXPECT_EQ(reports->PeriodMs(), c.period);
    }
    EXPECT_EQ(Buffered(), total);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 状态回复表 WHERE 状态 IN ('0', '1')"), 0);
}

// Two of the four items are skipped. The first item, with apostrophes and an unknown Stat, is
// stored exactly as given.
TEST_F(DeliveryFoldTest, UnusualValuesAreStoredIntact) {
    ReportFetchResult r = reports->BufferReports(ReportReply({{"138'00", "9'9x", "NEW STAT 新"},
                                                              {"13800000074", "", "UNDELIV"},
                                                              {"", "12341", "UNDELIV"},
                                                              {"13800000084", "12341", ""}}));
    EXPECT_EQ(r.items, 4);
    EXPECT_EQ(r.buffered, 2);
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(One("SELECT 手机号码 || '|' || JOBID || '|' || 状态 FROM 状态回复表 WHERE 手机号码 = ?", {"138'00"}), "138'00|9'9x|NEW STAT 新");
    // An unknown Stat still counts as a failure; an apostrophe still matches.
    int id = AddDetail("138'00", "9'9", 1);
    while (reports->FoldDeliveryReports().taken > 0) {
    }
    EXPECT_EQ(Detail(id), "1|发送失败");
}

// The detail row is found through the index on 接收号码, the batch through its key.
TEST_F(DeliveryFoldTest, FoldStatementsUseTheIndexes) {
    // Prepares EXPLAIN QUERY PLAN on the statement after Jet-to-SQLite translation. It joins the
    // detail column (index 3) of each plan row with ';'.
    auto plan = [&](const std::string& sql) {
        std::string out;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(ctx->db.GetActiveConnection(), ("EXPLAIN QUERY PLAN " + TranslateJetSql(sql)).c_str(), -1,
                                     &st, nullptr),
                  SQLITE_OK);
        while (st && sqlite3_step(st) == SQLITE_ROW) out += reinterpret_cast<const char*>(sqlite3_column_text(st, 3)) + std::string(";");
        sqlite3_finalize(st);
        return out;
    };
    // The detail lookup must name the index on 接收号码.
    EXPECT_NE(plan("SELECT * FROM 发送记录明细表 WHERE 接收号码 = ? AND SMID = ?").find("INDEX 发送记录明细表_接收号码"), std::string::npos);
    // The key updates, the batch read and the buffer delete must not scan a table, so each plan
    // must lack "SCAN".
    for (const char* sql : {"UPDATE 发送记录明细表 SET 失败条数=? WHERE ID = ?", "SELECT * FROM 发送记录表 WHERE ID = ?",
                            "UPDATE 发送记录表 SET 发送失败统计=? WHERE ID = ?", "DELETE FROM 状态回复表 WHERE ID IN (?,?,?)"}) {
        std::string p = plan(sql);
        EXPECT_EQ(p.find("SCAN"), std::string::npos) << sql << ": " << p;
    }
}

}  // namespace
}  // namespace dovl::test
