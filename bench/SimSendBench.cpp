// A 100 000-number send against dovl-sim: 100 POSTs of 1000 numbers to "SendMessSMS.asp", as
// the client submits them. Reports the wall time and the simulator's own handling time (summed
// from its journal); the goal is under 2 s of server time.
#include <benchmark/benchmark.h>

#include "BenchSim.h"
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Hash.h"

#ifndef DOVL_SIM_PATH
#error "DOVL_SIM_PATH must name the dovl-sim binary"
#endif

namespace {

constexpr int kBatches = 100;
constexpr int kPerBatch = 1000;

// Returns the text between the first open and the next close after it, or "" if either is missing.
// For example, ("<A>7</A>", "<A>", "</A>") gives "7".
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    size_t b = text.find(open);
    if (b == std::string::npos) return "";
    b += open.size();
    size_t e = text.find(close, b);
    return e == std::string::npos ? "" : text.substr(b, e - b);
}

// A fresh state folder with the simulator running on it, for the lifetime of the object.
class SimRunner {
public:
    // m_folder is declared before m_sim, so the folder exists before the simulator is given its
    // state path.
    SimRunner() : m_folder(MakeFolder()), m_sim(DOVL_SIM_PATH, m_folder + "/state.json") {}
    ~SimRunner() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing in the destructor.
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ec);
    }
    // 0 means the simulator did not start.
    int Port() const { return m_sim.Port(); }

private:
    static std::string MakeFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "dovl-sim-bench-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place and creates the directory. On failure the folder is
        // left empty.
        return ::mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    std::string m_folder;
    dovl::bench::BenchSim m_sim;
};

void BM_SimSend100k(benchmark::State& state) {
    SimRunner sim;
    if (sim.Port() == 0) {
        state.SkipWithError("dovl-sim did not start");
        return;
    }
    httplib::Client c("127.0.0.1", sim.Port());
    // A 60-second read timeout, so a slow 1000-number batch does not fail the request.
    c.set_read_timeout(60, 0);
    // Enough balance for every iteration, and no segment limit for the consecutive numbers.
    c.Post("/control/balance", R"({"account":"demo001","user":"admin","balance":1000000000})", "application/json");
    c.Post("/control/account", R"({"id":"demo001","segmentUpperLimit":1000000})", "application/json");
    // The password is sent as its uppercase hex SHA-1.
    std::string hash = dovl::Sha1HexUpper("admin123");
    auto login = c.Get(("/qorv/Login.asp?ProductName=QORVSMS3&UserID=demo001&Account=admin&Password=" + hash + "&UpdateTag=1").c_str());
    std::string id = login ? Between(login->body, "<ActiveID>", "</ActiveID>") : "";
    auto approve = c.Get(("/qorv/MessSMSQuery.asp?ActiveID=" + id + "&Content=%b2%e2%ca%d4&SMSType=1&SendDate=&SendTime=").c_str());
    std::string job = approve ? Between(approve->body, "<JobID>", "</JobID>") : "";
    // A failed request at either step leaves its value "", which ends up here.
    if (id.empty() || job.empty()) {
        state.SkipWithError("login or approval failed");
        return;
    }
    // The bodies are built before timing. Batch b carries 13000000000 + b·1000 through +999 joined
    // by ';', so b = 2 starts at 13000002000.
    std::vector<std::string> bodies;
    for (int b = 0; b < kBatches; ++b) {
        std::string body = "ActiveID=" + id + "&JobID=" + job + "&Phones=";
        for (int i = 0; i < kPerBatch; ++i) {
            if (i) body += ';';
            body += std::to_string(13000000000LL + static_cast<long long>(b) * kPerBatch + i);
        }
        bodies.push_back(std::move(body));
    }

    double serverSeconds = 0, wallSeconds = 0;
    long long accepted = 0;
    for (auto _ : state) {
        // Reads the journal's "last" marker, so that only this iteration's entries are summed
        // later.
        auto mark = c.Get("/control/journal?max=1");
        long long since = mark ? std::atoll(Between(mark->body, "\"last\":", "}").c_str()) : 0;
        auto t0 = std::chrono::steady_clock::now();
        for (const auto& body : bodies) {
            auto r = c.Post("/qorv/SendMessSMS.asp", body, "application/x-www-form-urlencoded");
            // A transport failure or a nonzero ErrorNum ends the benchmark.
            if (!r || Between(r->body, "<ErrorNum>", "</ErrorNum>") != "0") {
                state.SkipWithError("a batch was refused");
                return;
            }
            // Adds up over every iteration and is divided by the iteration count at the end.
            accepted += std::atoll(Between(r->body, "<PhonesSend>", "</PhonesSend>").c_str());
        }
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        // Server time: the handling time the simulator journaled for these 100 requests.
        auto journal = c.Get(("/control/journal?since=" + std::to_string(since)).c_str());
        std::string text = journal ? journal->body : "";
        // "\"elapsedUs\":" is 12 characters long. The number after each match is in microseconds.
        for (size_t p = 0; (p = text.find("\"elapsedUs\":", p)) != std::string::npos; p += 12)
            serverSeconds += std::atoll(text.c_str() + p + 12) / 1e6;
        // Empty the report queue so every iteration starts alike.
        c.Post("/control/reset", "{}", "application/json");
        c.Post("/control/balance", R"({"account":"demo001","user":"admin","balance":1000000000})", "application/json");
        c.Post("/control/account", R"({"id":"demo001","segmentUpperLimit":1000000})", "application/json");
        login = c.Get(("/qorv/Login.asp?ProductName=QORVSMS3&UserID=demo001&Account=admin&Password=" + hash + "&UpdateTag=1").c_str());
        std::string newId = login ? Between(login->body, "<ActiveID>", "</ActiveID>") : "";
        approve = c.Get(("/qorv/MessSMSQuery.asp?ActiveID=" + newId + "&Content=%b2%e2%ca%d4&SMSType=1&SendDate=&SendTime=").c_str());
        std::string newJob = approve ? Between(approve->body, "<JobID>", "</JobID>") : "";
        for (auto& body : bodies) {
            // "ActiveID=" is 9 characters, so the ID starts at offset 9. "&JobID=" is 7
            // characters, so the job starts at 9 + newId.size() + 7 once the new ID is in place.
            body.replace(9, id.size(), newId);
            body.replace(9 + newId.size() + 7, job.size(), newJob);
        }
        id = newId;
        job = newJob;
        state.ResumeTiming();
    }
    // Every counter is a per-iteration average.
    double n = static_cast<double>(state.iterations());
    state.counters["server_s_per_100k"] = serverSeconds / n;
    state.counters["wall_s_per_100k"] = wallSeconds / n;
    state.counters["numbers_accepted"] = static_cast<double>(accepted) / n;
    state.counters["goal_s"] = 2.0;
    std::printf("dovl-sim: 100 000 numbers accepted in %.3f s of server time (%.3f s wall); goal under 2 s: %s\n",
                serverSeconds / n, wallSeconds / n, serverSeconds / n < 2.0 ? "met" : "MISSED");
}
BENCHMARK(BM_SimSend100k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
