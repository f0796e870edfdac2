// The send records at scale: 1 000 batches holding 1 000 000 detail rows over 90 days. The
// send-record list, one batch's details (1 000 rows, with the contact names), and the 30-day
// chart figures, each through the core and through the raw SQLCipher API running the same
// statements in the same run. Prints both times and their ratio (goal: each core path < 200 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sqlcipher/sqlite3.h>
#include <string>
#include <unistd.h>

#include "BenchTiming.h"
#include "UiPort.h"
#include "app/AppContext.h"
#include "records/SendDetails.h"
#include "records/SendRecords.h"
#include "store/Schema.h"

using namespace dovl;

namespace {

// Batch b is dated (b % 90) days and (b % 7) hours before kToday, so the 1 000 batches spread over
// these 90 days with about 11 per day.
constexpr int kBatches = 1000;
constexpr int kPerBatch = 1000;
constexpr int kDays = 90;
const DateTime kToday{2026, 6, 30, 18, 0, 0};

// One shared data set that every benchmark in this file reads: the core context and a separate raw
// SQLCipher connection to the same file.
struct Fixture {
    std::string dir;
    std::unique_ptr<AppContext> ctx;
    NullUiPort ui;
    sqlite3* raw = nullptr;
    // ID of batch index 500 (kBatches / 2), taken from LastInsertId when that batch is inserted.
    long probe = 0;  // a batch in the middle
};

Fixture& Data() {
    // The static local is built once, on the first Data() call. Each benchmark calls Data() before
    // Timed, so seeding the million rows never falls inside a timed body.
    static Fixture f = [] {
        Fixture x;
        // The process id keeps runs that overlap apart. The trailing slash is needed because
        // kOfflineDbName is appended to dir directly.
        x.dir = (std::filesystem::temp_directory_path() / ("dovl_bench_records_" + std::to_string(::getpid()))).string() + "/";
        std::filesystem::remove_all(x.dir);
        std::filesystem::create_directories(x.dir);
        x.ctx = std::make_unique<AppContext>(x.dir);
        if (!x.ctx->EnsureDatabases() || !x.ctx->OpenAppDatabase(kOfflineDbName, x.ui)) std::abort();
        CADODatabase& db = x.ctx->db;
        // All contacts, batches and details go in one transaction, committed at the end of
        // seeding.
        DbTransaction tx(db);
        // A few thousand contacts, so the name join has work to do.
        for (int i = 0; i < 5000; ++i)
            if (!db.Execute("INSERT INTO 用户表 (组别, 姓名, 手机号码) VALUES (1, ?, ?)",
                            {"客户" + std::to_string(i), std::to_string(13800000000LL + i)}))
                std::abort();
        // Indexed by b % 4, so every fourth batch (b % 4 == 3) takes the last kind and also gets
        // send mode 1. The rest get mode 0.
        const char* kinds[] = {"普通发送", "普通发送", "生日短信", "自定义发送"};
        for (int b = 0; b < kBatches; ++b) {
            // For example, b = 95 is 5 days and 4 hours before kToday.
            DateTime when = kToday.AddSeconds(-static_cast<long long>(b % kDays) * 86400 - (b % 7) * 3600);
            if (!db.Execute("INSERT INTO 发送记录表 (发送内容, 发送时间, 发送模式, 发送状态, 发送成功统计, 发送失败统计) VALUES (?, ?, ?, ?, ?, ?)",
                            {"第" + std::to_string(b) + "批通知：本周六上午九点在三楼会议室开会，请准时参加。", SqlDate{when},
                             b % 4 == 3 ? 1 : 0, kinds[b % 4], kPerBatch, b % 13}))
                std::abort();
            // The detail rows below need this ID as their 发送组ID.
            const long id = static_cast<long>(db.LastInsertId());
            if (b == kBatches / 2) x.probe = id;
            for (int d = 0; d < kPerBatch; ++d) {
                // Rows d = 0, 97, …, 970 fail, which is 11 failed rows per batch.
                const int failed = (d % 97 == 0) ? 1 : 0;
                // Receiver numbers cycle over 20 000 values, but only the first 5 000 are
                // contacts, so the name join finds a match for some rows and not for others.
                if (!db.Execute("INSERT INTO 发送记录明细表 (发送组ID, 接收号码, 发送内容, 发送时间, 发送模式, 拆分条数, 失败条数, 发送状态, SMID) "
                                "VALUES (?, ?, NULL, ?, 0, 1, ?, ?, ?)",
                                {id, std::to_string(13800000000LL + (b * 7 + d) % 20000), SqlDate{when}, failed,
                                 failed ? "发送失败" : "已发送", std::to_string(100000 + b)}))
                    std::abort();
            }
        }
        if (!tx.Commit()) std::abort();
        // The raw connection is opened only after the commit, keyed with the same password as the
        // core, and waits up to 10 s on a lock held by the core connection.
        sqlite3_open_v2((x.dir + kOfflineDbName).c_str(), &x.raw, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_key(x.raw, kDefaultDbPassword, static_cast<int>(std::strlen(kDefaultDbPassword)));
        sqlite3_busy_timeout(x.raw, 10000);
        return x;
    }();
    return f;
}

// One slot per benchmark. 1e30 means "not measured"; main treats any value above 1e29 that way.
double g_best[6] = {1e30, 1e30, 1e30, 1e30, 1e30, 1e30};
// Core and raw alternate, so pair i (list, details, chart) sits at slots 2i and 2i + 1. main
// relies on this order.
enum { kLayerList, kRawList, kLayerDetails, kRawDetails, kLayerChart, kRawChart };

// Hands the shared timing helper the g_best slot of the calling benchmark.
template <class F>
void Timed(benchmark::State& state, int slot, F&& body) {
    dovl::bench::TimedBest(state, g_best[slot], body);
}

using dovl::bench::StepAll;

void BM_LayerList(benchmark::State& state) {
    Fixture& f = Data();
    // Kept outside the timed body so each pass refills the same vector.
    std::vector<SendRecordRow> rows;
    Timed(state, kLayerList, [&] {
        // An empty filter must give back every batch.
        if (!LoadSendRecords(f.ctx->db, {}, rows) || rows.size() != kBatches) std::abort();
    });
}

void BM_RawList(benchmark::State& state) {
    Fixture& f = Data();
    sqlite3_stmt* st = nullptr;
    // Prepared once, outside the timed body. Mode 1 and mode 0 batches both pass the <> 2 filter,
    // so all 1 000 rows come back.
    sqlite3_prepare_v2(f.raw,
                       "SELECT ID, 发送状态, 发送时间, 发送成功统计, 发送失败统计, 发送内容, 发送模式 FROM 发送记录表 WHERE 发送模式 <> 2 "
                       "ORDER BY 发送状态, 发送时间",
                       -1, &st, nullptr);
    Timed(state, kRawList, [&] {
        if (StepAll(st) != kBatches) std::abort();
    });
    sqlite3_finalize(st);
}

void BM_LayerDetails(benchmark::State& state) {
    Fixture& f = Data();
    DetailList list;
    Timed(state, kLayerDetails, [&] {
        // Declared inside the body, so each pass starts from an empty BatchInfo.
        BatchInfo b;
        if (!LoadBatchInfo(f.ctx->db, f.probe, b) || !LoadSendDetails(f.ctx->db, b, {}, list) || list.rows.size() != kPerBatch)
            std::abort();
    });
}

void BM_RawDetails(benchmark::State& state) {
    Fixture& f = Data();
    sqlite3_stmt *batch = nullptr, *st = nullptr;
    // The raw side runs the same two steps as the core: the batch header first, then its details.
    sqlite3_prepare_v2(f.raw, "SELECT ID, 发送状态, 发送内容, 发送模式 FROM 发送记录表 WHERE ID = ?", -1, &batch, nullptr);
    sqlite3_prepare_v2(f.raw,
                       "SELECT A.ID, A.发送状态, A.发送时间, A.接收号码, A.发送内容, A.拆分条数, A.失败条数, B.姓名 FROM 发送记录明细表 A "
                       "LEFT OUTER JOIN 用户表 B ON A.接收号码 = B.手机号码 WHERE A.发送组ID = ? ORDER BY A.发送状态, A.ID",
                       -1, &st, nullptr);
    Timed(state, kRawDetails, [&] {
        // Bound again on each pass, before each StepAll.
        sqlite3_bind_int64(batch, 1, f.probe);
        StepAll(batch);
        sqlite3_bind_int64(st, 1, f.probe);
        if (StepAll(st) != kPerBatch) std::abort();
    });
    sqlite3_finalize(batch);
    sqlite3_finalize(st);
}

void BM_LayerChart(benchmark::State& state) {
    Fixture& f = Data();
    std::vector<DayFigures> days;
    Timed(state, kLayerChart, [&] {
        // kToday's day must have sends. That holds because batch 0 is stamped at kToday itself and
        // every b % 90 == 0 batch at most 6 hours before 18:00.
        if (!LoadDailyFigures(f.ctx->db, kToday, 30, days) || days.size() != 30 || days.back().sent == 0) std::abort();
    });
}

void BM_RawChart(benchmark::State& state) {
    Fixture& f = Data();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(f.raw,
                       "SELECT substr(发送时间, 1, 10), SUM(发送成功统计), SUM(发送失败统计) FROM 发送记录表 WHERE 发送时间 >= ? AND "
                       "发送时间 < ? AND 发送状态 <> '已取消' GROUP BY substr(发送时间, 1, 10)",
                       -1, &st, nullptr);
    Timed(state, kRawChart, [&] {
        sqlite3_bind_text(st, 1, "2026-06-01 00:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, "2026-07-01 00:00:00", -1, SQLITE_STATIC);
        if (StepAll(st) == 0) std::abort();
    });
    sqlite3_finalize(st);
}

// Each pair is registered raw first, with 5 iterations in each of 3 repetitions.
BENCHMARK(BM_RawList)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_LayerList)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_RawDetails)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_LayerDetails)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_RawChart)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_LayerChart)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Listed in the same order as the slot pairs in the enum.
    const char* names[] = {"send-record list (1000 batches)", "one batch's 1000 details", "30-day chart figures"};
    std::printf("\n%d batches, %d detail rows, best of runs (core vs raw SQLCipher, same statements; goal < 200 ms):\n",
                kBatches, kBatches * kPerBatch);
    for (int i = 0; i < 3; ++i) {
        double layer = g_best[2 * i], raw = g_best[2 * i + 1];
        // A pair with either side unmeasured, for example filtered out on the command line, is
        // skipped.
        if (layer > 1e29 || raw > 1e29) continue;
        std::printf("  %-34s core %8.2f ms   raw %8.2f ms   core/raw %.2f\n", names[i], layer * 1e3, raw * 1e3, layer / raw);
    }
    // Builds the fixture if no benchmark ran. Then it closes the raw connection, releases the core
    // context, and only after both removes the folder.
    Fixture& f = Data();
    if (f.raw) sqlite3_close(f.raw);
    f.ctx.reset();
    std::filesystem::remove_all(f.dir);
    return 0;
}
