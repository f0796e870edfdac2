// The heavy paths of the session services: storing one fetch of 10 000 replies, and folding
// 100 000 buffered delivery reports through FoldDeliveryReports' statements, measured per tick
// (3 reports, extrapolated to 100 000) and as one run over all rows. The raw SQLCipher update
// rate of the same rows, measured in the same run, is the yardstick: each folded report costs
// two indexed reads and two keyed updates, so it is compared with one raw update.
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

#include "UiPort.h"
#include "app/AppContext.h"
#include "service/ServiceClient.h"
#include "session/DeliveryReports.h"
#include "session/ReplyFetcher.h"
#include "store/CADODatabase.h"
#include "store/Schema.h"

using namespace dovl;

namespace {

constexpr int kReplies = 10000;
constexpr int kReports = 100000;
constexpr int kTicksMeasured = 2000;  // 6 000 reports, folded 3 per tick

double g_rawUpdatesPerS = 0;

std::string Number(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "138%08d", i);
    return buf;
}

// A data folder with both databases, the shared connection on the off-line file.
struct Folder {
    std::string dir;
    std::unique_ptr<AppContext> ctx;
    NullUiPort ui;
    std::unique_ptr<ServiceClient> client;

    explicit Folder(const char* tag) {
        dir = std::filesystem::temp_directory_path().string() + "/dovl_sbench_" + tag + "_" + std::to_string(::getpid()) + "/";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ctx = std::make_unique<AppContext>(dir);
        if (!ctx->EnsureDatabases() || !ctx->OpenAppDatabase(kOfflineDbName, ui)) std::abort();
        client = std::make_unique<ServiceClient>(dir, 100, 100);
    }
    ~Folder() {
        ctx->db.Close();
        std::filesystem::remove_all(dir);
    }
    void Exec(const std::string& sql, const std::vector<SqlParam>& p = {}) {
        if (!ctx->db.Execute(sql, p)) {
            std::fprintf(stderr, "%s: %s\n", sql.c_str(), ctx->db.GetErrorDescription().c_str());
            std::abort();
        }
    }
    // 1 000 batches of 100 numbers, each 1 part, and one failure report per detail row.
    void SeedSends(int reports) {
        DbTransaction tx(ctx->db);
        for (int j = 1; j <= kReports / 100; ++j)
            Exec("INSERT INTO 发送记录表 (ID, 发送内容, 发送时间, 发送状态, SMID) VALUES (?, 't', '2026-12-13 10:00:00', '普通发送', ?)",
                 {j, "J" + std::to_string(j)});
        for (int i = 0; i < kReports; ++i) {
            const int job = i / 100 + 1;
            Exec("INSERT INTO 发送记录明细表 (发送组ID, 接收号码, 发送内容, 发送时间, 拆分条数, 失败条数, 发送状态, SMID) "
                 "VALUES (?, ?, 't', '2026-12-13 10:00:00', 1, 0, '已发送', ?)",
                 {job, Number(i), "J" + std::to_string(job)});
        }
        for (int i = 0; i < reports; ++i)
            Exec("INSERT INTO 状态回复表 (手机号码, JOBID, 状态 ) VALUES ( ?, ?, 'UNDELIV' )",
                 {Number(i), "J" + std::to_string(i / 100 + 1) + "1"});
        tx.Commit();
    }
};

std::string RepliesXml() {
    std::string x = "<?xml version=\"1.0\" encoding=\"GBK\"?><FetchSMS><ErrorNum>0</ErrorNum><rsSMS>";
    for (int i = 0; i < kReplies; ++i)
        x += "<MsgItem Phone=\"" + Number(i) + "\" RecDate=\"2026-12-13\" RecTime=\"2026-12-13 09:15:30\" PostFixNum=\"0\">回复内容 " +
             std::to_string(i) + "</MsgItem>";
    return x + "</rsSMS></FetchSMS>";
}

// The yardstick: 100 000 keyed updates of the detail rows, raw API, one transaction.
void BM_RawUpdate(benchmark::State& state) {
    Folder f("raw");
    f.SeedSends(0);
    sqlite3* db = f.ctx->db.GetActiveConnection();
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "UPDATE 发送记录明细表 SET 失败条数=? WHERE ID = ?", -1, &st, nullptr);
        for (int i = 1; i <= kReports; ++i) {
            sqlite3_bind_int(st, 1, 1);
            sqlite3_bind_int(st, 2, i);
            if (sqlite3_step(st) != SQLITE_DONE) std::abort();
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        g_rawUpdatesPerS = std::max(g_rawUpdatesPerS, kReports / s);
    }
    state.counters["updates_per_s"] = benchmark::Counter(kReports, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_StoreReplies10k(benchmark::State& state) {
    Folder f("replies");
    ReplyFetcher fetcher(*f.ctx, *f.client, f.ui);
    const std::string xml = RepliesXml();
    double best = 1e30;
    for (auto _ : state) {
        state.PauseTiming();
        f.Exec("DELETE FROM 回复记录表");
        f.Exec("DELETE FROM 短信互动表");
        f.Exec("DELETE FROM 用户表");
        f.Exec("DELETE FROM 目录表");
        // Half of the senders are contacts already.
        {
            DbTransaction tx(f.ctx->db);
            for (int i = 0; i < kReplies; i += 2) f.Exec("INSERT INTO 用户表 (组别, 手机号码) VALUES (1, ?)", {Number(i)});
            tx.Commit();
        }
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        ReplyFetchResult r = fetcher.StoreReplies(xml);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (!r.committed || r.count != kReplies) std::abort();
    }
    state.counters["replies_per_s"] = benchmark::Counter(kReplies, benchmark::Counter::kIsIterationInvariantRate);
    if (g_rawUpdatesPerS > 0) state.counters["x_raw_update"] = (best / kReplies) * g_rawUpdatesPerS;
}

// Timer 6 as the window runs it: 3 reports per tick, one transaction per tick.
void BM_FoldPerTick(benchmark::State& state) {
    Folder f("tick");
    f.SeedSends(kReports);
    DeliveryReports reports(*f.ctx, *f.client, f.ui);
    double seconds = 0;
    int folded = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int t = 0; t < kTicksMeasured; ++t) folded += reports.FoldDeliveryReports().taken;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double perReport = seconds / folded;
    state.counters["us_per_report"] = perReport * 1e6;
    state.counters["extrapolated_100k_s"] = perReport * kReports;
    if (g_rawUpdatesPerS > 0) state.counters["x_raw_update"] = perReport * g_rawUpdatesPerS;
}

// The whole buffer in one run of the fold's statements (one transaction).
void BM_FoldAllOnce(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<Folder>("all");
        f->SeedSends(kReports);
        DeliveryReports reports(*f->ctx, *f->client, f->ui);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        FoldResult r = reports.FoldDeliveryReports(kReports);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!r.committed || r.matched != kReports) std::abort();
        state.counters["reports_per_s"] = kReports / s;
        if (g_rawUpdatesPerS > 0) state.counters["x_raw_update"] = (s / kReports) * g_rawUpdatesPerS;
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_RawUpdate)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreReplies10k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FoldPerTick)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FoldAllOnce)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
