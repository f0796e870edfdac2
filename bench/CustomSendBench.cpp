// Personalised sending without the service: building, checking and counting 100 000
// personalised messages from a five-column data table (the placeholder walk, one message per
// distinct number, the characters check and the statistics), then the preview rows. Goals: the
// build and count under 1 s, peak memory (ru_maxrss) under 300 MB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "app/AppContext.h"
#include "send/CustomSend.h"

using namespace dovl;

namespace {

// Rows in the data table, and so the number of messages.
constexpr int kRows = 100000;

// Keeps the demo table's columns from LoadCustomDemo but replaces its rows with kRows synthetic
// rows. Each row has a distinct number, so every row yields its own message.
CustomTable MakeTable() {
    CustomTable t;
    std::string tpl;
    LoadCustomDemo(t, tpl);
    t.rows.clear();
    t.rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        char number[16];
        // "13" plus nine digits, e.g. 7 -> "13000000007".
        std::snprintf(number, sizeof number, "13%09d", i);
        t.rows.push_back({number, "员工" + std::to_string(i), std::to_string(3000 + i % 5000), std::to_string(i % 2000),
                          std::to_string(i % 300)});
    }
    return t;
}

// Built on first use and shared by both benchmarks.
const CustomTable& Table() {
    static const CustomTable t = MakeTable();
    return t;
}

// Returns the demo template and discards the demo table.
std::string Template() {
    CustomTable unused;
    std::string tpl;
    LoadCustomDemo(unused, tpl);
    return tpl;
}

void BM_PrepareCustom100k(benchmark::State& state) {
    // The context gets a directory that does not exist. Only the sign name is set before
    // preparing.
    AppContext ctx("/nonexistent-dovl-bench/");
    ctx.session.SignName = "【演示】";
    const CustomTable& table = Table();
    const std::string tpl = Template();
    long long parts = 0;
    for (auto _ : state) {
        CustomPrepared p = PrepareCustom(ctx, tpl, table);
        // A non-empty message marks the benchmark as errored with that text.
        if (!p.message.empty()) state.SkipWithError(p.message.c_str());
        // The part count of the last prepared result is reported as a counter.
        parts = p.stats.totalParts;
        benchmark::DoNotOptimize(p);
    }
    state.counters["messages"] = kRows;
    state.counters["parts"] = static_cast<double>(parts);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PrepareCustom100k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Preview100k(benchmark::State& state) {
    AppContext ctx("/nonexistent-dovl-bench/");
    // Preparing runs once, outside the loop, so only the preview rows are timed.
    const CustomPrepared p = PrepareCustom(ctx, Template(), Table());
    for (auto _ : state) {
        auto rows = BuildCustomPreview(p.recipients, ctx.RuleValues());
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Preview100k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The figure is read after both benchmarks, so it is the peak of the whole run.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const double mb = static_cast<double>(u.ru_maxrss) / 1024.0;
    std::printf("peak memory (ru_maxrss): %.1f MB (goal < 300 MB)\n", mb);
    return 0;
}
