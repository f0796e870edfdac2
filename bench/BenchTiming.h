#pragma once
// What the table benchmarks share: the best time of a body over the benchmark's iterations, kept
// in a slot the report reads, and stepping a raw statement to its end as the baseline does.
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <chrono>

namespace dovl::bench {

// Times `body` on every iteration and keeps the best in `best`; `prepare` runs untimed first.
template <class F, class P>
void TimedBest(benchmark::State& state, double& best, F&& body, P&& prepare) {
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        body();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

template <class F>
void TimedBest(benchmark::State& state, double& best, F&& body) {
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

// Steps a raw statement to its end, reading every column as text; returns the row count.
inline int StepAll(sqlite3_stmt* st) {
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        ++rows;
    }
    sqlite3_reset(st);
    return rows;
}

}  // namespace dovl::bench
