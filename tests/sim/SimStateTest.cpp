// The state file: kept across a restart, refused when it is not a state.
#include "SimFixture.h"

#include <fstream>

namespace dovl::sim::test {
namespace {

TEST_F(SimTest, StateSurvivesARestart) {
    sim.Control("POST", "/control/config", Json::parse(R"({"sessionTimeoutSeconds":1000000})"));
    sim.Control("POST", "/control/clock", Json::parse(R"({"now":"2026-06-01 10:00:00"})"));
    std::string id = LoginAdmin();
    std::string now = Approve(id, "即时通知");
    std::string later = Approve(id, "定时通知", "1", "2026-6-1", "12:0:0");
    sim.Post("SendMessSMS.asp", {{"ActiveID", id}, {"JobID", now}, {"Phones", "13800000001"}});
    sim.Post("SendMessSMS.asp", {{"ActiveID", id}, {"JobID", later}, {"Phones", "13800000002"}});
    Json reply;
    reply["account"] = "demo001";
    reply["phone"] = "13912345678";
    reply["content"] = "收到";
    sim.Control("POST", "/control/replies", reply);

    EXPECT_EQ(sim.Stop(), 0) << "SIGTERM ends it cleanly";
    sim.Start();

    // Session, balance, job, mailbox, scheduled batch and settings are all still there.
    EXPECT_EQ(Field(sim.Post("HeartBeat.asp", {{"ActiveID", id}}).text, "ErrorNum"), "0");
    EXPECT_EQ(Stock(id), "99998");
    EXPECT_EQ(Field(sim.Post("SendMessSMS.asp", {{"ActiveID", id}, {"JobID", now}, {"Phones", "13800000003"}}).text, "ErrorNum"), "0");
    EXPECT_EQ(Items(sim.Get("FetchSMS.asp", {{"ActiveID", id}}).text, "MsgItem").size(), 1u);
    EXPECT_EQ(sim.Control("GET", "/control/config")["sessionTimeoutSeconds"].get<long long>(), 1000000);
    auto reports = Items(sim.Get("FetchSendStat.asp", {{"ActiveID", id}}).text, "ResultItem");
    EXPECT_EQ(reports.size(), 2u);
    sim.Control("POST", "/control/clock", Json::parse(R"({"now":"2026-06-01 12:00:00"})"));
    sim.Control("POST", "/control/tick");
    reports = Items(sim.Get("FetchSendStat.asp", {{"ActiveID", id}}).text, "ResultItem");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["JobID"], later + "1");
}

TEST(SimStateFile, ABrokenStateFileIsRefusedAndLeftAlone) {
    SimProcess probe;  // only for its private folder
    std::string path = probe.Folder() + "/broken.json";
    {
        std::ofstream f(path);
        f << "{\"format\":\"dovl-sim-state 1\",\"accounts\":[";
    }
    SimProcess sim(path);
    EXPECT_THROW(sim.Start(), std::runtime_error);
    std::string text;
    ASSERT_TRUE(ReadFile(path, text));
    EXPECT_EQ(text, "{\"format\":\"dovl-sim-state 1\",\"accounts\":[");
}

// A state file written by an earlier dovl-sim (accounts, a scheduled batch, mailboxes, queued
// outcomes, changed branding and settings) is read whole, written back byte for byte, and served.
TEST(SimStateFile, AnEarlierStateFileIsReadAndWrittenBackUnchanged) {
    std::string before;
    ASSERT_TRUE(ReadFile(DOVL_SIM_TEST_DATA "/state-v1.json", before));
    SimProcess probe;  // only for its private folder
    const std::string path = probe.Folder() + "/state.json";
    {
        std::ofstream f(path, std::ios::binary);
        f << before;
    }
    SimProcess sim(path);
    sim.Start();
    EXPECT_EQ(sim.Control("GET", "/control/state"), Json::parse(before));
    ASSERT_EQ(sim.Control("POST", "/control/save")["saved"], true);
    std::string after;
    ASSERT_TRUE(ReadFile(path, after));
    EXPECT_EQ(after, before);

    // The session, the mailbox, the reports and the accounts of the file are live.
    const std::string id = "3D70BB1D3F0982066DE40EDB543E30B4";
    EXPECT_EQ(Field(sim.Get("GetSMSStock.asp", {{"ActiveID", id}}).text, "Stock"), "99995");
    auto replies = Items(sim.Get("FetchSMS.asp", {{"ActiveID", id}}).text, "MsgItem");
    ASSERT_EQ(replies.size(), 2u);
    auto reports = Items(sim.Get("FetchSendStat.asp", {{"ActiveID", id}}).text, "ResultItem");
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[1]["JobID"], "1000011");
    EXPECT_FALSE(sim.Login("acct02", "admin", "abc12345").empty());
    EXPECT_EQ(sim.Control("GET", "/control/config")["failureShare"], 0.25);
}

TEST_F(SimTest, ResetSeedsTheDemoAccountsAgain) {
    sim.Control("POST", "/control/account", Json::parse(R"({"id":"extra01"})"));
    sim.Control("POST", "/control/reset", Json::parse(R"({"demo":false})"));
    EXPECT_TRUE(LoginAdmin().empty());
    sim.Control("POST", "/control/reset");
    EXPECT_FALSE(LoginAdmin().empty());
    int status = 0;
    sim.Control("GET", "/control/account/extra01", Json(), &status);
    EXPECT_EQ(status, 404);
}

}  // namespace
}  // namespace dovl::sim::test
