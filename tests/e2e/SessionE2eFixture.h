/*
 * Gives the session end-to-end tests one base over ClientTest with two kinds of helpers. The first
 * kind drives the simulator's control interface: reading its journal of called pages, injecting
 * faults, queuing replies and delivery reports, and changing its config. The second kind reads the
 * client's local database and its syslog.txt. A test takes Mark() before an action and then calls
 * PagesSince or EntriesSince to see what the client called after that mark. Each control POST here
 * asserts status 200, so a setup the simulator rejects stops the test.
 */
#pragma once
// What the session tests against dovl-sim share: the journal of pages called, faults, queued
// replies and reports, reads of the local tables and the log.
#include <string>
#include <vector>

#include "ClientFixture.h"
#include "platform/IniFile.h"
#include "store/CADORecordset.h"
#include "support/DbQuery.h"

namespace dovl::test {

using dovl::sim::Json;

class SessionE2eTest : public ClientTest {
protected:
    // The journal's last sequence number: pages called after it are "new".
    long long Mark() { return sim.Control("GET", "/control/journal?max=1")["last"].get<long long>(); }
    // Returns the journal entries after mark, in the order the simulator lists them.
    std::vector<Json> EntriesSince(long long mark) {
        std::vector<Json> out;
        const Json journal = sim.Control("GET", "/control/journal?since=" + std::to_string(mark));
        for (const Json& e : journal["entries"]) out.push_back(e);
        return out;
    }
    std::vector<std::string> PagesSince(long long mark) {
        std::vector<std::string> out;
        for (const Json& e : EntriesSince(mark)) out.push_back(e["page"].get<std::string>());
        return out;
    }
    // Sets the page on the fault, so the caller supplies only its kind, status, delay and times.
    void Fault(const std::string& page, Json fault) {
        fault["page"] = page;
        int status = 0;
        sim.Control("POST", "/control/faults", fault, &status);
        ASSERT_EQ(status, 200);
    }
    // The default time is fixed, so a test can compare the stored reply time against it.
    void QueueReply(const std::string& account, const std::string& phone, const std::string& content,
                    const std::string& time = "2026-12-13 09:15:30") {
        Json j;
        j["account"] = account;
        j["phone"] = phone;
        j["content"] = content;
        j["time"] = time;
        int status = 0;
        sim.Control("POST", "/control/replies", j, &status);
        ASSERT_EQ(status, 200);
    }
    struct Report {
        std::string phone, jobId, stat;
    };
    void QueueReports(const std::string& account, const std::vector<Report>& reports) {
        Json j;
        j["account"] = account;
        Json items = Json::array();
        for (const Report& r : reports) {
            Json i;
            i["phone"] = r.phone;
            i["jobId"] = r.jobId;
            i["stat"] = r.stat;
            items.push_back(i);
        }
        j["items"] = items;
        int status = 0;
        sim.Control("POST", "/control/reports", j, &status);
        ASSERT_EQ(status, 200);
    }
    void Config(Json config) {
        int status = 0;
        sim.Control("POST", "/control/config", config, &status);
        ASSERT_EQ(status, 200);
    }

    std::string One(const std::string& sql, const std::vector<SqlParam>& params = {}) {
        return test::QueryText(ctx->db, sql, params);
    }
    // stoi on the single text One returns, so an empty or non-numeric result throws.
    int Count(const std::string& sql, const std::vector<SqlParam>& params = {}) { return std::stoi(One(sql, params)); }
    void Exec(const std::string& sql, const std::vector<SqlParam>& params = {}) { test::ExecOrFail(ctx->db, sql, params); }
    std::string Log() {
        std::string text;
        ReadFile(tmp.File("syslog.txt"), text);
        return text;
    }
    // Counts non-overlapping matches by resuming the search after each match; e.g. "aa" in "aaaa"
    // gives 2.
    static int Occurrences(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
        return n;
    }
};

}  // namespace dovl::test
