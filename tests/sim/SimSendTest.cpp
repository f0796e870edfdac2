// Approval, submission, personalised and scheduled sends, single messages.
#include "SimFixture.h"

#include <atomic>
#include <thread>

namespace dovl::sim::test {
namespace {

std::string ErrorNum(const HttpReply& r) { return Field(r.text, "ErrorNum"); }

// Concatenates s n times. Zero or a negative n gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Each test starts with a long session timeout, the simulator clock set to a fixed time, and a
// segment limit high enough not to refuse batches. The admin login comes after these settings.
class SimSendTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        sim.Control("POST", "/control/config", Json::parse(R"({"sessionTimeoutSeconds":1000000})"));
        sim.Control("POST", "/control/clock", Json::parse(R"({"now":"2026-06-01 10:00:00"})"));
        sim.Control("POST", "/control/account", Json::parse(R"({"id":"demo001","segmentUpperLimit":100000})"));
        id = LoginAdmin();
        ASSERT_FALSE(id.empty());
    }
    HttpReply Submit(const std::string& job, const std::string& phones) {
        return sim.Post("SendMessSMS.asp", {{"ActiveID", id}, {"JobID", job}, {"Phones", phones}});
    }
    std::vector<std::map<std::string, std::string>> Reports() {
        return Items(sim.Get("FetchSendStat.asp", {{"ActiveID", id}}).text, "ResultItem");
    }
    std::string id;
};

// The cases cover length, forbidden words, schedule and parameters. 300 characters pass and 301
// give 9003. The forbidden-word case gives 2004. A time later on the same day passes, while an
// earlier time, an impossible date, or a date without a time give 9002. SMSType 3 or empty content
// give 9004.
TEST_F(SimSendTest, ApprovalChecksContentAndSchedule) {
    struct Case {
        std::string content, type, date, time, code;
    } cases[] = {
        {Repeat("短", 300), "1", "", "", "0"},
        {Repeat("短", 301), "1", "", "", "9003"},
        {"今晚赌博吗", "1", "", "", "2004"},
        {"会议改到明天", "1", "2026-6-1", "11:0:0", "0"},
        {"会议改到明天", "1", "2026-6-1", "9:59:59", "9002"},
        {"会议改到明天", "1", "2026-2-30", "11:0:0", "9002"},
        {"会议改到明天", "1", "2026-6-2", "", "9002"},
        {"会议改到明天", "3", "", "", "9004"},
        {"", "1", "", "", "9004"},
    };
    for (const auto& c : cases) {
        auto r = sim.Get("MessSMSQuery.asp",
                         {{"ActiveID", id}, {"Content", c.content}, {"SMSType", c.type}, {"SendDate", c.date}, {"SendTime", c.time}});
        EXPECT_EQ(ErrorNum(r), c.code) << c.content.substr(0, 12) << " " << c.date << " " << c.time;
        // A JobID appears only on success, and SvrTime only on 9002, where it reports the clock
        // set in SetUp.
        EXPECT_EQ(HasElement(r.text, "JobID"), c.code == "0");
        EXPECT_EQ(Field(r.text, "SvrTime"), c.code == "9002" ? "2026-06-01 10:00:00" : "");
    }
    // Setting forbiddenWords replaces the list instead of extending it, so the earlier refused
    // word now passes.
    sim.Control("POST", "/control/config", Json::parse(R"({"forbiddenWords":["促销"]})"));
    EXPECT_FALSE(Approve(id, "今晚赌博吗").empty()) << "the forbidden words are configurable";
    EXPECT_TRUE(Approve(id, "限时促销").empty());
}

TEST_F(SimSendTest, BatchRefusesInvalidNumbersAndChargesAcceptedParts) {
    std::string job = Approve(id, Repeat("a", 70));  // 2 parts of 69
    ASSERT_FALSE(job.empty());
    // 2003 means some numbers were refused while the rest were still sent. Only the three accepted
    // numbers are charged: 3 × 2 parts = 6, and 100000 − 6 = 99994.
    auto r = Submit(job, "13800000001;12345;13800000002;01012345678;13800000003");
    EXPECT_EQ(ErrorNum(r), "2003");
    EXPECT_EQ(Field(r.text, "PhonesSend"), "3");
    EXPECT_EQ(Field(r.text, "ErrPhones"), "12345;01012345678") << "a PHS number does not belong in a mobile job";
    EXPECT_EQ(Stock(id), "99994");
    // The empty entry after ';' is ignored rather than refused. One number × 2 parts brings the
    // stock to 99992.
    EXPECT_EQ(ErrorNum(Submit(job, "13800000005;")), "0") << "a trailing separator is no number";
    EXPECT_EQ(Stock(id), "99992");

    // For type 2 the landline number is accepted and the mobile one refused. Two parts are
    // charged, leaving 99990.
    std::string phs = Approve(id, Repeat("b", 41), "2");  // 2 parts of 40
    auto p = Submit(phs, "01012345678;13800000001");
    EXPECT_EQ(Field(p.text, "ErrPhones"), "13800000001");
    EXPECT_EQ(Stock(id), "99990");
}

