// The journal of page requests, injected faults, and hostile input.
#include "SimFixture.h"

#include <httplib.h>

#include <filesystem>

#include "platform/Hash.h"

namespace dovl::sim::test {
namespace {

// Reads the whole journal through the control endpoint and returns its newest entry, or a
// default-constructed Json when the journal has no entries.
Json LastEntry(SimProcess& sim) {
    Json j = sim.Control("GET", "/control/journal");
    const Json& entries = j["entries"];
    return entries.empty() ? Json() : entries.back();
}

// A failed decode is recorded as a non-fatal expectation, and the test goes on with whatever raw
// holds.
std::string RawBytes(const Json& entry) {
    std::string raw;
    EXPECT_TRUE(Base64Decode(entry["rawBase64"].get<std::string>(), raw));
    return raw;
}

TEST_F(SimTest, JournalKeepsTheRawQueryByteForByte) {
    // Mixes an empty value, percent-escaped bytes, an escaped blank, a literal '+', escaped '%'
    // and '+', and a trailing key with no '='. This gives four parameters.
    const std::string query = "ActiveID=&Content=%d5%c5%20a+b%25%2b&SMSType=1&Flag";
    sim.GetRaw("MessSMSQuery.asp", query);
    Json e = LastEntry(sim);
    EXPECT_EQ(e["page"].get<std::string>(), "MessSMSQuery.asp");
    EXPECT_EQ(e["verb"].get<std::string>(), "GET");
    EXPECT_EQ(RawBytes(e), query);
    const Json& p = e["params"];
    ASSERT_EQ(p.size(), 4u);
    // Each parameter is a [name, value] pair, so [1][1] is the decoded Content value.
    EXPECT_EQ(p[1][1].get<std::string>(), "张 a+b%+") << "a plain + is not a blank";
    EXPECT_EQ(p[3][0].get<std::string>(), "Flag");
    // An empty ActiveID still runs the page, and its reply is journaled with it.
    EXPECT_NE(e["reply"].get<std::string>().find("<ErrorNum>1001</ErrorNum>"), std::string::npos);

    // A POST body with raw GBK bytes (not escaped) is kept exactly too.
    const std::string body = "SoftwareName=" + Utf8ToGbk("鸥讯通");
    sim.PostRaw("SoftwareInfo.asp", body);
    e = LastEntry(sim);
    EXPECT_EQ(e["verb"].get<std::string>(), "POST");
    EXPECT_EQ(RawBytes(e), body);
    // rawText holds the body converted to UTF-8, while the raw bytes stay in their GBK form.
    EXPECT_EQ(e["rawText"].get<std::string>(), "SoftwareName=鸥讯通");
    EXPECT_EQ(e["params"][0][1].get<std::string>(), "鸥讯通");
}

TEST_F(SimTest, UndecodableParametersAre9004AndJournaled) {
    // Bad hex, a truncated escape, and escapes that do not decode as text are all refused with
    // 9004. The raw bytes are still journaled, with params left null.
    for (const char* raw : {"ActiveID=%zz", "ActiveID=abc%", "ActiveID=%ff%ff", "Content=%d5"}) {
        auto r = sim.GetRaw("HeartBeat.asp", raw);
        EXPECT_EQ(Field(r.text, "ErrorNum"), "9004") << raw;
        Json e = LastEntry(sim);
        EXPECT_EQ(RawBytes(e), raw);
        EXPECT_TRUE(e["params"].is_null()) << raw;
    }
    sim.GetRaw("Nope.asp", "a=1");
    Json e = LastEntry(sim);
    EXPECT_EQ(e["page"].get<std::string>(), "Nope.asp");
    // An unknown page is journaled too, with the 404 it got.
    EXPECT_EQ(e["status"].get<long long>(), 404);
    // Reading from a sequence number on gives only the later entries.
    long long last = sim.Control("GET", "/control/journal")["last"].get<long long>();
    sim.Post("HeartBeat.asp", {{"ActiveID", "x"}});
    Json later = sim.Control("GET", "/control/journal?since=" + std::to_string(last));
    ASSERT_EQ(later["entries"].size(), 1u);
    EXPECT_EQ(later["entries"][0]["page"].get<std::string>(), "HeartBeat.asp");
}

TEST_F(SimTest, FaultKinds) {
    std::string id = LoginAdmin();
    // Each fault is posted to the control endpoint and must be accepted with 200. "times":1 makes
    // it fire once.
    auto fault = [&](const std::string& settings) {
        int status = 0;
        sim.Control("POST", "/control/faults", Json::parse(settings), &status);
        ASSERT_EQ(status, 200) << settings;
    };
    // A status answers without running the page: the session survives a failed log-off.
    fault(R"({"page":"Logoff.asp","status":503,"times":1})");
    EXPECT_EQ(sim.Get("Logoff.asp", {{"ActiveID", id}}).status, 503);
    EXPECT_EQ(Field(sim.Post("HeartBeat.asp", {{"ActiveID", id}}).text, "ErrorNum"), "0");

    fault(R"({"page":"GetSMSStock.asp","kind":"malformed","times":1})");
    auto bad = sim.Get("GetSMSStock.asp", {{"ActiveID", id}});
    EXPECT_EQ(bad.status, 200);
    EXPECT_EQ(bad.text.find("</GetSMSStock>"), std::string::npos);
    // The malformed fault was used up by the call above, so this call gets a normal reply.
    EXPECT_EQ(Field(sim.Get("GetSMSStock.asp", {{"ActiveID", id}}).text, "Stock"), "100000") << "times: 1";

    // With no "times", the fault stays until cleared, so both calls in the loop lack ErrorNum.
    fault(R"({"page":"GetSMSStock.asp","kind":"noErrorNum"})");
    for (int i = 0; i < 2; ++i) {
        auto r = sim.Get("GetSMSStock.asp", {{"ActiveID", id}});
        EXPECT_FALSE(HasElement(r.text, "ErrorNum"));
        EXPECT_EQ(Field(r.text, "Stock"), "100000");
    }
    sim.Control("POST", "/control/faults/clear", Json::parse(R"({"page":"GetSMSStock.asp"})"));
    EXPECT_TRUE(HasElement(sim.Get("GetSMSStock.asp", {{"ActiveID", id}}).text, "ErrorNum"));

    fault(R"({"page":"HeartBeat.asp","delayMs":300,"times":1})");
    auto t0 = std::chrono::steady_clock::now();
    auto slow = sim.Post("HeartBeat.asp", {{"ActiveID", id}});
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(300));
    EXPECT_EQ(Field(slow.text, "ErrorNum"), "0");

