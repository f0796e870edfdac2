// The white-list upload sheet: its dates, and which distinct numbers each source selects.
#include <gtest/gtest.h>

#include "records/FailedNumbers.h"
#include "records/WhiteListUpload.h"
#include "session/SessionStoreFixture.h"
#include "store/Schema.h"

namespace dovl::test {
namespace {

// The start date is today's date and the end date is 20 days later, both written without zero
// padding; the time of day is ignored. 3-25 has 6 days left in March, so the end is 4-14.
// 2028-2-10 has 19 days left in a 29-day February, so the end is 3-1.
TEST(WhiteListSheetDates, TodayAndTwentyDaysLaterWithoutLeadingZeros) {
    struct Case {
        DateTime today;
        const char* start;
        const char* end;
    } cases[] = {
        {{2026, 3, 5, 9, 0, 0}, "2026-3-5", "2026-3-25"},
        {{2026, 3, 25, 23, 59, 59}, "2026-3-25", "2026-4-14"},  // the 25th rolls into the next month
        {{2026, 12, 25, 0, 0, 0}, "2026-12-25", "2027-1-14"},   // and into the next year
        {{2028, 2, 10, 12, 0, 0}, "2028-2-10", "2028-3-1"},     // a leap February
        {{2026, 10, 20, 12, 0, 0}, "2026-10-20", "2026-11-9"},
    };
    for (const Case& c : cases) {
        const WhiteListDates d = WhiteListSheetDates(c.today);
        EXPECT_EQ(d.start, c.start);
        EXPECT_EQ(d.end, c.end);
    }
}

class WhiteListSelectTest : public SessionStoreTest {
protected:
    // Failed() inserts into 失败号码表, so that table must exist before any test body runs.
    void SetUp() override {
        SessionStoreTest::SetUp();
        ASSERT_TRUE(EnsureFailedNumberTable(ctx->db));
    }
    long Failed(const std::string& number, const std::string& status) {
        Exec("INSERT INTO 失败号码表 (手机号码, 接收时间, 数量, 状态) VALUES (?, '2026-03-01 10:00:00', 1, ?)", {number, status});
        return static_cast<long>(ctx->db.LastInsertId());
    }
    long Contact(const std::string& number, long folder) {
        Exec("INSERT INTO 用户表 (组别, 姓名, 手机号码) VALUES (?, '某人', ?)", {folder, number});
        return static_cast<long>(ctx->db.LastInsertId());
    }
    static std::string Joined(const std::vector<std::string>& v) {
        std::string out;
        for (const auto& s : v) out += (out.empty() ? "" : ",") + s;
        return out;
    }
};

// Numbers come back distinct and in ascending order, whatever the row or input order. Failed
// sources still report every matching failed row id, so f1 and f2 both appear. Their highestRecord
// is 0.
TEST_F(WhiteListSelectTest, EachSourceGivesItsDistinctNumbers) {
    using K = WhiteListSource::Kind;
    const long f1 = Failed("13800000001", kFailedNotWhiteListed);
    const long f2 = Failed("13800000001", kFailedNotWhiteListed);
    const long f3 = Failed("13800000003", kFailedFileMade);
    Contact("13900000001", 1);
    Contact("13900000001", 1);
    const long mark = Contact("13900000002", 2);
    Contact("1390'0000003", 2);
    const long last = Contact("13900000004", 1);

    std::vector<std::string> many;  // more numbers than one statement binds
    for (int i = 0; i < 1200; ++i) many.push_back("1" + std::to_string(3000000000LL + i));
    many.push_back("1390'0000003");

    struct Case {
        WhiteListSource source;
        std::string numbers;
        std::vector<long> failedIds;
        long highest;
    } cases[] = {
        {WhiteListSource::Failed(K::FailedNotWhiteListed), "13800000001", {f1, f2}, 0},
        {WhiteListSource::Failed(K::FailedFileMade), "13800000003", {f3}, 0},
        {WhiteListSource::Failed(K::FailedAll), "13800000001,13800000003", {f1, f2, f3}, 0},
        {WhiteListSource::OfFolder(1), "13900000001,13900000004", {}, last},
        {WhiteListSource::OfFolder(7), "", {}, 0},
        {WhiteListSource::After(mark), "1390'0000003,13900000004", {}, last},
        {WhiteListSource::OfNumbers(many), "1390'0000003", {}, mark + 1},
        {WhiteListSource::OfNumbers({"13900000002", "13900000001"}), "13900000001,13900000002", {}, mark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numbers);
        WhiteListSelection sel;
        std::string error;
        ASSERT_TRUE(SelectWhiteListNumbers(ctx->db, c.source, sel, error)) << error;
        EXPECT_EQ(Joined(sel.numbers), c.numbers);
        EXPECT_EQ(sel.failedIds, c.failedIds);
        EXPECT_EQ(sel.highestRecord, c.highest);
    }
}

}  // namespace
}  // namespace dovl::test
