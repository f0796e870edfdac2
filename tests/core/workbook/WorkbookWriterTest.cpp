/*
 * Tests WorkbookWriter, which turns rows of text cells into an .xls, .xlsx or CSV file through
 * Create, AddSheet, WriteRow and Commit, called in that order, then reads the files back with the
 * test readers and compares them. Write chains those calls and stops at the first failure, and
 * ReadBack picks the .xls or .xlsx reader by format. Trimmed drops trailing empty cells and rows
 * so that readers that end a row early still compare equal. The tests cover format choice by
 * extension, exact round trips, CSV bytes, the .xls row limit, sheet-name fitting, replacing an
 * existing file only on Commit, refused targets and row checks.
 */
#include "workbook/WorkbookWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/TempDir.h"
#include "support/WorkbookReadBack.h"

namespace dovl {
namespace {

using test::ReadSheet;
using Rows = std::vector<std::vector<std::string>>;

// Rows without their trailing empty cells (readers differ in how far a row reaches).
Rows Trimmed(Rows rows) {
    // rows is taken by value, so the caller's rows stay untouched. A row such as {"13800138000",
    // "张三", ""} loses its last cell. Only trailing empty rows are dropped, so an empty row between
    // data rows stays.
    for (auto& r : rows)
        while (!r.empty() && r.back().empty()) r.pop_back();
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

std::vector<ReadSheet> ReadBack(const std::string& path, WorkbookFormat format) {
    std::vector<ReadSheet> sheets;
    // EXPECT rather than ASSERT lets the test go on with an empty vector, which the caller's size
    // check then reports.
    const bool ok = format == WorkbookFormat::Xls ? test::ReadXlsBack(path, sheets) : test::ReadXlsxBack(path, sheets);
    EXPECT_TRUE(ok) << path;
    return sheets;
}

// On any failed step the writer is dropped without Commit, which, as
// ExistingFileMovedAsideOnlyOnCommit shows, leaves the target untouched.
bool Write(const std::string& path, WorkbookFormat format, const std::string& sheet, const Rows& rows, std::string& error) {
    auto w = WorkbookWriter::Create(path, format, error);
    if (!w || !w->AddSheet(sheet, error)) return false;
    for (const auto& r : rows)
        if (!w->WriteRow(r, error)) return false;
    return w->Commit(error);
}

std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Sorted, so comparisons do not depend on the order in which the directory lists its entries.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WorkbookWriter, FormatFromExtension) {
    // The extension match ignores case, and unknown extensions fall back to Xlsx. Only the last
    // path component's extension counts, so "/a.xls/b" is Xlsx.
    EXPECT_EQ(WorkbookFormatFor("/a/b.XLS"), WorkbookFormat::Xls);
    EXPECT_EQ(WorkbookFormatFor("b.csv"), WorkbookFormat::Csv);
    EXPECT_EQ(WorkbookFormatFor("b.xlsx"), WorkbookFormat::Xlsx);
    EXPECT_EQ(WorkbookFormatFor("b.txt"), WorkbookFormat::Xlsx);
    EXPECT_EQ(WorkbookFormatFor("/a.xls/b"), WorkbookFormat::Xlsx);
}

// Chinese text, empty cells in the middle and at the end, long digits that must stay text,
// quotes and line breaks: every workbook format gives back exactly what went in.
TEST(WorkbookWriter, RoundTripXlsAndXlsx) {
    // Includes empty cells in the middle and at the end, a wholly empty row, 20 digits with
    // leading zeros, and characters outside the Basic Multilingual Plane.
    const Rows rows = {
        {"手机号码", "姓名", "备注"},
        {"13800138000", "张三", ""},
        {"13900000001", "", "说\"明\"，含逗号, 和\n换行"},
        {"", "李四"},
        {},
        {"00012345678901234567", "𠀀 emoji 😀", "x"},
    };
    for (WorkbookFormat format : {WorkbookFormat::Xls, WorkbookFormat::Xlsx}) {
        test::TempDir dir;
        const std::string path = dir.File(format == WorkbookFormat::Xls ? "out.xls" : "out.xlsx");
        std::string error;
        ASSERT_TRUE(Write(path, format, "名片资料_客户", rows, error)) << error;
        const auto sheets = ReadBack(path, format);
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0].name, "名片资料_客户");
        EXPECT_EQ(Trimmed(sheets[0].rows), Trimmed(rows));
        // The directory holds only the output file, so no temporary file survives Commit.
        EXPECT_EQ(FilesIn(dir.Dir()), std::vector<std::string>{std::filesystem::path(path).filename().string()});
    }
}

