// A 100 000-number send against dovl-sim: 100 POSTs of 1000 numbers to "SendMessSMS.asp", as
// the client submits them. Reports the wall time and the simulator's own handling time (summed
// from its journal); the goal is under 2 s of server time.
#include <benchmark/benchmark.h>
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

std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    size_t b = text.find(open);
    if (b == std::string::npos) return "";
    b += open.size();
    size_t e = text.find(close, b);
    return e == std::string::npos ? "" : text.substr(b, e - b);
}

// Runs dovl-sim on a free port with a fresh state file for the lifetime of the object.
class SimRunner {
public:
    SimRunner() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "dovl-sim-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) return;
        m_folder = tmpl;
        std::string state = m_folder + "/state.json";
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execl(DOVL_SIM_PATH, DOVL_SIM_PATH, "--port", "0", "--state", state.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string line;
        pollfd p{fds[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0) {
            char buf[128];
            ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, static_cast<size_t>(n));
        }
        ::close(fds[0]);
        if (line.rfind("listening on ", 0) == 0) m_port = std::atoi(line.c_str() + 13);
    }
    ~SimRunner() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        std::error_code ec;
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ec);
    }
    int Port() const { return m_port; }

private:
    std::string m_folder;
    pid_t m_pid = -1;
    int m_port = 0;
};

void BM_SimSend100k(benchmark::State& state) {
    SimRunner sim;
    if (sim.Port() == 0) {
        state.SkipWithError("dovl-sim did not start");
        return;
    }
    httplib::Client c("127.0.0.1", sim.Port());
    c.set_read_timeout(60, 0);
    // Enough balance for every iteration, and no segment limit for the consecutive numbers.
    c.Post("/control/balance", R"({"account":"demo001","user":"admin","balance":1000000000})", "application/json");
    c.Post("/control/account", R"({"id":"demo001","segmentUpperLimit":1000000})", "application/json");
    std::string hash = dovl::Sha1HexUpper("admin123");
    auto login = c.Get(("/qorv/Login.asp?ProductName=QORVSMS3&UserID=demo001&Account=admin&Password=" + hash + "&UpdateTag=1").c_str());
    std::string id = login ? Between(login->body, "<ActiveID>", "</ActiveID>") : "";
    auto approve = c.Get(("/qorv/MessSMSQuery.asp?ActiveID=" + id + "&Content=%b2%e2%ca%d4&SMSType=1&SendDate=&SendTime=").c_str());
    std::string job = approve ? Between(approve->body, "<JobID>", "</JobID>") : "";
    if (id.empty() || job.empty()) {
        state.SkipWithError("login or approval failed");
        return;
    }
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
        auto mark = c.Get("/control/journal?max=1");
        long long since = mark ? std::atoll(Between(mark->body, "\"last\":", "}").c_str()) : 0;
        auto t0 = std::chrono::steady_clock::now();
        for (const auto& body : bodies) {
            auto r = c.Post("/qorv/SendMessSMS.asp", body, "application/x-www-form-urlencoded");
            if (!r || Between(r->body, "<ErrorNum>", "</ErrorNum>") != "0") {
                state.SkipWithError("a batch was refused");
                return;
            }
            accepted += std::atoll(Between(r->body, "<PhonesSend>", "</PhonesSend>").c_str());
        }
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        // Server time: the handling time the simulator journaled for these 100 requests.
        auto journal = c.Get(("/control/journal?since=" + std::to_string(since)).c_str());
        std::string text = journal ? journal->body : "";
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
            body.replace(9, id.size(), newId);
            body.replace(9 + newId.size() + 7, job.size(), newJob);
        }
        id = newId;
        job = newJob;
        state.ResumeTiming();
    }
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
