// The address book at scale: a folder of 100 000 contacts. Its first page with the folder's
// counter (also while it references a few contacts of another folder), a quick search over all of it, and pasting 10 000 copied contacts into another
// folder (one transaction), each through the core and through the raw SQLCipher API running
// the same statements in the same run. Prints both times and their ratio. The recipient picker's
// first page of 300 of that folder (permitted rows only), with and without references, likewise.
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
#include "addressbook/AddressBookSql.h"
#include "addressbook/ContactList.h"
#include "addressbook/ContactOperations.h"
#include "addressbook/RecipientPicker.h"
#include "app/AppContext.h"
#include "store/CADORecordset.h"
#include "store/Schema.h"

using namespace dovl;

namespace {

// Number of contacts inserted into the 大客户 folder. It is the counter value the first page must
// report, and Copied uses it to work out its step.
constexpr int kContacts = 100000;
// Number of numbers put on the clipboard. Copied steps by kContacts / kPasted = 10, so it yields
// the numbers of contacts 0, 10, 20 … 99990.
constexpr int kPasted = 10000;

// State that every benchmark shares, built once by Data. It holds a temporary directory with the
// offline database, the core's context opened on it, and a UI port. It also holds a second, raw
// SQLCipher connection to the same file, so both paths read the same rows. big and target hold the
// ids that FolderId finds for 大客户 and 活动.
struct Fixture {
    std::string dir;
    std::unique_ptr<AppContext> ctx;
    NullUiPort ui;
    sqlite3* raw = nullptr;
    int big = 0, target = 0;
};

// Writes "138" followed by i zero-padded to eight digits, e.g. 42 -> "13800000042". The 16-byte
// buffer holds those 11 characters and the terminator for any i below 10^8.
std::string Number(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "138%08d", i);
    return buf;
}

// Returns the 目录编号 of the first row with that 目录名称. It returns 0 when the query fails or finds no
// row.
int FolderId(CADODatabase& db, const char* name) {
    CADORecordset rs(db);
    int id = 0;
    if (rs.Open("SELECT 目录编号 FROM 目录表 WHERE 目录名称 = ?", {name}) && !rs.IsEOF()) rs.GetFieldValue(0, id);
    return id;
}

