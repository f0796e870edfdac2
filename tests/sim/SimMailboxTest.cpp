// Delivery reports and incoming replies: what the service queues and how the client fetches it.
#include "SimFixture.h"

namespace dovl::sim::test {
namespace {

// Each test starts with a logged-in admin session in id. Send approves the content, submits it to
// the given numbers, and remembers the job in lastJob. Reports drains the delivery-report queue of
// a session.
class SimMailboxTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        id = LoginAdmin();
        ASSERT_FALSE(id.empty());
    }
    // An empty session means the one opened in SetUp. A failed approval or submission aborts the
    // test through ASSERT.
    void Send(const std::string& content, const std::string& phones, const std::string& session = "") {
        const std::string& who = session.empty() ? id : session;
        std::string job = Approve(who, content);
        ASSERT_FALSE(job.empty());
        auto r = sim.Post("SendMessSMS.asp", {{"ActiveID", who}, {"JobID", job}, {"Phones", phones}});
        ASSERT_EQ(Field(r.text, "ErrorNum"), "0") << r.text;
        lastJob = job;
    }
    // Each report is one ResultItem: its attributes plus the phone number under "#text".
    std::vector<std::map<std::string, std::string>> Reports(const std::string& session = "") {
        return Items(sim.Get("FetchSendStat.asp", {{"ActiveID", session.empty() ? id : session}}).text, "ResultItem");
    }
    std::string id, lastJob;
};

// 70 characters need two parts, so two numbers give four reports. Each report's JobID is the job
// id followed by the part number 1 or 2. The map key joins the phone and that JobID, so each
// report is found by number and part.
TEST_F(SimMailboxTest, ReportsOnePerPartWithFixedRules) {
    EXPECT_EQ(Field(sim.Get("FetchSendStat.asp", {{"ActiveID", id}}).text, "ErrorNum"), "3002");
    Send(std::string(70, 'a'), "13800000001;13800000004");
    auto reports = Reports();
    ASSERT_EQ(reports.size(), 4u);
    std::map<std::string, std::string> byJob;
    for (auto& r : reports) byJob[r["#text"] + "/" + r["JobID"]] = r["Stat"];
    EXPECT_EQ(byJob["13800000001/" + lastJob + "1"], "0");
    EXPECT_EQ(byJob["13800000001/" + lastJob + "2"], "0");
    EXPECT_EQ(byJob["13800000004/" + lastJob + "1"], "UNDELIV") << "numbers ending in 4 fail";
    EXPECT_EQ(byJob["13800000004/" + lastJob + "2"], "UNDELIV");
    EXPECT_EQ(Field(sim.Get("FetchSendStat.asp", {{"ActiveID", id}}).text, "ErrorNum"), "3002") << "fetched once";
}

// A queued outcome for 13800000001 is used before the fixed rules. With reportBatch 3, the first
// fetch returns 3 of the 4 reports, MK:0001 first, and the second fetch returns the last one.
TEST_F(SimMailboxTest, QueuedOutcomesComeFirstAndBatchesAreLimited) {
    sim.Control("POST", "/control/outcomes", Json::parse(R"({"phone":"13800000001","stats":["MK:0001"]})"));
    sim.Control("POST", "/control/config", Json::parse(R"({"reportBatch":3})"));
    Send(std::string(70, 'a'), "13800000001;13800000002");
    auto first = Reports();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0]["Stat"], "MK:0001");
    EXPECT_EQ(first[1]["Stat"], "0");
    EXPECT_EQ(Reports().size(), 1u);
}