// A balance of 5 cannot cover 3 numbers × 2 parts = 6. The whole batch is refused with 2002,
// nothing is charged and no reports are queued. Two numbers cost 4, leaving 1.
TEST_F(SimSendTest, BalanceMustCoverTheWholeBatch) {
    sim.Control("POST", "/control/balance", Json::parse(R"({"account":"demo001","user":"admin","balance":5})"));
    std::string job = Approve(id, Repeat("a", 70));
    auto r = Submit(job, "13800000001;13800000002;13800000003");
    EXPECT_EQ(ErrorNum(r), "2002");
    EXPECT_EQ(Stock(id), "5");
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(ErrorNum(Submit(job, "13800000001;13800000002")), "0");
    EXPECT_EQ(Stock(id), "1");
}

TEST_F(SimSendTest, SubmissionRefusals) {
    std::string job = Approve(id, "hello");
    std::string white = sim.Login("white01", "admin", "white123");
    // A job approved for the white01 session and a job from CustomSMSQuery are both refused by
    // SendMessSMS with 9001, like an id that was never issued.
    std::string foreign = Field(sim.Get("MessSMSQuery.asp", {{"ActiveID", white}, {"Content", "x"}, {"SMSType", "1"}}).text, "JobID");
    std::string custom = Field(sim.Get("CustomSMSQuery.asp", {{"ActiveID", id}, {"Content", "{z}:x"}, {"SMSType", "1"}}).text, "JobID");
    ASSERT_FALSE(foreign.empty());
    ASSERT_FALSE(custom.empty());
    std::string tooMany;
    for (int i = 0; i < 1001; ++i) tooMany += (i ? ";" : "") + std::to_string(13800000000LL + i);
    EXPECT_EQ(ErrorNum(Submit("999999", "13800000001")), "9001");
    EXPECT_EQ(ErrorNum(Submit(foreign, "13800000001")), "9001");
    EXPECT_EQ(ErrorNum(Submit(custom, "13800000001")), "9001");
    EXPECT_EQ(ErrorNum(Submit(job, "")), "9004");
    EXPECT_EQ(ErrorNum(Submit(job, tooMany)), "9004");
    EXPECT_EQ(ErrorNum(sim.Post("SendMessSMS.asp", {{"ActiveID", id}, {"JobID", job}})), "9004");
    // Dropping the last of the 1001 numbers leaves exactly 1000, which passes. 1001 numbers give
    // 9004.
    EXPECT_EQ(ErrorNum(Submit(job, tooMany.substr(0, tooMany.rfind(';')))), "0") << "1000 numbers is one batch";
}

// The segment groups numbers by their first seven digits, here 1380000. With a limit of 3,
// 13800000001 and 13800000002 pass and the third and fourth of that segment are refused;
// 13900000001 is in another segment. With a limit of 1, a lone number passes while the second of a
// pair is refused.
TEST_F(SimSendTest, SegmentLimitRefusesTheNumbersBeyondIt) {
    sim.Control("POST", "/control/account", Json::parse(R"({"id":"demo001","segmentUpperLimit":3})"));
    std::string job = Approve(id, "hello");
    auto r = Submit(job, "13800000001;13900000001;13800000002;13800000003;13800000004");
    EXPECT_EQ(Field(r.text, "ErrPhones"), "13800000003;13800000004") << "3 sharing 1380000 reach the limit";
    sim.Control("POST", "/control/account", Json::parse(R"({"id":"demo001","segmentUpperLimit":1})"));
    EXPECT_EQ(ErrorNum(Submit(job, "13800000001")), "0") << "a single number always passes";
    EXPECT_EQ(Field(Submit(job, "13800000001;13800000002").text, "ErrPhones"), "13800000002");
}