// The function-local static builds the fixture on the first call from any benchmark and hands the
// same one to all later calls. Every setup step that fails aborts the process, so no timing ever
// runs on partial data.
Fixture& Data() {
    static Fixture f = [] {
        Fixture x;
        // The process id in the name keeps concurrent runs apart. remove_all clears what an
        // earlier run with the same id left behind.
        x.dir = (std::filesystem::temp_directory_path() / ("dovl_bench_addressbook_" + std::to_string(::getpid()))).string() + "/";
        std::filesystem::remove_all(x.dir);
        std::filesystem::create_directories(x.dir);
        x.ctx = std::make_unique<AppContext>(x.dir);
        // The offline database has to exist and be open before the two folders and the contacts
        // can be inserted.
        if (!x.ctx->EnsureDatabases() || !x.ctx->OpenAppDatabase(kOfflineDbName, x.ui)) std::abort();
        CADODatabase& db = x.ctx->db;
        for (const char* name : {"大客户", "活动"})
            if (!db.Execute("INSERT INTO 目录表 (目录名称, 上级目录, 目录全名) VALUES (?, 0, ?)", {name, name})) std::abort();
        x.big = FolderId(db, "大客户");
        x.target = FolderId(db, "活动");
        // All 100000 inserts share this one transaction, committed at the end. Without it each
        // insert would be its own commit.
        DbTransaction tx(db);
        // 备注 cycles through 97 values, 第0批 to 第96批. That gives 1031 rows with 第13批, which both
        // searches look for.
        for (int i = 0; i < kContacts; ++i)
            if (!db.Execute("INSERT INTO 用户表 (组别, 姓名, 称呼, 手机号码, 性别, 备注) VALUES (?, ?, '', ?, '未知', ?)",
                            {x.big, "客户" + std::to_string(i), Number(i), "第" + std::to_string(i % 97) + "批"}))
                std::abort();
        if (!tx.Commit()) std::abort();
        // The raw connection opens the file only after the commit and is keyed with the same
        // default password. The 10 s busy timeout makes it wait while the core's connection holds
        // a lock, instead of failing with SQLITE_BUSY at once.
        sqlite3_open_v2((x.dir + kOfflineDbName).c_str(), &x.raw, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_key(x.raw, kDefaultDbPassword, static_cast<int>(std::strlen(kDefaultDbPassword)));
        sqlite3_busy_timeout(x.raw, 10000);
        return x;
    }();
    return f;
}

// Best time in seconds for each slot of the enum below. 1e30 marks a slot that never ran; main
// skips such slots by testing for > 1e29.
double g_best[12] = {1e30, 1e30, 1e30, 1e30, 1e30, 1e30, 1e30, 1e30, 1e30, 1e30, 1e30, 1e30};
// Each core slot is even and its raw partner is the next odd slot. main reads the pairs as 2*i and
// 2*i+1, in the order of its names[] array, so the two must change together.
enum {
    kLayerPage, kRawPage, kLayerRefPage, kRawRefPage, kLayerSearch, kRawSearch, kLayerPaste, kRawPaste,
    kLayerPicker, kRawPicker, kLayerRefPicker, kRawRefPicker
};

// Passes the slot's entry of g_best to TimedBest, so the best time lands where main reads it.
template <class F>
void Timed(benchmark::State& state, int slot, F&& body) {
    dovl::bench::TimedBest(state, g_best[slot], body);
}

using dovl::bench::StepAll;

// The columns the raw first page selects, passed to FolderPageSql. StepAll reads each of them as
// text on every row.
const std::string kColumns = "[手机号码], [姓名], [称呼], [性别], [生日], [状态], [备注], 记录编号, 组别, 手机号码";

// A few contacts of another folder referenced from the big one, for the timings of a folder
// holding references; removed again afterwards.
constexpr int kReferenced = 10;

// With on, this inserts kReferenced contacts into target, numbered "139" plus the eight digits of
// Number(i) (i = 3 -> "13900000003"), and lists each in 用户复制表 under big. With off, it deletes both
// rows by number. The 139 prefix keeps these apart from the 138 numbers of the big folder, so the
// deletes touch only these rows.
void SetReferences(Fixture& f, bool on) {
    for (int i = 0; i < kReferenced; ++i) {
        const std::string number = "139" + Number(i).substr(3);
        const bool ok = on ? f.ctx->db.Execute("INSERT INTO 用户表 (组别, 姓名, 称呼, 手机号码, 性别) VALUES (?, '引用', '', ?, '未知')",
                                               {f.target, number}) &&
                                 f.ctx->db.Execute("INSERT INTO 用户复制表 (组别, 手机号码) VALUES (?, ?)", {f.big, number})
                           : f.ctx->db.Execute("DELETE FROM 用户表 WHERE 手机号码 = ?", {number}) &&
                                 f.ctx->db.Execute("DELETE FROM 用户复制表 WHERE 手机号码 = ?", {number});
        if (!ok) std::abort();
    }
}

// ContactList is built outside the timed body, so only Fill is measured. Anything other than 500
// rows and a total of expected aborts, so a wrong answer cannot pass as a fast one.
void LayerFirstPage(benchmark::State& state, int slot, int expected) {
    Fixture& f = Data();
    ContactList list(*f.ctx, f.ui);
    Timed(state, slot, [&] {
        if (!list.Fill(f.big) || list.Rows().size() != 500 || list.Total() != expected) std::abort();
    });
}

// The core's statements on the raw API: whether the folder holds references, then the count
// and the first page in the form that answer chooses.
void RawFirstPage(benchmark::State& state, int slot, int expected) {
    Fixture& f = Data();
    sqlite3_stmt *cols = nullptr, *refs = nullptr;
    sqlite3_stmt *count[2] = {}, *page[2] = {};
    // Every statement is prepared once, outside the timed body. Each timed run then steps the
    // column definitions, the reference check, the count and the page, in that order.
    sqlite3_prepare_v2(f.raw, "SELECT * FROM 名片列自定义 WHERE tblName = '用户表' AND isHide = 0 ORDER BY ID", -1, &cols, nullptr);
    sqlite3_prepare_v2(f.raw, kFolderHasReference, -1, &refs, nullptr);
    // Both forms of the count and page statements are prepared, indexed by the bool (false -> 0,
    // true -> 1). The timed body then only picks the form the reference check calls for.
    for (bool references : {false, true}) {
        sqlite3_prepare_v2(f.raw, FolderCountSql(references).c_str(), -1, &count[references], nullptr);
        sqlite3_prepare_v2(f.raw, FolderPageSql(references, kColumns, 500, 0).c_str(), -1, &page[references], nullptr);
    }
    Timed(state, slot, [&] {
        StepAll(cols);
        sqlite3_bind_int(refs, 1, f.big);
        // Any row from kFolderHasReference counts as the folder holding references.
        const bool references = sqlite3_step(refs) == SQLITE_ROW;
        // The reset lets the next iteration bind and step the check again. It also ends the read
        // before the count starts.
        sqlite3_reset(refs);
        // Every value these statements bind is the folder.
        for (sqlite3_stmt* st : {count[references], page[references]})
            for (int p = 1; p <= sqlite3_bind_parameter_count(st); ++p) sqlite3_bind_int(st, p, f.big);
        // The count must be kContacts, or 100010 once SetReferences has added kReferenced = 10
        // rows.
        if (sqlite3_step(count[references]) != SQLITE_ROW || sqlite3_column_int(count[references], 0) != expected) std::abort();
        sqlite3_reset(count[references]);
        // StepAll resets the page statement itself, so the next iteration binds it afresh.
        if (StepAll(page[references]) != 500) std::abort();
    });
    // Both forms are finalized, including the one that was never stepped in this run.
    for (sqlite3_stmt* st : {cols, refs, count[0], count[1], page[0], page[1]}) sqlite3_finalize(st);
}

void BM_LayerFirstPage(benchmark::State& state) { LayerFirstPage(state, kLayerPage, kContacts); }
void BM_RawFirstPage(benchmark::State& state) { RawFirstPage(state, kRawPage, kContacts); }

// The references are added just for this timing and removed right after, so the benchmarks without
// references still see only the 100000 contacts.
void BM_LayerFirstPageWithReferences(benchmark::State& state) {
    SetReferences(Data(), true);
    LayerFirstPage(state, kLayerRefPage, kContacts + kReferenced);
    SetReferences(Data(), false);
}

void BM_RawFirstPageWithReferences(benchmark::State& state) {
    SetReferences(Data(), true);
    RawFirstPage(state, kRawRefPage, kContacts + kReferenced);
    SetReferences(Data(), false);
}

// Both picker paths must return exactly this many rows.
constexpr int kPickerPage = RecipientPicker::kFirstPage;

// The rows vector is reused across iterations, and FirstPage must fill exactly kPickerPage rows
// each time. Only FirstPage is timed; the picker is built outside the timed body.
void LayerPickerPage(benchmark::State& state, int slot) {
    Fixture& f = Data();
    RecipientPicker picker(*f.ctx);
    std::vector<PickerRow> rows;
    Timed(state, slot, [&] {
        if (!picker.FirstPage(f.big, kPickerPage, rows) || rows.size() != kPickerPage) std::abort();
    });
}

// The picker's statements on the raw API: whether the folder holds references, then the page.
void RawPickerPage(benchmark::State& state, int slot) {
    Fixture& f = Data();
    sqlite3_stmt *refs = nullptr, *page[2] = {};
    sqlite3_prepare_v2(f.raw, kFolderHasReference, -1, &refs, nullptr);
    // Each form of the page statement is built with SendingFilter of the context and
    // kOfferedReferences. It selects just the three columns the picker shows.
    for (bool references : {false, true})
        sqlite3_prepare_v2(f.raw,
                           FolderPageSql(references, "手机号码, 姓名, 记录编号", kPickerPage, 0, SendingFilter(*f.ctx),
                                         kOfferedReferences)
                               .c_str(),
                           -1, &page[references], nullptr);
    Timed(state, slot, [&] {
        sqlite3_bind_int(refs, 1, f.big);
        const bool references = sqlite3_step(refs) == SQLITE_ROW;
        sqlite3_reset(refs);
        sqlite3_stmt* st = page[references];
        // As on the first page, every parameter is bound to the folder id.
        for (int p = 1; p <= sqlite3_bind_parameter_count(st); ++p) sqlite3_bind_int(st, p, f.big);
        if (StepAll(st) != kPickerPage) std::abort();
    });
    for (sqlite3_stmt* st : {refs, page[0], page[1]}) sqlite3_finalize(st);
}

void BM_LayerPickerPage(benchmark::State& state) { LayerPickerPage(state, kLayerPicker); }
void BM_RawPickerPage(benchmark::State& state) { RawPickerPage(state, kRawPicker); }

void BM_LayerPickerPageWithReferences(benchmark::State& state) {
    SetReferences(Data(), true);
    LayerPickerPage(state, kLayerRefPicker);
    SetReferences(Data(), false);
}

void BM_RawPickerPageWithReferences(benchmark::State& state) {
    SetReferences(Data(), true);
    RawPickerPage(state, kRawRefPicker);
    SetReferences(Data(), false);
}

// Only a non-empty result is required. The row count is not compared with the raw search.
void BM_LayerSearch(benchmark::State& state) {
    Fixture& f = Data();
    ContactList list(*f.ctx, f.ui);
    Timed(state, kLayerSearch, [&] {
        if (!list.Search("备注", "第13批") || list.Rows().empty()) std::abort();
    });
}

void BM_RawSearch(benchmark::State& state) {
    Fixture& f = Data();
    sqlite3_stmt *cols = nullptr, *def = nullptr, *search = nullptr;
    // Outside the timed body, three statements are prepared: the visible column definitions, the
    // definition of 备注, and the search itself. The timed body steps them in the order def, cols,
    // search.
    sqlite3_prepare_v2(f.raw, "SELECT * FROM 名片列自定义 WHERE tblName = '用户表' AND isHide = 0 ORDER BY ID", -1, &cols, nullptr);
    sqlite3_prepare_v2(f.raw, "SELECT vwName FROM 名片列自定义 WHERE tblName = '用户表' AND vwName = '备注'", -1, &def, nullptr);
    // The C++ literal "\\" puts a single backslash in the SQL, which the escape clause names as
    // the escape character. The pattern from ContainsPattern is expected to use it.
    sqlite3_prepare_v2(f.raw, ("SELECT " + kColumns + " FROM 用户表 WHERE [备注] LIKE ? ESCAPE '\\' ORDER BY 记录编号").c_str(), -1,
                       &search, nullptr);
    // The pattern is built once and outlives every step. That is why SQLITE_STATIC can let SQLite
    // use the bytes without copying them.
    const std::string pattern = ContainsPattern("第13批");
    Timed(state, kRawSearch, [&] {
        StepAll(def);
        StepAll(cols);
        sqlite3_bind_text(search, 1, pattern.data(), static_cast<int>(pattern.size()), SQLITE_STATIC);
        if (StepAll(search) == 0) std::abort();
    });
    for (sqlite3_stmt* st : {cols, def, search}) sqlite3_finalize(st);
}

// 10 000 numbers of the big folder on the clipboard; the target's references go after each run.
std::vector<std::string> Copied() {
    std::vector<std::string> numbers;
    // Multiples of 10 below 100000 are all numbers of the big folder. For example, i = 9999 gives
    // Number(99990).
    for (int i = 0; i < kPasted; ++i) numbers.push_back(Number(i * (kContacts / kPasted)));
    return numbers;
}

// Removes every 用户复制表 row of target, so each paste starts from an empty target. Without this,
// later runs would skip the numbers already listed there.
void ClearTarget(Fixture& f) {
    if (!f.ctx->db.Execute("DELETE FROM 用户复制表 WHERE 组别 = ?", {f.target})) std::abort();
}

// The clipboard is filled once, before the loop, with the 10000 numbers and big as their folder.
// The loop times Paste by hand, then clears the target with timing paused, so the cleanup stays
// outside both measurements.
void BM_LayerPaste(benchmark::State& state) {
    Fixture& f = Data();
    ContactOperations ops(*f.ctx, f.ui);
    f.ctx->contactClipboard.Fill(Copied(), false, f.big);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (!ops.Paste(f.target)) std::abort();
        g_best[kLayerPaste] = std::min(g_best[kLayerPaste], std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        ClearTarget(f);
        state.ResumeTiming();
    }
}

// The core's paste, done on the raw API. For each number it looks up the owning folder, skips
// unknown numbers and those already in target, skips those that kSelectReference finds, and
// inserts the rest. With a cleared target, all 10000 numbers pass, so each run makes 10000
// inserts.
void BM_RawPaste(benchmark::State& state) {
    Fixture& f = Data();
    const std::vector<std::string> numbers = Copied();
    sqlite3_stmt *owner = nullptr, *ref = nullptr, *insert = nullptr;
    sqlite3_prepare_v2(f.raw, "SELECT 组别 FROM 用户表 WHERE 手机号码 = ?", -1, &owner, nullptr);
    sqlite3_prepare_v2(f.raw, kSelectReference, -1, &ref, nullptr);
    sqlite3_prepare_v2(f.raw, "INSERT INTO 用户复制表 (组别, 手机号码) VALUES (?, ?)", -1, &insert, nullptr);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // BEGIN IMMEDIATE takes the write lock at the start, and one transaction covers all 10000
        // numbers, as the core's paste does.
        sqlite3_exec(f.raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const std::string& n : numbers) {
            sqlite3_bind_text(owner, 1, n.data(), static_cast<int>(n.size()), SQLITE_STATIC);
            bool exists = sqlite3_step(owner) == SQLITE_ROW;
            // The column is read before the reset, because a reset discards the current row.
            int own = exists ? sqlite3_column_int(owner, 0) : 0;
            sqlite3_reset(owner);
            // Unknown numbers, and numbers whose owner is the target itself, get no reference.
            if (!exists || own == f.target) continue;
            sqlite3_bind_text(ref, 1, n.data(), static_cast<int>(n.size()), SQLITE_STATIC);
            sqlite3_bind_int(ref, 2, f.target);
            bool listed = sqlite3_step(ref) == SQLITE_ROW;
            sqlite3_reset(ref);
            if (listed) continue;
            sqlite3_bind_int(insert, 1, f.target);
            sqlite3_bind_text(insert, 2, n.data(), static_cast<int>(n.size()), SQLITE_STATIC);
            if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
            sqlite3_reset(insert);
        }
        sqlite3_exec(f.raw, "COMMIT", nullptr, nullptr, nullptr);
        g_best[kRawPaste] = std::min(g_best[kRawPaste], std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        ClearTarget(f);
        state.ResumeTiming();
    }
    for (sqlite3_stmt* st : {owner, ref, insert}) sqlite3_finalize(st);
}

// Each pair runs raw before core. Repetitions(3) runs every benchmark three times, and g_best
// keeps the minimum over all of them.
BENCHMARK(BM_RawFirstPage)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_LayerFirstPage)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_RawFirstPageWithReferences)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_LayerFirstPageWithReferences)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_RawPickerPage)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_LayerPickerPage)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_RawPickerPageWithReferences)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_LayerPickerPageWithReferences)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_RawSearch)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_LayerSearch)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
// One iteration per repetition, since each paste writes 10000 rows and needs its cleanup.
BENCHMARK(BM_RawPaste)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_LayerPaste)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Labels for the six pairs in enum order; entry i reports slots 2*i and 2*i+1.
    const char* names[] = {"first page of 500 + counter", "the same, folder with references", "quick search (LIKE) over 100000",
                           "paste 10000 copied contacts", "picker: first page of 300", "the same, folder with references"};
    std::printf("\nfolder of %d contacts, best of runs (core vs raw SQLCipher, same statements):\n", kContacts);
    for (int i = 0; i < 6; ++i) {
        double layer = g_best[2 * i], raw = g_best[2 * i + 1];
        // A pair is skipped when either side did not run, for example when a filter left one out.
        if (layer > 1e29 || raw > 1e29) continue;
        // The ratio is core over raw, e.g. 120 ms against 100 ms prints 1.20.
        std::printf("  %-34s core %8.2f ms   raw %8.2f ms   core/raw %.2f\n", names[i], layer * 1e3, raw * 1e3, layer / raw);
    }
    Fixture& f = Data();
    // The raw connection is closed and the context released before the directory holding the
    // database is removed.
    if (f.raw) sqlite3_close(f.raw);
    f.ctx.reset();
    std::filesystem::remove_all(f.dir);
    return 0;
}