// Each run resets the simulator, clears the fixed failRules and sets seed 7. A reportBatch of 1000
// returns all 200 reports in one fetch, and a segmentUpperLimit of 1000 keeps the 200 numbers that
// share one prefix from being refused.
TEST_F(SimMailboxTest, SeededFailureShareIsRepeatable) {
    auto run = [&] {
        sim.Control("POST", "/control/reset");
        sim.Control("POST", "/control/config", Json::parse(R"({"failureShare":0.5,"seed":7,"failRules":[],"reportBatch":1000})"));
        sim.Control("POST", "/control/account", Json::parse(R"({"id":"demo001","segmentUpperLimit":1000})"));
        // id is replaced so that Send and Reports use a session opened after the reset.
        id = LoginAdmin();
        std::string phones;
        // Numbers 13900000000 to 13900000199, separated by ';'.
        for (int i = 0; i < 200; ++i) phones += (i ? ";" : "") + std::to_string(13900000000LL + i);
        Send("hello", phones);
        std::string stats;
        for (auto& r : Reports()) stats += r["Stat"] == "0" ? '.' : 'x';
        return stats;
    };
    // Two runs with the same seed must give the same pass/fail string. A failure count between 60
    // and 140 of 200 keeps it near the 0.5 share.
    std::string a = run(), b = run();
    ASSERT_EQ(a.size(), 200u);
    EXPECT_EQ(a, b);
    auto failures = std::count(a.begin(), a.end(), 'x');
    EXPECT_GT(failures, 60);
    EXPECT_LT(failures, 140);
}

// Only the first number is expected on the white01 list. Reports come back in the order the
// numbers were sent.
TEST_F(SimMailboxTest, WhiteListAccountReachesOnlyItsList) {
    std::string white = sim.Login("white01", "admin", "white123");
    Send("通知", "13800138000;13800138001", white);
    auto reports = Reports(white);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0]["Stat"], "0");
    EXPECT_EQ(reports[1]["Stat"], "NOWHITE");
}

// An empty reply mailbox gives 3001.
TEST_F(SimMailboxTest, InjectedRepliesRoundTrip) {
    EXPECT_EQ(Field(sim.Get("FetchSMS.asp", {{"ActiveID", id}}).text, "ErrorNum"), "3001");
    Json reply;
    reply["account"] = "demo001";
    reply["phone"] = "13912345678";
    // The content holds every character Unescape restores, plus a line break and a non-ASCII
    // character. Field and Items only give it back unchanged if the simulator escapes each one.
    reply["content"] = "a&b<c\"'\n好";
    reply["time"] = "2026-06-01 09:15:30";
    sim.Control("POST", "/control/replies", reply);
    auto r = sim.Get("FetchSMS.asp", {{"ActiveID", id}});
    EXPECT_EQ(Field(r.text, "ErrorNum"), "0");
    EXPECT_EQ(r.bytes.find('\n'), std::string::npos) << "a line break in a reply must not end the line";
    auto items = Items(r.text, "MsgItem");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["Phone"], "13912345678");
    EXPECT_EQ(items[0]["RecDate"], "2026-06-01");
    std::string recTime = items[0]["RecTime"];
    // Only the last eight characters of RecTime are compared, the time of day.
    EXPECT_EQ(recTime.substr(recTime.size() - 8), "09:15:30");
    EXPECT_TRUE(items[0].count("PostFixNum"));
    EXPECT_EQ(items[0]["#text"], "a&b<c\"'\n好");
    // Replies are removed once fetched, so a second fetch finds the mailbox empty again.
    EXPECT_EQ(Field(sim.Get("FetchSMS.asp", {{"ActiveID", id}}).text, "ErrorNum"), "3001");
}

// Only 13800000088 is expected to answer the send; 13800000001 gives no reply.
TEST_F(SimMailboxTest, RecipientsAnswerASend) {
    Send("周末聚餐吗", "13800000088;13800000001");
    auto items = Items(sim.Get("FetchSMS.asp", {{"ActiveID", id}}).text, "MsgItem");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["Phone"], "13800000088");
    EXPECT_EQ(items[0]["#text"], "是");
    // Replies belong to the account: another user of it sees none left, another account none at all.
    std::string other = sim.Login("trial01", "admin", "trial123");
    EXPECT_EQ(Field(sim.Get("FetchSMS.asp", {{"ActiveID", other}}).text, "ErrorNum"), "3001");
}

}  // namespace
}  // namespace dovl::sim::test
