// Keep-alive, balance, log-off and session expiry.
#include "SimFixture.h"

namespace dovl::sim::test {
namespace {

// Reads the ErrorNum field from a reply's text; the tests compare it as a string, "0" meaning
// success.
std::string ErrorNum(const HttpReply& r) { return Field(r.text, "ErrorNum"); }

TEST_F(SimTest, KeepAliveBalanceAndLogoff) {
    std::string id = LoginAdmin();
    EXPECT_EQ(ErrorNum(sim.Post("HeartBeat.asp", {{"ActiveID", id}})), "0");
    auto stock = sim.Get("GetSMSStock.asp", {{"ActiveID", id}});
    EXPECT_EQ(ErrorNum(stock), "0");
    EXPECT_EQ(Field(stock.text, "Stock"), "100000");
    // The control call sets the balance directly, so the next stock read shows 7 instead of the
    // seeded 100000.
    sim.Control("POST", "/control/balance", Json::parse(R"({"account":"demo001","user":"admin","balance":7})"));
    EXPECT_EQ(Stock(id), "7");
    EXPECT_EQ(ErrorNum(sim.Get("TmContentKG.asp", {{"ActiveID", id}, {"Endbled", "0"}})), "0");
    EXPECT_EQ(ErrorNum(sim.Get("Logoff.asp", {{"ActiveID", id}})), "0");
    // After log-off the same ID is refused with 1001, the code the other tests get for an unknown
    // session.
    EXPECT_EQ(ErrorNum(sim.Post("HeartBeat.asp", {{"ActiveID", id}})), "1001");
}

TEST_F(SimTest, UnknownOrMissingActiveId) {
    // Each page is checked the same way: an unknown or empty ActiveID gives 1001, while leaving
    // the parameter out gives 9004.
    for (const char* page : {"HeartBeat.asp", "GetSMSStock.asp", "FetchSMS.asp", "FetchSendStat.asp", "GetSMSWaitID.asp"}) {
        EXPECT_EQ(ErrorNum(sim.Get(page, {{"ActiveID", "FFFF"}})), "1001") << page;
        EXPECT_EQ(ErrorNum(sim.Get(page, {{"ActiveID", ""}})), "1001") << page;
        EXPECT_EQ(ErrorNum(sim.Get(page, {})), "9004") << page;
    }
}

TEST_F(SimTest, SessionExpiresWithoutKeepAlive) {
    sim.Control("POST", "/control/config", Json::parse(R"({"sessionTimeoutSeconds":60})"));
    std::string id = LoginAdmin();
    // Requests within the limit keep the session alive.
    for (int i = 0; i < 3; ++i) {
        // Each 50-second step stays under the 60-second limit, so the session survives 150 seconds
        // in total; only the gap since the last request counts.
        sim.Control("POST", "/control/clock", Json::parse(R"({"advanceSeconds":50})"));
        EXPECT_EQ(ErrorNum(sim.Post("HeartBeat.asp", {{"ActiveID", id}})), "0") << i;
    }
    // A 61-second gap exceeds the 60-second limit, so this heartbeat finds the session expired.
    sim.Control("POST", "/control/clock", Json::parse(R"({"advanceSeconds":61})"));
    EXPECT_EQ(ErrorNum(sim.Post("HeartBeat.asp", {{"ActiveID", id}})), "1001");
    // The expired session no longer blocks a new login.
    EXPECT_FALSE(LoginAdmin().empty());
}

}  // namespace
}  // namespace dovl::sim::test
