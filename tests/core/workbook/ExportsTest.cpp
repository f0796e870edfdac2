/*
 * Tests the spreadsheet writer CSpreadSheet and the exports built on it, reading each result back
 * with the independent readers of WorkbookReadBack for ".xlsx" or as raw bytes for ".csv". The
 * writer tests pin its refusal messages and show that the destructor commits while Discard leaves
 * no file. List exports run over the in-memory Table source; query and contact exports run on the
 * address book fixture's database, where Folder, Contact and Reference create rows. A progress
 * callback that returns false cancels an export, and the tests check that a cancel leaves an
 * existing file as it was.
 */
#include "workbook/Exports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "addressbook/AddressBookFixture.h"
#include "addressbook/ContactExport.h"
#include "support/WorkbookReadBack.h"
#include "workbook/CSpreadSheet.h"

namespace dovl {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Drops trailing empty cells from each row, e.g. {"a", "", ""} becomes {"a"}, so expectations list
// only filled cells, as the short first contact row further down does.
Rows Trimmed(Rows rows) {
    for (auto& r : rows)
        while (!r.empty() && r.back().empty()) r.pop_back();
    return rows;
}

// The one sheet of an ".xlsx" file, rows without trailing empty cells.
test::ReadSheet Sheet(const std::string& path) {
    std::vector<test::ReadSheet> sheets;
    EXPECT_TRUE(test::ReadXlsxBack(path, sheets)) << path;
    // A count other than one is recorded as a failure and an empty sheet is returned, so the
    // comparisons that follow fail instead of indexing nothing.
    if (sheets.size() != 1) {
        ADD_FAILURE() << "sheets: " << sheets.size();
        return {};
    }
    sheets[0].rows = Trimmed(sheets[0].rows);
    return sheets[0];
}

TEST(CSpreadSheet, Refusals) {
    test::TempDir dir;
    CSpreadSheet sheet(dir.File("a.csv"), "s");
    ASSERT_TRUE(sheet.IsOpen());
    // The order of refusals: a row before any header, duplicate header names, a narrower header
    // row, a row wider than the headers, and new headers once a row exists.
    EXPECT_FALSE(sheet.AddRow({"x"}));
    EXPECT_EQ(sheet.GetLastError(), "No header row. Add header row first\n");
    EXPECT_FALSE(sheet.AddHeaders({"手机号码", "姓名", "手机号码"}));
    EXPECT_EQ(sheet.GetLastError(), "Duplicate header row field:手机号码\n");
    ASSERT_TRUE(sheet.AddHeaders({"手机号码", "姓名"}));
    EXPECT_FALSE(sheet.AddHeaders({"手机号码"}));
    EXPECT_EQ(sheet.GetLastError(),
              "Number of columns in new header row cannot be less than the number of columns in previous header row");
    ASSERT_TRUE(sheet.AddHeaders({"手机号码", "姓名", "备注"}));
    EXPECT_FALSE(sheet.AddRow({"1", "2", "3", "4"}));
    EXPECT_EQ(sheet.GetLastError(), "Number of columns to be added cannot be greater than the number of fields\n");
    ASSERT_TRUE(sheet.AddRow({"13800138000", "张三"}));
    EXPECT_FALSE(sheet.AddHeaders({"a", "b", "c", "d"}));
    EXPECT_EQ(sheet.GetLastError(), "Problems with adding headers\n");
    // Only the one accepted data row is counted; header rows are not.
    EXPECT_EQ(sheet.GetTotalRows(), 1);
    ASSERT_TRUE(sheet.Commit());
    EXPECT_FALSE(sheet.AddRow({"x"}));
    // The committed CSV has a UTF-8 byte-order mark, commas, CRLF line ends and the short row left
    // unpadded; a row added after Commit is refused.
    EXPECT_EQ(test::ReadBytes(dir.File("a.csv")), "\xEF\xBB\xBF手机号码,姓名,备注\r\n13800138000,张三\r\n");
}

// Leaving scope writes the file; Discard leaves none; an unopenable path reports "Error in opening
// file".
TEST(CSpreadSheet, DestructorCommitsDiscardDoesNot) {
    test::TempDir dir;
    {
        CSpreadSheet sheet(dir.File("kept.xlsx"), "s");
        ASSERT_TRUE(sheet.AddHeaders({"手机号码"}));
        ASSERT_TRUE(sheet.AddRow({"13800138000"}));
    }
    EXPECT_EQ(Sheet(dir.File("kept.xlsx")).rows, (Rows{{"手机号码"}, {"13800138000"}}));
    {
        CSpreadSheet sheet(dir.File("dropped.xlsx"), "s");
        ASSERT_TRUE(sheet.AddHeaders({"手机号码"}));
        sheet.Discard();
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("dropped.xlsx")));
    CSpreadSheet bad(dir.File("missing/x.xlsx"), "s");
    EXPECT_FALSE(bad.IsOpen());
    EXPECT_EQ(bad.GetLastError(), "Error in opening file\n");
}