TEST(WorkbookWriter, CsvIsUtf8WithBomAndQuoting) {
    test::TempDir dir;
    const std::string path = dir.File("out.csv");
    std::string error;
    // The sheet name does not appear in CSV output.
    ASSERT_TRUE(Write(path, WorkbookFormat::Csv, "s", {{"手机号码", "备注"}, {"13800138000", "a,\"b\"\nc"}, {"", "x"}}, error))
        << error;
    // Expected bytes: a UTF-8 byte order mark, then CRLF after each row. A cell holding a comma,
    // quote or line break is quoted with its quotes doubled, and an empty cell writes nothing.
    EXPECT_EQ(test::ReadBytes(path), "\xEF\xBB\xBF手机号码,备注\r\n13800138000,\"a,\"\"b\"\"\nc\"\r\n,x\r\n");
    auto w = WorkbookWriter::Create(dir.File("two.csv"), WorkbookFormat::Csv, error);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->AddSheet("a", error));
    // A CSV file holds one sheet, so the second AddSheet is refused.
    EXPECT_FALSE(w->AddSheet("b", error));
}

// 70 000 rows do not fit one ".xls" sheet: the rest continues on "<name>_2" in order.
TEST(WorkbookWriter, XlsContinuesOnFurtherSheet) {
    test::TempDir dir;
    const std::string path = dir.File("many.xls");
    std::string error;
    auto w = WorkbookWriter::Create(path, WorkbookFormat::Xls, error);
    ASSERT_TRUE(w) << error;
    ASSERT_TRUE(w->AddSheet("号码", error));
    // Row i holds 13800000000 + i, so the values checked below show that row order is kept across
    // the split.
    for (int i = 0; i < 70000; ++i) ASSERT_TRUE(w->WriteRow({std::to_string(13800000000LL + i), "名"}, error)) << error;
    ASSERT_TRUE(w->Commit(error)) << error;
    const auto sheets = ReadBack(path, WorkbookFormat::Xls);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].name, "号码");
    EXPECT_EQ(sheets[1].name, "号码_2");
    // 65536 rows is the .xls per-sheet limit, so the second sheet gets the remaining 4464 rows.
    ASSERT_EQ(sheets[0].rows.size(), 65536u);
    ASSERT_EQ(sheets[1].rows.size(), 70000u - 65536u);
    EXPECT_EQ(sheets[0].rows[0][0], "13800000000");
    EXPECT_EQ(sheets[0].rows[65535][0], "13800065535");
    EXPECT_EQ(sheets[1].rows[0][0], "13800065536");
    EXPECT_EQ(sheets[1].rows.back()[1], "名");
}

TEST(WorkbookWriter, SheetNamesAreFittedAndUnique) {
    test::TempDir dir;
    const std::string path = dir.File("names.xlsx");
    std::string error;
    auto w = WorkbookWriter::Create(path, WorkbookFormat::Xlsx, error);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->AddSheet("名片资料_a/b[c]:d*e?f\\g", error)) << error;
    ASSERT_TRUE(w->AddSheet("名片资料_a/b[c]:d*e?f\\g", error)) << error;
    ASSERT_TRUE(w->AddSheet(std::string(40, 'x'), error)) << error;
    ASSERT_TRUE(w->AddSheet("", error)) << error;
    ASSERT_TRUE(w->Commit(error)) << error;
    const std::vector<std::string> want = {"名片资料_a_b_c__d_e_f_g", "名片资料_a_b_c__d_e_f_g_2", std::string(31, 'x'), "Sheet4"};
    // SheetNames reports the fitted names, which must match what the file holds.
    EXPECT_EQ(w->SheetNames(), want);
    const auto sheets = ReadBack(path, WorkbookFormat::Xlsx);
    ASSERT_EQ(sheets.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(sheets[i].name, want[i]);
}

