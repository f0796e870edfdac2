// Opening a two-way conversation of 10 000 messages among 100 000 rows of other numbers: the
// first page the chat view shows (its unread marks cleared), and reading the whole history page
// by page, through the core and through the raw SQLCipher API with the same statements in the
// same run. Prints both times and their ratio (goal: the core within 1.5x the raw statements).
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
#include "conversation/Conversation.h"
#include "service/ServiceClient.h"
#include "store/Schema.h"

using namespace dovl;

namespace {

// The target number has 10 000 messages among 100 000 other rows, 110 000 rows in all.
constexpr int kMessages = 10000;
constexpr int kOthers = 100000;
const char* const kNumber = "13800138000";

// Shared state built once: a temporary directory, the app context with its offline database open,
// a service client, a UI port, and a second raw SQLCipher connection to the same database file.
struct Fixture {
    std::string dir;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<ServiceClient> client;
    NullUiPort ui;
    sqlite3* raw = nullptr;
};

// A function-local static built on the first call. Each benchmark calls Data() before its timed
// part, so the 110 000 inserts are not measured, and main reuses the fixture for cleanup.
Fixture& Data() {
    static Fixture f = [] {
        Fixture x;
        x.dir = (std::filesystem::temp_directory_path() / ("dovl_bench_talk_" + std::to_string(::getpid()))).string() + "/";
        std::filesystem::remove_all(x.dir);
        std::filesystem::create_directories(x.dir);
        x.ctx = std::make_unique<AppContext>(x.dir);
        if (!x.ctx->EnsureDatabases() || !x.ctx->OpenAppDatabase(kOfflineDbName, x.ui)) std::abort();
        x.client = std::make_unique<ServiceClient>(x.dir, 100, 100);
        CADODatabase& db = x.ctx->db;
        // All 110 000 inserts share one transaction.
        DbTransaction tx(db);
        const DateTime start{2026, 1, 1, 8, 0, 0};
        for (int i = 0, mine = 0; i < kMessages + kOthers; ++i) {
            // (110000 / 10000) = 11, so rows i = 0, 11, ..., 109 989 go to the target number. That
            // is exactly 10 000 rows, and the mine < kMessages cap guards the count.
            const bool ours = i % ((kMessages + kOthers) / kMessages) == 0 && mine < kMessages;
            if (ours) ++mine;
            // The other rows are spread over 2000 distinct numbers.
            const std::string number = ours ? kNumber : std::to_string(13900000000LL + i % 2000);
            // Odd rows are sent and read (i % 2 = 1), and even rows are received and unread. Times
            // are one minute apart, so ID order and time order agree.
            if (!db.Execute("INSERT INTO 短信互动表 (手机号码, 互动内容, 消息类型, 是否已读, 回复时间) VALUES (?, ?, ?, ?, ?)",
                            {number, "第" + std::to_string(i) + "条：收到，明天上午九点在三楼会议室见。", i % 2 ? "[发送信息]" : "[接收信息]",
                             i % 2, SqlDate{start.AddSeconds(i * 60LL)}}))
                std::abort();
        }
        if (!tx.Commit()) std::abort();
        // The raw connection is opened after the commit, and its key is set before any use. The 10
        // s busy timeout lets it wait while the core's connection holds a lock on the same file.
        sqlite3_open_v2((x.dir + kOfflineDbName).c_str(), &x.raw, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_key(x.raw, kDefaultDbPassword, static_cast<int>(std::strlen(kDefaultDbPassword)));
        sqlite3_busy_timeout(x.raw, 10000);
        return x;
    }();
    return f;
}

// The enum order pairs each core slot 2i with its raw slot 2i + 1, as main reads them.
double g_best[4] = {1e30, 1e30, 1e30, 1e30};
enum { kLayerOpen, kRawOpen, kLayerWhole, kRawWhole };

template <class F>
void Timed(benchmark::State& state, int slot, F&& body) {
    // The second lambda undoes the previous open's marking, so each timed open repeats the same
    // update work.
    dovl::bench::TimedBest(state, g_best[slot], body, [] {
        // Every open finds the number's received messages unread again.
        if (sqlite3_exec(Data().raw, "UPDATE 短信互动表 SET 是否已读 = 0 WHERE 手机号码 = '13800138000' AND 消息类型 = '[接收信息]'",
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
    });
}

using dovl::bench::StepAll;

// Statements for the raw comparison, prepared once per benchmark and finalized on destruction.
struct RawStatements {
    sqlite3_stmt* mark = nullptr;
    sqlite3_stmt* first = nullptr;
    sqlite3_stmt* next = nullptr;
    explicit RawStatements(sqlite3* db) {
        sqlite3_prepare_v2(db, "UPDATE 短信互动表 SET 是否已读 = 1 WHERE 手机号码 = ? AND 是否已读 = 0", -1, &mark, nullptr);
        // LIMIT 501 fetches one row past a 500-row page. Page steps onto that row but does not
        // keep it.
        sqlite3_prepare_v2(db, "SELECT ID, 互动内容, 回复时间, 消息类型 FROM 短信互动表 WHERE 手机号码 = ? ORDER BY ID DESC LIMIT 501", -1,
                           &first, nullptr);
        // Later pages continue below the last ID read, newest first.
        sqlite3_prepare_v2(db,
                           "SELECT ID, 互动内容, 回复时间, 消息类型 FROM 短信互动表 WHERE 手机号码 = ? AND ID < ? ORDER BY ID DESC LIMIT 501",
                           -1, &next, nullptr);
    }
    ~RawStatements() {
        sqlite3_finalize(mark);
        sqlite3_finalize(first);
        sqlite3_finalize(next);
    }
    // Marks read and reads the first page; returns the last ID read.
    long long Open() {
        sqlite3_bind_text(mark, 1, kNumber, -1, SQLITE_STATIC);
        sqlite3_step(mark);
        sqlite3_reset(mark);
        sqlite3_bind_text(first, 1, kNumber, -1, SQLITE_STATIC);
        return Page(first, 500);
    }
    // Reads up to `keep` rows and passes columns 1 to 3 to DoNotOptimize so their text is really
    // fetched. Returns the last ID after a full page, or 0 when the page was short. With 10 000
    // messages that is 20 full pages, and the 21st query reads nothing, returning 0.
    long long Page(sqlite3_stmt* st, int keep) {
        long long last = 0;
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW && rows < keep) {
            last = sqlite3_column_int64(st, 0);
            for (int c = 1; c < 4; ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            ++rows;
        }
        // The reset lets the statement be rebound and stepped again on the next call.
        sqlite3_reset(st);
        return rows == keep ? last : 0;
    }
};

void BM_LayerOpen(benchmark::State& state) {
    Fixture& f = Data();
    Conversation talk(*f.ctx, *f.client, f.ui);
    Timed(state, kLayerOpen, [&] {
        // The first page must hold exactly Conversation::kPage entries, or the run aborts.
        if (!talk.Open(kNumber) || talk.History().size() != size_t(Conversation::kPage)) std::abort();
    });
}

void BM_RawOpen(benchmark::State& state) {
    Fixture& f = Data();
    RawStatements raw(f.raw);
    Timed(state, kRawOpen, [&] {
        if (raw.Open() == 0) std::abort();
    });
}

void BM_LayerWhole(benchmark::State& state) {
    Fixture& f = Data();
    Conversation talk(*f.ctx, *f.client, f.ui);
    Timed(state, kLayerWhole, [&] {
        if (!talk.Open(kNumber)) std::abort();
        while (talk.HasMoreHistory())
            if (!talk.MoreHistory()) std::abort();
        // After paging, the whole history must be held.
        if (talk.History().size() != size_t(kMessages)) std::abort();
    });
}

void BM_RawWhole(benchmark::State& state) {
    Fixture& f = Data();
    RawStatements raw(f.raw);
    Timed(state, kRawWhole, [&] {
        // Each pass rebinds the number and the last key. A key of 0 ends the loop.
        for (long long key = raw.Open(); key != 0;) {
            sqlite3_bind_text(raw.next, 1, kNumber, -1, SQLITE_STATIC);
            sqlite3_bind_int64(raw.next, 2, key);
            key = raw.Page(raw.next, 500);
        }
    });
}

BENCHMARK(BM_RawOpen)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);
BENCHMARK(BM_LayerOpen)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);
// Fewer iterations are used because each one reads the whole history.
BENCHMARK(BM_RawWhole)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_LayerWhole)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const char* names[] = {"open (first page, marks cleared)", "whole history, page by page"};
    std::printf("\n%d messages of one number among %d others, best of runs (core vs raw SQLCipher; goal: core/raw < 1.5):\n",
                kMessages, kOthers);
    for (int i = 0; i < 2; ++i) {
        double layer = g_best[2 * i], raw = g_best[2 * i + 1];
        // Pairs where either benchmark did not run, for example under a filter, are skipped.
        if (layer > 1e29 || raw > 1e29) continue;
        std::printf("  %-34s core %8.2f ms   raw %8.2f ms   core/raw %.2f\n", names[i], layer * 1e3, raw * 1e3, layer / raw);
    }
    // The raw connection is closed and the context reset before the directory is removed, so
    // neither still uses the database file.
    Fixture& f = Data();
    if (f.raw) sqlite3_close(f.raw);
    f.ctx.reset();
    std::filesystem::remove_all(f.dir);
    return 0;
}