// A list source over a table of texts.
class Table : public ExportListSource {
public:
    Table(std::vector<std::string> titles, Rows rows) : m_titles(std::move(titles)), m_rows(std::move(rows)) {}
    int ColumnCount() const override { return static_cast<int>(m_titles.size()); }
    std::string ColumnTitle(int c) const override { return m_titles[static_cast<std::size_t>(c)]; }
    int RowCount() const override { return static_cast<int>(m_rows.size()); }
    std::string CellText(int r, int c) const override { return m_rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]; }

private:
    std::vector<std::string> m_titles;
    Rows m_rows;
};

// ExportList writes the rows last to first. ExportSelectedRows drops the out-of-range index 7 and
// writes the duplicate 2 once, highest index first, which gives written = {2, 0}.
TEST(ListExports, ListWritesNewestFirstAndSelectedRowsOnly) {
    test::TempDir dir;
    const Table list({"时间", "号码"}, {{"2024-01-01", "1"}, {"2024-01-02", "2"}, {"2024-01-03", "3"}});
    std::string error;
    ASSERT_TRUE(ExportList(list, dir.File("list.xlsx"), "发送记录", error)) << error;
    const auto all = Sheet(dir.File("list.xlsx"));
    EXPECT_EQ(all.name, "发送记录");
    EXPECT_EQ(all.rows, (Rows{{"时间", "号码"}, {"2024-01-03", "3"}, {"2024-01-02", "2"}, {"2024-01-01", "1"}}));

    std::vector<int> written;
    ASSERT_TRUE(ExportSelectedRows(list, {0, 2, 7, 2}, dir.File("sel.xlsx"), "s", written, error)) << error;
    EXPECT_EQ(written, (std::vector<int>{2, 0}));
    EXPECT_EQ(Sheet(dir.File("sel.xlsx")).rows, (Rows{{"时间", "号码"}, {"2024-01-03", "3"}, {"2024-01-01", "1"}}));

    // The number list keeps its given order under a single "手机号码" header.
    ASSERT_TRUE(ExportNumberList({"13800000002", "13800000001"}, dir.File("n.xlsx"), "错误或重复号码", error));
    const auto numbers = Sheet(dir.File("n.xlsx"));
    EXPECT_EQ(numbers.name, "错误或重复号码");
    EXPECT_EQ(numbers.rows, (Rows{{"手机号码"}, {"13800000002"}, {"13800000001"}}));
}

