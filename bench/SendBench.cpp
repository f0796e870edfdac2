// A 100 000-number immediate send through SendJob against dovl-sim on loopback: wall time, peak
// memory, and the ratio to the raw SQLCipher insert of the same 100 000 detail rows measured in
// the same run (goal: within 3x and under 300 MB). Beside it, two sends that take the slow
// paths of the engine: 100 000 numbers that the service refuses every one of (each row marked
// failed), and a 100 000-number personalised send (each row given its recipient's job
// identifier); each within 3x the plain send of the same run. Also loading a 100 000-line
// number file through NumberList (goal: under 2 s).
//
// The simulator binary is found beside this one (../sim/dovl-sim) unless DOVL_SIM names it.
#include <benchmark/benchmark.h>

#include "BenchSim.h"
#include <poll.h>
#include <signal.h>
#include <sqlcipher/sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "UiPort.h"
#include "app/AppContext.h"
#include "app/LoginFlow.h"
#include "platform/IniFile.h"
#include "send/NumberList.h"
#include "send/SendJob.h"
#include "service/ServiceClient.h"
#include "store/CADORecordset.h"
#include "store/Schema.h"

using namespace dovl;
namespace fs = std::filesystem;

namespace {

constexpr int kNumbers = 100000;

enum Kind { kPlain, kRefused, kPersonalised, kKinds };
const char* const kKindNames[kKinds] = {"plain", "all refused", "personalised"};

struct Figures {
    double send[kKinds] = {1e30, 1e30, 1e30};
    double raw = 1e30, load = 1e30, server = 0;
    long rows[kKinds] = {0, 0, 0};
    long long failed[kKinds] = {-1, -1, -1};
    long marked[kKinds] = {0, 0, 0};  // rows the reply changed: failed, or given a job identifier
    int batches = 0;
} g;

std::string SimPath() {
    if (const char* env = std::getenv("DOVL_SIM"); env && *env) return env;
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "sim" / "dovl-sim").string();
}

// dovl-sim on a free loopback port with a fresh state file, for the lifetime of the object.
class Sim : public dovl::bench::BenchSim {
public:
    explicit Sim(const std::string& folder) : BenchSim(SimPath(), folder + "state.json") {}
};

std::string TempFolder(const char* tag) {
    std::string path = (fs::temp_directory_path() / (std::string("dovl_sendbench_") + tag + "_" + std::to_string(::getpid()))).string();
    fs::remove_all(path);
    fs::create_directories(path);
    return path + "/";
}

// Numbers starting with "2" are no mobile numbers to the service: it refuses them all (2003,
// every number in ErrPhones), while the engine sends them like any other.
std::vector<std::string> Numbers(long long base = 13000000000LL) {
    std::vector<std::string> out;
    out.reserve(kNumbers);
    for (int i = 0; i < kNumbers; ++i) out.push_back(std::to_string(base + i));
    return out;
}