TEST_F(SimSendTest, PersonalisedSendExpandsPlaceholdersPerRecipient) {
    // "{z}:" + 64 characters: a 2-character name fits one part of 69, a 10-character one does not.
    std::string tpl = "{z}:" + Repeat("好", 64);
    auto q = sim.Get("CustomSMSQuery.asp", {{"ActiveID", id}, {"Content", tpl}, {"SMSType", "1"}});
    std::string job = Field(q.text, "JobID");
    ASSERT_FALSE(job.empty());
    // The three brace values go to the three numbers in order. 123 is refused. The 2-character
    // name gives 2 + 1 + 64 = 67 characters, one part. The 10-character name gives 10 + 1 + 64 =
    // 75, two parts.
    auto r = sim.Post("SendCustomSMS.asp", {{"ActiveID", id},
                                            {"JobID", job},
                                            {"Phones", "13800000001;13800000002;123"},
                                            {"Custom", "{张三}{欧阳一二三四五六七八}{x}"}});
    EXPECT_EQ(ErrorNum(r), "2003");
    EXPECT_EQ(Field(r.text, "ErrPhones"), "123");
    auto items = Items(r.text, "JobIDItem");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["Phone"], "13800000001");
    EXPECT_EQ(items[1]["Phone"], "13800000002");
    // Each recipient gets its own JobID, different from the template's, and its reports carry that
    // JobID followed by the part number.
    EXPECT_NE(items[0]["JobID"], items[1]["JobID"]);
    EXPECT_NE(items[0]["JobID"], job);
    EXPECT_EQ(Stock(id), "99997");  // 1 + 2 parts
    auto reports = Reports();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0]["JobID"], items[0]["JobID"] + "1");
    EXPECT_EQ(reports[1]["JobID"], items[1]["JobID"] + "1");
    EXPECT_EQ(reports[2]["JobID"], items[1]["JobID"] + "2");
}

TEST_F(SimSendTest, ColumnPlaceholdersTakeOneValueEach) {
    auto q = sim.Get("CustomSMSQuery.asp", {{"ActiveID", id}, {"Content", "{姓名}本月工资{金额}元"}, {"SMSType", "1"}});
    std::string job = Field(q.text, "JobID");
    // Each call sends the template to two numbers, so the Custom string must hold two braced
    // values per number.
    auto send = [&](const std::string& custom) {
        return sim.Post("SendCustomSMS.asp", {{"ActiveID", id}, {"JobID", job}, {"Phones", "13800000001;13800000002"}, {"Custom", custom}});
    };
    // Three values for two numbers × two placeholders, or text between the braces, is refused as a
    // whole with 2007.
    EXPECT_EQ(ErrorNum(send("{王五}{5000}{赵六}")), "2007") << "one value short";
    EXPECT_EQ(ErrorNum(send("{王五}{5000}x{赵六}{6000}")), "2007") << "text outside braces";
    auto ok = send("{王五}{5000}{赵六}{6000}");
    EXPECT_EQ(ErrorNum(ok), "0");
    EXPECT_EQ(Items(ok.text, "JobIDItem").size(), 2u);
    // An expanded message over 300 characters is refused for that number only.
    auto longOne = send("{王五}{" + Repeat("9", 300) + "}{赵六}{6000}");
    EXPECT_EQ(Field(longOne.text, "ErrPhones"), "13800000001");
    // Placeholders do not count against the 300 characters of the template.
    auto big = sim.Get("CustomSMSQuery.asp", {{"ActiveID", id}, {"Content", Repeat("字", 296) + "{很长的列名称}"}, {"SMSType", "1"}});
    EXPECT_EQ(ErrorNum(big), "0");
}

