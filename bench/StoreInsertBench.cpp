// Inserting the detail rows of a 100 000-number send: through CADODatabase with bound values
// in one transaction, against the same rows through the raw SQLCipher API. Prints both rates
// and their ratio (goal: the layer costs at most 1.3x the raw API).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sqlcipher/sqlite3.h>
#include <string>
#include <unistd.h>

#include "app/AppContext.h"
#include "store/CADODatabase.h"
#include "store/Schema.h"

using namespace dovl;

namespace {

// The row count of each run. The printed rates divide it by the best time.
constexpr int kRows = 100000;
// Four placeholders are bound: group ID, number, time and SMID. The other columns are constants in
// the SQL, so both benchmarks bind the same values and differ only in the calling layer.
const char* kInsert =
    "INSERT INTO 发送记录明细表 (发送组ID, 接收号码, 发送内容, 发送时间, 发送模式, 拆分条数, 失败条数, 发送状态, SMID) "
    "VALUES (?, ?, NULL, ?, 0, 1, 0, '已发送', ?)";

// Best wall time in seconds, slot 0 for the layer and slot 1 for raw. 1e30 marks a benchmark that
// did not run, which main tests with "< 1e29".
double g_best[2] = {1e30, 1e30};

// The getpid suffix keeps concurrent runs apart. Any leftover file is removed, then an empty
// database file is created with the default password, so every iteration starts from the same
// empty schema.
std::string FreshDb(const char* tag) {
    std::string path = std::filesystem::temp_directory_path().string() + "/dovl_bench_" + tag + "_" +
                       std::to_string(::getpid()) + ".mdb";
    std::filesystem::remove(path);
    if (!CreateDatabaseFile(path, kDefaultDbPassword)) std::abort();
    return path;
}

// Builds "138" plus i zero-padded to 8 digits, so 42 gives "13800000042". The 16-byte buffer holds
// the 11 digits and the terminator.
std::string Number(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "138%08d", i);
    return buf;
}

void BM_LayerInsert(benchmark::State& state) {
    for (auto _ : state) {
        // File creation and opening are paused out, so only the inserts and the commit are
        // measured.
        state.PauseTiming();
        std::string path = FreshDb("layer");
        CADODatabase db;
        if (!db.Open(CADODatabase::ConnectionString("", path, kDefaultDbPassword))) std::abort();
        std::string when = "2026-12-13 10:00:00";
        state.ResumeTiming();
        // A separate steady_clock measurement of the same section feeds g_best for the ratio main
        // prints.
        auto t0 = std::chrono::steady_clock::now();
        // All rows go into one transaction. Without it, SQLite would commit each insert on its
        // own.
        DbTransaction tx(db);
        for (int i = 0; i < kRows; ++i)
            if (!db.Execute(kInsert, {1, Number(i), when, "J123456"})) std::abort();
        tx.Commit();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        g_best[0] = std::min(g_best[0], s);
        // Closing and removing the file are paused, so teardown is not timed.
        state.PauseTiming();
        db.Close();
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    // kIsIterationInvariantRate multiplies kRows by the iterations and divides by elapsed time,
    // giving rows per second.
    state.counters["rows_per_s"] = benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RawInsert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::string path = FreshDb("raw");
        sqlite3* db = nullptr;
        // The file already exists, so READWRITE is enough. sqlite3_key must run before any other
        // access so the encrypted file can be read.
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_key(db, kDefaultDbPassword, static_cast<int>(std::strlen(kDefaultDbPassword)));
        std::string when = "2026-12-13 10:00:00";
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        // BEGIN IMMEDIATE takes the write lock at once and holds every insert in one transaction,
        // like the layer run.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
        for (int i = 0; i < kRows; ++i) {
            std::string n = Number(i);
            sqlite3_bind_int64(st, 1, 1);
            // SQLITE_STATIC means SQLite does not copy the text. `n` stays alive until the reset
            // below, after which the binding is no longer read.
            sqlite3_bind_text(st, 2, n.data(), static_cast<int>(n.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 3, when.data(), static_cast<int>(when.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 4, "J123456", 7, SQLITE_STATIC);
            if (sqlite3_step(st) != SQLITE_DONE) std::abort();
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        g_best[1] = std::min(g_best[1], s);
        state.PauseTiming();
        sqlite3_close(db);
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    state.counters["rows_per_s"] = benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}

// Each repetition inserts all rows once into a fresh file. Raw is registered first, so it runs
// first.
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_LayerInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratio is layer time over raw time, so 1.2 s against 1.0 s prints 1.20.
    if (g_best[0] < 1e29 && g_best[1] < 1e29) {
        std::printf("\n100000 detail rows, best of runs: raw %.0f rows/s, layer %.0f rows/s, layer/raw time ratio %.2f (goal <= 1.30)\n",
                    kRows / g_best[1], kRows / g_best[0], g_best[0] / g_best[1]);
    }
    return 0;
}