// An existing file goes to "<path>.old" (an older .old is replaced); nothing appears at the
// target before Commit, and a writer dropped without Commit leaves the old file and no temp.
TEST(WorkbookWriter, ExistingFileMovedAsideOnlyOnCommit) {
    for (WorkbookFormat format : {WorkbookFormat::Xls, WorkbookFormat::Xlsx, WorkbookFormat::Csv}) {
        test::TempDir dir;
        // The target has no extension, so only the explicit format decides what is written.
        const std::string path = dir.File("book");
        { std::ofstream(path) << "first"; }
        { std::ofstream(path + ".old") << "older"; }
        std::string error;
        {
            auto w = WorkbookWriter::Create(path, format, error);
            ASSERT_TRUE(w) << error;
            ASSERT_TRUE(w->AddSheet("s", error));
            ASSERT_TRUE(w->WriteRow({"abandoned"}, error));
        }
        EXPECT_EQ(test::ReadBytes(path), "first");
        EXPECT_EQ(test::ReadBytes(path + ".old"), "older");
        // The abandoned write left both files as they were and no temporary file beside them.
        EXPECT_EQ(FilesIn(dir.Dir()), (std::vector<std::string>{"book", "book.old"}));

        auto w = WorkbookWriter::Create(path, format, error);
        ASSERT_TRUE(w) << error;
        ASSERT_TRUE(w->AddSheet("s", error));
        ASSERT_TRUE(w->WriteRow({"new"}, error));
        // Until Commit, the target still holds its old content.
        EXPECT_EQ(test::ReadBytes(path), "first");
        ASSERT_TRUE(w->Commit(error)) << error;
        // Commit moves the previous target to .old, replacing the older .old. Exactly two files
        // remain, so no temporary file is left.
        EXPECT_EQ(test::ReadBytes(path + ".old"), "first");
        EXPECT_NE(test::ReadBytes(path), "first");
        EXPECT_EQ(FilesIn(dir.Dir()), (std::vector<std::string>{"book", "book.old"}));
    }
}

// A folder that cannot take the file (read-only, missing, not a folder) or a target that is a
// folder: refused at once, nothing written anywhere.
TEST(WorkbookWriter, UnwritableTargetFailsWithoutFile) {
    // Targets are a missing parent, a parent that is a plain file, a target that is itself a
    // folder and, unless running as root, a folder without write permission (0500).
    test::TempDir dir;
    const std::string locked = dir.File("locked");
    std::filesystem::create_directory(locked);
    ::chmod(locked.c_str(), 0500);
    { std::ofstream(dir.File("plain")) << "x"; }
    std::vector<std::string> targets = {dir.File("missing/out"), dir.File("plain/out"), locked};
    if (::geteuid() != 0) targets.push_back(locked + "/out");  // root writes into any folder
    for (WorkbookFormat format : {WorkbookFormat::Xls, WorkbookFormat::Xlsx, WorkbookFormat::Csv})
        for (const std::string& target : targets) {
            std::string error;
            EXPECT_FALSE(WorkbookWriter::Create(target, format, error)) << target;
            // Create fails at once with a message, before any row is written.
            EXPECT_FALSE(error.empty());
        }
    ::chmod(locked.c_str(), 0700);
    // The locked folder stays empty, and the test directory holds only what the test created.
    EXPECT_TRUE(FilesIn(locked).empty());
    EXPECT_EQ(FilesIn(dir.Dir()), (std::vector<std::string>{"locked", "plain"}));
}

// WriteRow before AddSheet is refused. An .xls row takes at most 256 columns, so 257 cells fail
// and 256 succeed.
TEST(WorkbookWriter, RowBeforeSheetAndTooManyColumnsRefused) {
    test::TempDir dir;
    std::string error;
    auto w = WorkbookWriter::Create(dir.File("a.xls"), WorkbookFormat::Xls, error);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->WriteRow({"x"}, error));
    ASSERT_TRUE(w->AddSheet("s", error));
    EXPECT_FALSE(w->WriteRow(std::vector<std::string>(257, "x"), error));
    EXPECT_TRUE(w->WriteRow(std::vector<std::string>(256, "x"), error));
}

TEST(WorkbookWriter, CleanCellText) {
    // The literal is split so that "b" is not read as part of the \x01 hex escape. Other control
    // characters are removed, while tab and line break stay.
    EXPECT_EQ(CleanCellText("a\x01" "b\tc\n"), "ab\tc\n");
    // The invalid byte is replaced by the UTF-8 encoding of U+FFFD, and the valid bytes around it
    // are kept.
    EXPECT_EQ(CleanCellText("x\xFFy"), "x\xEF\xBF\xBDy");
    EXPECT_EQ(CleanCellText("名片"), "名片");
}

}  // namespace
}  // namespace dovl