TEST_F(SimSendTest, ScheduledBatchesRunAtTheirTime) {
    // The wait serial number is read before and after one scheduled submission and must rise by
    // exactly one.
    std::string begin = Field(sim.Post("GetSMSWaitID.asp", {{"ActiveID", id}}).text, "SerialNumber");
    std::string job = Approve(id, "明天上午开会", "1", "2026-6-1", "12:0:0");
    ASSERT_FALSE(job.empty());
    EXPECT_EQ(ErrorNum(Submit(job, "13800000001;13800000002")), "0");
    std::string end = Field(sim.Post("GetSMSWaitID.asp", {{"ActiveID", id}}).text, "SerialNumber");
    EXPECT_EQ(std::stoi(end), std::stoi(begin) + 1);
    EXPECT_EQ(Stock(id), "99998") << "charged at submission";

    // The date argument goes into SendTime and the time argument into SendDate. The task covers
    // the serial range from b to e.
    auto timing = [&](const std::string& date, const std::string& time, const std::string& b, const std::string& e) {
        return Field(sim.Post("TimingSMS.asp", {{"ActiveID", id},
                                                {"SMSs", "2"},
                                                {"SendTime", date},
                                                {"SendDate", time},
                                                {"Content", "明天上午开会"},
                                                {"SerialNumberBegin", b},
                                                {"SerialNumberEnd", e}})
                         .text,
                     "SerialNumber");
    };
    // Refused cases: date and time in the wrong parameters, a reversed range, and a time earlier
    // than the clock.
    EXPECT_EQ(timing("12:0:0", "2026-6-1", begin, end), "-1001") << "this page takes the date as SendTime";
    EXPECT_EQ(timing("2026-6-1", "12:0:0", end, begin), "-1001");
    EXPECT_EQ(timing("2026-6-1", "9:0:0", begin, end), "-1001") << "in the past";
    std::string task = timing("2026-6-1", "12:0:0", begin, end);
    EXPECT_FALSE(task.empty());
    EXPECT_NE(task, "-1001");

    // A tick before the scheduled time sends nothing. The clock is then moved one second past it,
    // and the next tick sends both numbers.
    sim.Control("POST", "/control/tick");
    EXPECT_TRUE(Reports().empty()) << "not yet";
    sim.Control("POST", "/control/clock", Json::parse(R"({"now":"2026-06-01 12:00:01"})"));
    sim.Control("POST", "/control/tick");
    auto reports = Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0]["JobID"], job + "1");
    // Nothing is left in the range once it ran.
    EXPECT_EQ(timing("2026-6-1", "13:0:0", begin, end), "-1001");
}

TEST_F(SimSendTest, SingleMessage) {
    // 70 characters make two parts, so one number is charged 2 and gets two reports, the second
    // with JobID job + "2".
    auto r = sim.Get("SendSMS.asp", {{"ActiveID", id}, {"Phone", "13800000001"}, {"Content", Repeat("a", 70)}, {"SMSType", "1"}});
    EXPECT_EQ(ErrorNum(r), "0");
    std::string job = Field(r.text, "JobID");
    EXPECT_FALSE(job.empty());
    EXPECT_EQ(Stock(id), "99998");
    auto reports = Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1]["JobID"], job + "2");
    // A 10-digit landline number in a type 2 message is refused with 2003 and listed in ErrPhones.
    auto bad = sim.Get("SendSMS.asp", {{"ActiveID", id}, {"Phone", "0101234567"}, {"Content", "x"}, {"SMSType", "2"}});
    EXPECT_EQ(ErrorNum(bad), "2003");
    EXPECT_EQ(Field(bad.text, "ErrPhones"), "0101234567");
    auto past = sim.Get("SendSMS.asp", {{"ActiveID", id}, {"Phone", "13800000001"}, {"Content", "x"}, {"SMSType", "1"},
                                        {"SendDate", "2020-1-1"}, {"SendTime", "8:0:0"}});
    EXPECT_EQ(ErrorNum(past), "9002");
    EXPECT_EQ(Field(past.text, "SvrTime"), "2026-06-01 10:00:00");
}

// Four threads each send 25 batches of 10 distinct numbers, so 13900000000 + t × 1000 + b × 10 + i
// never repeats. Every batch goes through a fresh HTTP client. A one-part message to 1000 numbers
// must cost exactly 1000, leaving 99000.
TEST_F(SimSendTest, ConcurrentBatchesAreChargedExactly) {
    std::string job = Approve(id, "并发");
    std::vector<std::thread> senders;
    std::atomic<int> accepted{0};
    for (int t = 0; t < 4; ++t) {
        // t is captured by value so each thread keeps its own index while the loop goes on.
        senders.emplace_back([&, t] {
            for (int b = 0; b < 25; ++b) {
                std::string phones;
                for (int i = 0; i < 10; ++i) phones += (i ? ";" : "") + std::to_string(13900000000LL + t * 1000 + b * 10 + i);
                if (Field(Submit(job, phones).text, "ErrorNum") == "0") accepted += 10;
                sim.Post("HeartBeat.asp", {{"ActiveID", id}});
            }
        });
    }
    for (auto& s : senders) s.join();
    EXPECT_EQ(accepted.load(), 1000);
    EXPECT_EQ(Stock(id), "99000");
    // Raising reportBatch to 5000 lets one fetch return all 1000 reports.
    sim.Control("POST", "/control/config", Json::parse(R"({"reportBatch":5000})"));
    EXPECT_EQ(Reports().size(), 1000u);
}

}  // namespace
}  // namespace dovl::sim::test