// The raw SQLCipher insert of the same detail rows (the D1 statement), one transaction.
double RawInsert(const std::string& folder, const std::vector<std::string>& numbers) {
    std::string path = folder + "raw.mdb";
    if (!CreateDatabaseFile(path, kDefaultDbPassword)) std::abort();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_key(db, kDefaultDbPassword, static_cast<int>(std::strlen(kDefaultDbPassword)));
    const char* sql =
        "INSERT INTO 发送记录明细表 ( 发送状态, SMID, 接收号码, 发送时间, 发送模式, 发送组ID, 拆分条数, 失败条数 ) "
        "VALUES ('已发送', ?, ?, ?, 0, ?, ?, 0)";
    const std::string when = "2026-12-13 10:00:00";
    auto t0 = std::chrono::steady_clock::now();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) std::abort();
    for (const std::string& n : numbers) {
        sqlite3_bind_text(st, 1, "1001", 4, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, n.data(), static_cast<int>(n.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 3, when.data(), static_cast<int>(when.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 4, 1);
        sqlite3_bind_int64(st, 5, 1);
        if (sqlite3_step(st) != SQLITE_DONE) std::abort();
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    sqlite3_close(db);
    return s;
}

void BM_Send100k(benchmark::State& state, Kind kind) {
    std::string folder = TempFolder("send");
    struct Cleanup {
        std::string path;
        ~Cleanup() { fs::remove_all(path); }
    } cleanup{folder};  // after the simulator has written its state
    Sim sim(folder);
    if (sim.Port() == 0) {
        state.SkipWithError("dovl-sim did not start (set DOVL_SIM)");
        return;
    }
    std::string host = "127.0.0.1:" + std::to_string(sim.Port());
    {
        IniFile setup(folder + "setup.ini");
        setup.WriteString("section", "ServiceHost", host);
        setup.WriteString("section", "ServiceDomain", host);
    }
    AppContext ctx(folder);
    NullUiPort ui;
    ServiceClient client(folder);
    // Room for the whole send: balance, no segment limit, and no session expiry between runs.
    std::string reply;
    client.Post(host + "/control/balance", R"({"account":"demo001","user":"admin","balance":1000000000})", reply);
    client.Post(host + "/control/account", R"({"id":"demo001","segmentUpperLimit":1000000})", reply);
    client.Post(host + "/control/config", R"({"rejectConcurrentLogin":false})", reply);
    if (!ctx.EnsureDatabases() || !ctx.OpenAppDatabase(kOfflineDbName, ui)) {
        state.SkipWithError("databases");
        return;
    }
    LoginFlow login(ctx, client, ui);
    LoginInput in{"demo001", "admin", "admin123", false};
    if (login.Run(in) != LoginResult::Online) {
        state.SkipWithError("login failed");
        return;
    }
    const std::vector<std::string> numbers = Numbers(kind == kRefused ? 20000000000LL : 13000000000LL);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        SendJob job(ctx, client, ui, numbers, kind == kPersonalised ? "{z}:百万级群发测试：明天上午九点开会" : "百万级群发测试：明天上午九点开会",
                    kind == kPersonalised, false);
        bool ok = job.Run();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!ok) {
            state.SkipWithError("send failed");
            return;
        }
        if (kind == kPlain && s < g.send[kPlain]) {
            // The simulator's own handling time of this send, summed from its journal.
            std::string journal;
            client.Get(host + "/control/journal", "max=1000000", journal);
            double us = 0;
            for (size_t p = 0; (p = journal.find("\"elapsedUs\":", p)) != std::string::npos; p += 12)
                us += std::atof(journal.c_str() + p + 12);
            g.server = us / 1e6;
        }
        client.Post(host + "/control/journal/clear", "{}", reply);
        g.send[kind] = std::min(g.send[kind], s);
        g.failed[kind] = job.FailedNumbers();
        if (kind == kPlain) g.batches = job.Batches();
        state.PauseTiming();
        CADORecordset rs(ctx.db);
        if (rs.Open("SELECT COUNT(*) FROM 发送记录明细表 WHERE 发送组ID = ?", {job.GroupId()}) && !rs.IsEOF())
            rs.GetFieldValue(0, g.rows[kind]);
        CADORecordset marked(ctx.db);
        const char* markedSql = kind == kPersonalised
                                    ? "SELECT COUNT(*) FROM 发送记录明细表 WHERE 发送组ID = ? AND SMID <> ''"
                                    : "SELECT COUNT(*) FROM 发送记录明细表 WHERE 发送组ID = ? AND 发送状态 = '发送失败'";
        if (marked.Open(markedSql, {job.GroupId()}) && !marked.IsEOF())
            marked.GetFieldValue(0, g.marked[kind]);
        if (kind == kPlain) {
            // The raw insert of the same rows, in the same run.
            std::string rawFolder = TempFolder("raw");
            g.raw = std::min(g.raw, RawInsert(rawFolder, numbers));
            fs::remove_all(rawFolder);
        }
        state.ResumeTiming();
    }
}

void BM_LoadNumberFile100k(benchmark::State& state) {
    std::string folder = TempFolder("load");
    std::string path = folder + "numbers.txt";
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < kNumbers; ++i) out << (13000000000LL + (static_cast<long long>(i) * 7919) % 1000000000) << "\r\n";
    }
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        NumberFilterResult r;
        std::string error;
        std::vector<std::string> list;
        if (!ReadNumberFile(path, r, error, list)) {
            state.SkipWithError("read failed");
            return;
        }
        MergeNumbers(list, r.taken);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (list.size() != static_cast<size_t>(kNumbers)) {
            state.SkipWithError("wrong count");
            return;
        }
        g.load = std::min(g.load, s);
    }
    fs::remove_all(folder);
}

BENCHMARK_CAPTURE(BM_Send100k, plain, kPlain)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK_CAPTURE(BM_Send100k, all_refused, kRefused)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK_CAPTURE(BM_Send100k, personalised, kPersonalised)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK(BM_LoadNumberFile100k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    const double peakMb = static_cast<double>(ru.ru_maxrss) / 1024.0;
    if (g.send[kPlain] < 1e29 && g.raw < 1e29) {
        const double ratio = g.send[kPlain] / g.raw;
        std::printf("\n100000-number send: %.3f s (%d batches, %ld detail rows, %lld refused); raw insert of the same rows %.3f s;"
                    " ratio %.2f (goal <= 3): %s; the simulator's own handling %.3f s\n",
                    g.send[kPlain], g.batches, g.rows[kPlain], g.failed[kPlain], g.raw, ratio, ratio <= 3.0 ? "met" : "MISSED",
                    g.server);
    }
    for (Kind k : {kRefused, kPersonalised}) {
        if (g.send[k] > 1e29 || g.send[kPlain] > 1e29) continue;
        const double ratio = g.send[k] / g.send[kPlain];
        std::printf("100000-number send, %s: %.3f s (%ld detail rows, %lld refused, %ld rows marked by the replies);"
                    " plain send %.3f s; ratio %.2f (goal <= 3): %s\n",
                    kKindNames[k], g.send[k], g.rows[k], g.failed[k], g.marked[k], g.send[kPlain], ratio,
                    ratio <= 3.0 ? "met" : "MISSED");
    }
    std::printf("peak memory %.1f MB (goal < 300 MB): %s\n", peakMb, peakMb < 300 ? "met" : "MISSED");
    if (g.load < 1e29)
        std::printf("loading a 100000-line number file: %.3f s (goal < 2 s): %s\n", g.load, g.load < 2.0 ? "met" : "MISSED");
    return 0;
}