    // A dropped connection still ran the page: the session is gone.
    fault(R"({"page":"Logoff.asp","kind":"drop","times":1})");
    auto dropped = sim.Get("Logoff.asp", {{"ActiveID", id}});
    EXPECT_TRUE(!dropped.ok || dropped.bytes.find("</Logoff>") == std::string::npos);
    EXPECT_EQ(Field(sim.Post("HeartBeat.asp", {{"ActiveID", id}}).text, "ErrorNum"), "1001");

    Json all = sim.Control("GET", "/control/journal");
    const Json& entries = all["entries"];
    ASSERT_GE(entries.size(), 2u);
    // The heartbeat after the drop was journaled last, so the dropped log-off is the entry just
    // before it.
    EXPECT_EQ(entries[entries.size() - 2]["fault"].get<std::string>(), "drop");

    int status = 0;
    // An unknown fault kind is refused with 400 and not installed.
    sim.Control("POST", "/control/faults", Json::parse(R"({"page":"HeartBeat.asp","kind":"explode"})"), &status);
    EXPECT_EQ(status, 400);
}

TEST_F(SimTest, HostileInputNeitherCrashesNorEscapes) {
    std::string huge(3 * 1024 * 1024, 'A');
    // A 3 MiB field, empty pairs, escaped path traversal, unbalanced braces, and embedded NULs.
    // The length 12 is given because the literal would otherwise stop at its first NUL. Only a
    // served reply is required.
    std::vector<std::pair<std::string, std::string>> requests = {
        {"Login.asp", "UserID=" + huge},
        {"Login.asp", "&&&&==&=&"},
        {"Login.asp", "UserID=..%2f..%2fetc%2fpasswd&Account=x&Password=y"},
        {"SendCustomSMS.asp", "ActiveID=x&Custom={{{{"},
        {"FetchSMS.asp", std::string("ActiveID=\0\0\0", 12)},
    };
    for (const auto& [page, body] : requests) {
        auto r = sim.PostRaw(page, body);
        EXPECT_TRUE(r.ok) << page;
    }
    int status = 0;
    // A 200000-character string body; its status is not checked.
    sim.Control("POST", "/control/account", Json(std::string(200000, '[')), &status);
    std::string deep = std::string(5000, '[') + std::string(5000, ']');
    httplib::Client c("127.0.0.1", sim.Port());
    // 5000 levels of nesting are sent through a bare client and must be refused with 400.
    auto r = c.Post("/control/config", deep, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(c.Post("/control/nothing", "{}", "application/json")->status, 404);
    // A path with ".." under the page prefix must not reach the control endpoints.
    EXPECT_EQ(c.Get("/qorv/../control/state")->status, 404);
    EXPECT_FALSE(LoginAdmin().empty()) << "still serving";
    // Nothing but the state file was written in its folder.
    sim.Control("POST", "/control/save");
    int files = 0;
    for (const auto& f : std::filesystem::directory_iterator(sim.Folder())) {
        ++files;
        EXPECT_EQ(f.path().string(), sim.StatePath());
    }
    EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace dovl::sim::test
