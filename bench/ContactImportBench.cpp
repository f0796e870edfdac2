// Contact import at scale: 100 000 contacts from an .xlsx workbook into an empty folder through
// the core (reading the sheet, the preview values, the number check and one transaction of
// look-ups and inserts), beside the raw SQLCipher API running the same look-ups and inserts for
// the same rows in the same run. Prints both times, their ratio (goal: within 3x) and the
// process's peak memory (goal: below 300 MB).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sqlcipher/sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "UiPort.h"
#include "addressbook/ContactImport.h"
#include "app/AppContext.h"
#include "store/CADORecordset.h"
#include "store/Schema.h"

using namespace dovl;

namespace {

// Rows in the workbook and rows expected to be imported.
constexpr int kContacts = 100000;

// One contact as text. The workbook is written from these values, and the raw insert binds the
// same strings.
struct Row {
    std::string number, name, salutation, sex, birthday, remark;
};

// Holds the workbook path, the core context, the raw connection, the import folder, and the rows
// in memory, so both paths import the same data.
struct Fixture {
    std::string dir, book;
    std::unique_ptr<AppContext> ctx;
    NullUiPort ui;
    sqlite3* raw = nullptr;
    int folder = 0;
    std::vector<Row> rows;
};

// The number is "139" plus eight digits. The birthday cycles years 1960-1999, months 1-12 and days
// 1-28, so every date exists; e.g. i = 41 -> 1961-06-14 00:00:00. Odd i gives 先生 and 男, even i
// gives 女士 and 女.
Row MakeRow(int i) {
    char number[16], birthday[32];
    std::snprintf(number, sizeof number, "139%08d", i);
    std::snprintf(birthday, sizeof birthday, "%04d-%02d-%02d 00:00:00", 1960 + i % 40, 1 + i % 12, 1 + i % 28);
    return {number, "客户" + std::to_string(i), i % 2 ? "先生" : "女士", i % 2 ? "男" : "女", birthday,
            "第" + std::to_string(i % 97) + "批"};
}

// libxlsxwriter's constant_memory mode flushes each row as the next one starts, which keeps memory
// flat. It requires rows to be written in increasing order: the header goes in row 0, contacts in
// rows 1 to 100000.
void WriteBook(const Fixture& f) {
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(f.book.c_str(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "名片");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    const char* headers[] = {"手机号码", "姓名", "称呼", "性别", "生日", "备注"};
    for (int c = 0; c < 6; ++c) worksheet_write_string(ws, 0, c, headers[c], nullptr);
    for (int i = 0; i < kContacts; ++i) {
        const Row& r = f.rows[i];
        // Numbers as a spreadsheet program keeps them: as numbers.
        worksheet_write_number(ws, i + 1, 0, std::stod(r.number), nullptr);
        worksheet_write_string(ws, i + 1, 1, r.name.c_str(), nullptr);
        worksheet_write_string(ws, i + 1, 2, r.salutation.c_str(), nullptr);
        worksheet_write_string(ws, i + 1, 3, r.sex.c_str(), nullptr);
        // Year, month and day are parsed back from the birthday text at offsets 0, 5 and 8, with
        // the time set to zero.
        lxw_datetime d = {std::stoi(r.birthday.substr(0, 4)), std::stoi(r.birthday.substr(5, 2)),
                          std::stoi(r.birthday.substr(8, 2)), 0, 0, 0};
        // The date format makes the cell show as yyyy-mm-dd, while its value stays a spreadsheet
        // date.
        worksheet_write_datetime(ws, i + 1, 4, &d, date);
        worksheet_write_string(ws, i + 1, 5, r.remark.c_str(), nullptr);
    }
    // The file is only written on close, so a failure here leaves no usable workbook and aborts.
    if (workbook_close(wb) != LXW_NO_ERROR) std::abort();
}

Fixture& Data() {
    static Fixture f = [] {
        Fixture x;
        x.dir = (std::filesystem::temp_directory_path() / ("dovl_bench_import_" + std::to_string(::getpid()))).string() + "/";
        std::filesystem::remove_all(x.dir);
        std::filesystem::create_directories(x.dir);
        x.book = x.dir + "contacts.xlsx";
        x.ctx = std::make_unique<AppContext>(x.dir);
        if (!x.ctx->EnsureDatabases() || !x.ctx->OpenAppDatabase(kOfflineDbName, x.ui)) std::abort();
        if (!x.ctx->db.Execute("INSERT INTO 目录表 (目录名称, 上级目录, 目录全名) VALUES ('导入', 0, '导入')")) std::abort();
        CADORecordset rs(x.ctx->db);
        // Takes the 目录编号 of the first row in 目录表, which is the folder inserted just above.
        if (!rs.Open("SELECT 目录编号 FROM 目录表") || rs.IsEOF()) std::abort();
        rs.GetFieldValue(0, x.folder);
        // The rows are generated before the workbook, because WriteBook reads them from the
        // fixture.
        for (int i = 0; i < kContacts; ++i) x.rows.push_back(MakeRow(i));
        WriteBook(x);
        // The raw connection is keyed like the core's and waits up to 10 s on a lock instead of
        // failing with SQLITE_BUSY.
        sqlite3_open_v2((x.dir + kOfflineDbName).c_str(), &x.raw, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_key(x.raw, kDefaultDbPassword, static_cast<int>(std::strlen(kDefaultDbPassword)));
        sqlite3_busy_timeout(x.raw, 10000);
        return x;
    }();
    return f;
}

// Best seconds for the core and the raw path. 1e30 means the path never ran.
double g_best[2] = {1e30, 1e30};
enum { kLayer, kRaw };

// Deletes every contact, so each run imports into an empty table and every look-up misses. It runs
// with timing paused.
void Empty(Fixture& f) {
    if (!f.ctx->db.Execute("DELETE FROM 用户表")) std::abort();
}

void BM_LayerImport(benchmark::State& state) {
    Fixture& f = Data();
    ContactImport import(*f.ctx, f.ui);
    for (auto _ : state) {
        state.PauseTiming();
        Empty(f);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        ContactImportResult result;
        // The run must report exactly kContacts imported rows; anything else aborts.
        if (!import.RunFile(f.folder, f.book, 0, false, result) || result.imported != kContacts) std::abort();
        g_best[kLayer] = std::min(g_best[kLayer], std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

// Runs the core's look-up and insert for each row in one immediate transaction. Since the numbers
// are distinct and the table starts empty, no look-up finds a row, and all 100000 rows are
// inserted.
void BM_RawInsert(benchmark::State& state) {
    Fixture& f = Data();
    sqlite3_stmt *exists = nullptr, *insert = nullptr;
    sqlite3_prepare_v2(f.raw, "SELECT 记录编号 FROM 用户表 WHERE 手机号码 = ?", -1, &exists, nullptr);
    sqlite3_prepare_v2(f.raw,
                       "INSERT INTO 用户表 ([手机号码], [姓名], [称呼], [性别], [生日], [备注], 组别) VALUES (?, ?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    // SQLITE_STATIC is used because the bound strings live in f.rows for the whole run.
    auto text = [](sqlite3_stmt* st, int i, const std::string& s) {
        sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    };
    for (auto _ : state) {
        state.PauseTiming();
        Empty(f);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        sqlite3_exec(f.raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const Row& r : f.rows) {
            text(exists, 1, r.number);
            const bool found = sqlite3_step(exists) == SQLITE_ROW;
            sqlite3_reset(exists);
            if (found) continue;
            text(insert, 1, r.number);
            text(insert, 2, r.name);
            text(insert, 3, r.salutation);
            text(insert, 4, r.sex);
            text(insert, 5, r.birthday);
            text(insert, 6, r.remark);
            sqlite3_bind_int(insert, 7, f.folder);
            if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
            sqlite3_reset(insert);
        }
        sqlite3_exec(f.raw, "COMMIT", nullptr, nullptr, nullptr);
        g_best[kRaw] = std::min(g_best[kRaw], std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    for (sqlite3_stmt* st : {exists, insert}) sqlite3_finalize(st);
}

// Raw first, then core. Each does three repetitions of one iteration, and g_best keeps the
// fastest.
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_LayerImport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double layer = g_best[kLayer], raw = g_best[kRaw];
    // The ratio is core over raw, e.g. 900 ms against 400 ms prints 2.25, within the goal of 3.
    if (layer < 1e29 && raw < 1e29)
        std::printf("\nimport of %d contacts from .xlsx, best of runs:\n  core %8.2f ms (reading the workbook included)"
                    "   raw inserts %8.2f ms   core/raw %.2f (goal <= 3)\n",
                    kContacts, layer * 1e3, raw * 1e3, layer / raw);
    // The peak covers the whole process: the setup that wrote the workbook, and both benchmarks.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("  peak memory (ru_maxrss) %.1f MB (goal < 300 MB)\n", usage.ru_maxrss / 1024.0);
    Fixture& f = Data();
    if (f.raw) sqlite3_close(f.raw);
    f.ctx.reset();
    std::filesystem::remove_all(f.dir);
    return 0;
}
