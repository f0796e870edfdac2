// Exporting 100 000 contacts: the folder export (system and two custom columns) to .xlsx, .xls
// and .csv, and the all-contacts export to .xlsx, each with the process's peak resident memory
// (ru_maxrss) after it. Goals: the .xlsx folder export within 5 s, peak memory under 300 MB.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "UiPort.h"
#include "addressbook/ContactExport.h"
#include "addressbook/CustomColumns.h"
#include "app/AppContext.h"
#include "store/CADORecordset.h"
#include "store/Schema.h"

using namespace dovl;

namespace {

// Contacts in the one folder. The same value is reported as the rows counter.
constexpr int kContacts = 100000;

// Built once by Data and shared by all four exports.
struct Fixture {
    std::string dir;
    std::unique_ptr<AppContext> ctx;
    NullUiPort ui;
    int folder = 0;
};

// The two custom columns 部门 and 职务 are added before any contact, so the insert below can fill
// them. Any failing step aborts the process.
Fixture& Data() {
    static Fixture f = [] {
        Fixture x;
        x.dir = (std::filesystem::temp_directory_path() / ("dovl_bench_export_" + std::to_string(::getpid()))).string() + "/";
        std::filesystem::remove_all(x.dir);
        std::filesystem::create_directories(x.dir);
        x.ctx = std::make_unique<AppContext>(x.dir);
        if (!x.ctx->EnsureDatabases() || !x.ctx->OpenAppDatabase(kOfflineDbName, x.ui)) std::abort();
        CADODatabase& db = x.ctx->db;
        CustomColumns columns(*x.ctx, x.ui);
        if (!columns.Add("部门", 100, false) || !columns.Add("职务", 100, false)) std::abort();
        if (!db.Execute("INSERT INTO 目录表 (目录名称, 上级目录, 目录全名) VALUES ('大客户', 0, '大客户')")) std::abort();
        CADORecordset rs(db);
        // The largest 目录编号 is taken as the id of the folder just inserted.
        if (!rs.Open("SELECT MAX(目录编号) FROM 目录表") || !rs.GetFieldValue(0, x.folder)) std::abort();
        // All 100000 inserts share one transaction. Every row carries the same 部门, 职务 and
        // birthday, and 备注 cycles through 97 values.
        DbTransaction tx(db);
        for (int i = 0; i < kContacts; ++i) {
            char number[16];
            std::snprintf(number, sizeof number, "138%08d", i);
            if (!db.Execute("INSERT INTO 用户表 (组别, 姓名, 称呼, 手机号码, 性别, 生日, 备注, 部门, 职务) "
                            "VALUES (?, ?, '先生', ?, '男', '1980-05-06 00:00:00', ?, '销售部', '经理')",
                            {x.folder, "客户" + std::to_string(i), std::string(number), "第" + std::to_string(i % 97) + "批客户备注"}))
                std::abort();
        }
        if (!tx.Commit()) std::abort();
        return x;
    }();
    return f;
}

// ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives MB, e.g. 204800 -> 200.0.
double PeakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// A fresh exporter is made in each iteration. seconds keeps the time of the last iteration, which
// with Iterations(1) is the only one. A failed export marks the benchmark as errored instead of
// aborting.
void Run(benchmark::State& state, const char* file, bool all) {
    Fixture& f = Data();
    const std::string path = f.dir + file;
    double seconds = 0;
    for (auto _ : state) {
        ContactExport exporter(*f.ctx, f.ui);
        const auto start = std::chrono::steady_clock::now();
        const bool ok = all ? exporter.ExportAll(path) : exporter.ExportFolder(f.folder, path);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) state.SkipWithError("export failed");
    }
    // Read after the loop, the figure is the highest resident size of the whole process so far,
    // setup included.
    const double mb = PeakMb();
    state.counters["rows"] = kContacts;
    state.counters["peak_MB"] = mb;
    // The size of the written file in MB, measured before it is removed below.
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    // The goal note is printed only for folder.xlsx and needs both limits. For example, 4.2 s with
    // 310 MB prints GOAL MISSED.
    std::printf("%-28s %6.2f s  peak %6.1f MB%s\n", file, seconds, mb,
                std::string(file) == "folder.xlsx" ? (seconds <= 5.0 && mb < 300.0 ? "  (goal met: <= 5 s, < 300 MB)"
                                                                                   : "  (GOAL MISSED: <= 5 s, < 300 MB)")
                                                   : "");
    // Removes the export and any path.old beside it, so the next export starts without either
    // file.
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".old");
}

void BM_FolderToXlsx(benchmark::State& s) { Run(s, "folder.xlsx", false); }
void BM_FolderToXls(benchmark::State& s) { Run(s, "folder.xls", false); }
void BM_FolderToCsv(benchmark::State& s) { Run(s, "folder.csv", false); }
void BM_AllToXlsx(benchmark::State& s) { Run(s, "all.xlsx", true); }

}  // namespace

// The .xlsx export first, so its peak memory is its own (ru_maxrss only grows).
BENCHMARK(BM_FolderToXlsx)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AllToXlsx)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FolderToXls)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FolderToCsv)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The temporary directory with the database is removed once all exports have run.
    std::filesystem::remove_all(Data().dir);
    return 0;
}