// Cancelling part-way leaves the existing file as it was and no other file; the selected-rows
// export then reports nothing written.
TEST(ListExports, CancelLeavesExistingFileAlone) {
    test::TempDir dir;
    const std::string path = dir.File("list.xlsx");
    { std::ofstream(path) << "before"; }
    Rows rows;
    // 2000 rows make progress get reported more than once before the 1000 mark.
    for (int i = 0; i < 2000; ++i) rows.push_back({std::to_string(i)});
    const Table list({"n"}, rows);
    std::string error;
    std::int64_t calls = 0, lastTotal = 0;
    const ExportProgress stopAt1000 = [&](std::int64_t done, std::int64_t total) {
        ++calls;
        lastTotal = total;
        return done < 1000;
    };
    // Seeded with 99 to show that a cancel clears the list of written rows.
    std::vector<int> written = {99};
    // This callback cancels on its first call.
    EXPECT_FALSE(ExportSelectedRows(list, {1, 2, 3, 1500, 1999}, path, "s", written, error,
                                    [](std::int64_t, std::int64_t) { return false; }));
    EXPECT_EQ(error, kExportCancelled);
    EXPECT_TRUE(written.empty());
    EXPECT_FALSE(ExportList(list, path, "s", error, stopAt1000));
    EXPECT_EQ(error, kExportCancelled);
    EXPECT_GT(calls, 1);
    EXPECT_EQ(lastTotal, 2000);
    EXPECT_EQ(test::ReadBytes(path), "before");
    // The folder holds only the original file, so no temporary or partial file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Dir()), {}), 1);
}

class QueryExports : public test::AddressBookTest {};

// Values reach the query bound, never as text: an apostrophe in a value is just a value.
TEST_F(QueryExports, QueryExportBindsValuesAndNamesColumns) {
    const int f = Folder("客户");
    Contact(f, "13800000001", "O'Brien");
    Contact(f, "13800000002", "张三");
    std::string error;
    const std::string path = tmp.File("q.xlsx");
    // The column list and the FROM clause are given separately; "?" is bound from the value list
    // and the alias 名字 becomes the header.
    ASSERT_TRUE(ExportQuery(ctx->db, "手机号码, 姓名 AS 名字", "用户表 WHERE 姓名 = ? ORDER BY 记录编号", {"O'Brien"}, path,
                            "查询记录", error))
        << error;
    EXPECT_EQ(Sheet(path).rows, (Rows{{"手机号码", "名字"}, {"13800000001", "O'Brien"}}));
    // An unknown column fails before any file is created.
    EXPECT_FALSE(ExportQuery(ctx->db, "nosuchcolumn", "用户表", {}, tmp.File("bad.xlsx"), "s", error));
    EXPECT_FALSE(std::filesystem::exists(tmp.File("bad.xlsx")));
}

TEST_F(QueryExports, FailedNumberExportHasItsHeader) {
    std::string error;
    const std::string path = tmp.File("f.csv");
    // The header comes from the export itself, while the query supplies the values by position.
    ASSERT_TRUE(ExportFailedNumbers(ctx->db, "SELECT 1, '张三', '13800000001', 2, '2024-05-06 07:08:09', ?", {"失败"},
                                    path, "失败号码", error))
        << error;
    EXPECT_EQ(test::ReadBytes(path),
              "\xEF\xBB\xBFID,姓名,手机号码,数量,接收时间,状态\r\n1,张三,13800000001,2,2024-05-06 07:08:09,失败\r\n");
}

TEST_F(QueryExports, AllContactsWithFolderFullName) {
    const int a = Folder("客户");
    const int b = Folder("同事");
    Contact(b, "13800000002", "李四");
    Contact(a, "13800000001", "张三");
    Exec("UPDATE 用户表 SET 生日 = '1990-02-03 00:00:00', 备注 = '老客户' WHERE 手机号码 = '13800000001'");
    std::string error;
    const std::string path = tmp.File("all.xlsx");
    std::vector<std::pair<std::int64_t, std::int64_t>> steps;
    // Progress reports rows done and the total; the last report is (2, 2) for the two contacts.
    ASSERT_TRUE(ExportAllContacts(ctx->db, path, "名片资料", error, [&](std::int64_t d, std::int64_t t) {
        steps.emplace_back(d, t);
        return true;
    })) << error;
    const auto sheet = Sheet(path);
    EXPECT_EQ(sheet.name, "名片资料");
    ASSERT_EQ(sheet.rows.size(), 3u);
    EXPECT_EQ(sheet.rows[0], (std::vector<std::string>{"目录全名", "手机号码", "姓名", "称呼", "性别", "生日", "状态", "备注"}));
    // 生日 keeps only the date part and a contact without a sex shows 未知; the row of the 客户 folder
    // comes first, although 李四 was inserted before 张三.
    EXPECT_EQ(sheet.rows[1], (std::vector<std::string>{"客户", "13800000001", "张三", "", "未知", "1990-02-03", "", "老客户"}));
    EXPECT_EQ(sheet.rows[2][0], "同事");
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), std::make_pair(std::int64_t{2}, std::int64_t{2}));
}

TEST_F(QueryExports, FolderExportRefusals) {
    ContactExport exporter(*ctx, ui);
    // Folder 0 means no folder chosen; an empty folder is refused; a folder holding only a
    // reference to a contact elsewhere counts as having contacts.
    EXPECT_FALSE(exporter.CheckFolder(0));
    EXPECT_EQ(ui.LastBox(), "请选择需要导出名片的目录!");
    const int empty = Folder("空");
    EXPECT_FALSE(exporter.CheckFolder(empty));
    EXPECT_EQ(ui.LastBox(), "没有可导出的名片资料!");
    const int other = Folder("其他");
    Contact(other, "13800000009");
    Reference(empty, "13800000009");
    EXPECT_TRUE(exporter.CheckFolder(empty));
}

// The folder's own and referenced contacts with every custom column (one whose name begins
// with a digit too), the sheet named after the folder, the completion message, and ".old".
TEST_F(QueryExports, FolderExportWithCustomColumnsAndReferences) {
    CustomColumns columns(*ctx, ui);
    ASSERT_TRUE(columns.Add("部门", 100, false));
    ASSERT_TRUE(columns.Add("2号", 100, false));
    const int a = Folder("客户");
    const int b = Folder("同事");
    Contact(a, "13800000001", "张三");
    Contact(b, "13800000002", "李四");
    Contact(b, "13800000003", "王五");
    Reference(a, "13800000002");
    // A column name that begins with a digit needs brackets in SQL.
    Exec("UPDATE 用户表 SET 部门 = '销售', [2号] = 'x' WHERE 手机号码 = '13800000002'");
    const std::string path = tmp.File("folder.xlsx");
    { std::ofstream(path) << "old"; }
    ContactExport exporter(*ctx, ui);
    ASSERT_TRUE(exporter.CheckFolder(a));
    ASSERT_TRUE(exporter.ExportFolder(a, path));
    EXPECT_EQ(ui.LastBox(), "从[客户]导出名片资料到[" + path + "]完成！");
    // An existing file is kept by renaming it to the same path with ".old" appended.
    EXPECT_EQ(test::ReadBytes(path + ".old"), "old");
    const auto sheet = Sheet(path);
    EXPECT_EQ(sheet.name, "名片资料_客户");
    EXPECT_EQ(sheet.rows, (Rows{{"手机号码", "姓名", "称呼", "性别", "生日", "状态", "备注", "部门", "2号"},
                                {"13800000001", "张三", "", "未知", "1800-01-01"},
                                {"13800000002", "李四", "", "未知", "1800-01-01", "", "", "销售", "x"}}));

    ASSERT_TRUE(exporter.ExportAll(tmp.File("all.xlsx")));
    EXPECT_EQ(ui.LastBox(), "导出所有名片资料到[" + tmp.File("all.xlsx") + "]完成！");
    // The header plus three contacts: the reference to 李四 adds no second row.
    EXPECT_EQ(Sheet(tmp.File("all.xlsx")).rows.size(), 4u);

    // A cancel says nothing; a failure says why and names no path as done.
    const std::size_t shown = ui.boxes.size();
    // A cancel sets WasCancelled and shows no box.
    EXPECT_FALSE(exporter.ExportFolder(a, tmp.File("c.xlsx"), [](std::int64_t, std::int64_t) { return false; }));
    EXPECT_TRUE(exporter.WasCancelled());
    EXPECT_EQ(ui.boxes.size(), shown);
    // An unwritable path fails without setting WasCancelled, and the box starts with the failure
    // text.
    EXPECT_FALSE(exporter.ExportFolder(a, tmp.File("missing/x.xlsx")));
    EXPECT_FALSE(exporter.WasCancelled());
    EXPECT_EQ(ui.LastBox().rfind("导出名片资料失败：", 0), 0u);
}

}  // namespace
}  // namespace dovl
