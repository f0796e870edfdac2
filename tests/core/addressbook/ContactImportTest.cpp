// Contact import: mapping, preview values, the import of new numbers, refusals and replacement
// of existing contacts, cancel, and a file that cannot be read.
#include <xlsxwriter.h>

#include "AddressBookFixture.h"
#include "addressbook/ContactImport.h"

using namespace dovl;
using namespace dovl::test;

namespace {

// A text cell carrying only its text.
SheetCell T(const std::string& text) { return {SheetCell::Kind::Text, text}; }
// A number cell keeps both the value and its text as SheetNumberText formats it.
SheetCell N(double v) { return {SheetCell::Kind::Number, SheetNumberText(v), v}; }
SheetCell D(int y, int m, int d) {
    // A date cell's text is unpadded, e.g. 1990-5-3, which is what the preview shows.
    return {SheetCell::Kind::Date, std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d), 0, y, m, d};
}
// A default cell, which stands for an empty sheet cell.
SheetCell E() { return {}; }

class ContactImportTest : public AddressBookTest {
protected:
    void SetUp() override {
        AddressBookTest::SetUp();
        folder = Folder("客户");
        CustomColumns custom(*ctx, ui);
        ASSERT_TRUE(custom.Add("公司", 100, false));
        // Clears the box list after setup, so LastBox in a test sees only import messages.
        ui.boxes.clear();
        ContactImport imp(*ctx, ui);
        // The import columns are fetched once here and reused by every Import call and mapping.
        ASSERT_TRUE(imp.Columns(columns));
    }

    // Imports with the mapping by header name.
    bool Import(const SheetTable& t, bool replace, ContactImportResult& r, const std::function<bool(int, int)>& progress = {}) {
        // The mapping comes from the header row on every call, so tests change behaviour through
        // the headers they write.
        ContactImport imp(*ctx, ui);
        return imp.Run(folder, t, columns, ContactImport::MappingByHeader(columns, ContactImport::Headers(t)), replace, r,
                       progress);
    }
    std::string Field(const std::string& number, const std::string& column) {
        // COALESCE turns NULL into '<null>', so NULL can be told apart from empty text. The column
        // name is pasted into the SQL, so it must be a plain column name.
        return One("SELECT COALESCE(" + column + ", '<null>') FROM 用户表 WHERE 手机号码 = ?", {number});
    }

    int folder = 0;
    std::vector<ImportColumn> columns;
};

}  // namespace

TEST_F(ContactImportTest, ColumnsSystemThenCustomAndMappingByHeader) {
    std::vector<std::string> names;
    // A '*' marks a custom column, which makes the system-then-custom order visible.
    for (const ImportColumn& c : columns) names.push_back(c.name + (c.system ? "" : "*"));
    EXPECT_EQ(names, (std::vector<std::string>{"手机号码", "姓名", "称呼", "性别", "生日", "状态", "备注", "公司*"}));
    // Duplicate headers: the first one feeds the column; blanks and unknown headers feed nothing.
    SheetTable t{"s", {{T(" 姓名 "), T("手机号码"), T("姓名"), E(), T("公司")}}};
    const std::vector<int> mapping = ContactImport::MappingByHeader(columns, ContactImport::Headers(t));
    // There is one entry per import column, holding the sheet column that feeds it. 手机号码 maps to
    // 1, 姓名 to 0 (the trimmed " 姓名 " wins over the later duplicate at 2), 公司 to 4, and everything
    // else to -1.
    EXPECT_EQ(mapping, (std::vector<int>{1, 0, -1, -1, -1, -1, -1, 4}));
}

TEST_F(ContactImportTest, PreviewValues) {
    struct Case {
        const char* column;
        const char* header;
        SheetCell cell;
        const char* shown;
    } cases[] = {
        {"生日", "生日", D(1990, 5, 3), "1990-5-3"},
        {"生日", "生日", T("1990年5月3日"), "NULL"},  // text that is no date cell
        {"生日", "生日", E(), "NULL"},
        {"备注", "入职日期", D(2020, 1, 2), "2020-1-2"},  // a "日期" header follows the date rule too
        {"备注", "入职日期", N(43832), "NULL"},
        {"手机号码", "号码", N(13800138000.0), "13800138000"},
        {"手机号码", "号码", T("1.3800138001E10"), "13800138001"},
        {"手机号码", "号码", T(" 13800138002.0 "), "13800138002"},
        {"姓名", "姓名", T(" 张三 "), "张三"},
        {"备注", "备注", N(2500.5), "2500.5"},
        {"姓名", "姓名", T("NULL"), "NULL"},
    };
    // The header is passed alongside the column, because a header containing 日期 applies the
    // date-only rule even to 备注.
    for (const Case& c : cases) EXPECT_EQ(ContactImport::PreviewText(c.column, c.header, c.cell), c.shown) << c.column << c.header;
}

TEST_F(ContactImportTest, ImportsNewNumbersLastRowFirst) {
    SheetTable t{"s",
                 {
                     {T("手机号码"), T("姓名"), T("生日"), T("状态"), T("公司"), T("无关")},
                     {N(13800138000.0), T("张三"), D(1990, 5, 3), T("退订"), T("甲公司"), T("x")},
                     {T("1.3800138001E10"), T("NULL"), T("不是日期"), E(), E(), E()},
                     {T("12345"), T("坏号"), E(), E(), E(), E()},
                     {E(), E(), E(), E(), E(), E()},  // an empty row
                     {T("13800138000"), T("重复"), E(), E(), E(), E()},
                     {T("01012345678"), T("小灵通"), E(), E(), E(), E()},
                 }};
    ContactImportResult r;
    // Rows are processed from the last up. 01012345678 and the later 13800138000 are imported, the
    // empty row is skipped without counting as refused, 12345 is refused, 1.3800138001E10 becomes
    // 13800138001, and the first row is refused as a duplicate. That gives 3 imported and the
    // refusals in the order found.
    ASSERT_TRUE(Import(t, false, r));
    // Last row first: the later duplicate is imported and the earlier row is refused.
    EXPECT_EQ(r.imported, 3);
    EXPECT_EQ(r.refused, (std::vector<std::string>{"12345", "13800138000"}));
    EXPECT_EQ(Field("13800138000", "姓名"), "重复");
    EXPECT_EQ(Field("13800138000", "生日"), "<null>");  // mapped and not a date
    EXPECT_EQ(Field("13800138001", "姓名"), "<null>");  // the cell said NULL
    EXPECT_EQ(Field("13800138001", "生日"), "<null>");
    EXPECT_EQ(Field("01012345678", "组别"), std::to_string(folder));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 用户表"), 3);
    // The whole import asks for exactly one view refresh.
    EXPECT_EQ(ui.hints, (std::vector<int>{kHintAddressBook}));

    // A new contact carries every mapped column, dates in the stored form.
    Exec("DELETE FROM 用户表");
    // Keeps only the header and the first data row.
    t.rows.resize(2);
    ASSERT_TRUE(Import(t, false, r));
    EXPECT_EQ(Field("13800138000", "生日"), "1990-05-03 00:00:00");
    EXPECT_EQ(Field("13800138000", "状态"), "退订");
    EXPECT_EQ(Field("13800138000", "公司"), "甲公司");
}

TEST_F(ContactImportTest, ExistingNumbersWithAndWithoutReplace) {
    const int other = Folder("其他");
    // The table is reset on each pass, so the two modes start from the same rows.
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "keep");
        Exec("DELETE FROM 用户表");
        Exec("INSERT INTO 用户表 (组别, 手机号码, 姓名, 称呼, 性别, 生日, 状态, 备注, 公司) VALUES "
             "(?, '13800138000', '旧名', '旧称', '男', '1980-01-01 00:00:00', '订阅', '旧注', '旧公司')",
             {other});
        Exec("INSERT INTO 用户表 (组别, 手机号码, 姓名) VALUES (?, '13900139000', '乙')", {other});
        SheetTable t{"s",
                     {
                         {T("手机号码"), T("姓名"), T("称呼"), T("性别"), T("生日"), T("状态"), T("备注"), T("公司")},
                         {N(13800138000.0), T("新名"), T("新称"), T("女"), T("坏日期"), T("NULL"), T("新注"), T("新公司")},
                         {T("13900139000"), T("丙"), E(), E(), D(2001, 2, 3), T("退订"), E(), E()},
                     }};
        ContactImportResult r;
        ASSERT_TRUE(Import(t, replace, r));
        EXPECT_EQ(r.imported, 0);
        // Existing numbers count as refused and not imported, even when their fields are replaced.
        EXPECT_EQ(r.refused, (std::vector<std::string>{"13900139000", "13800138000"}));
        EXPECT_EQ(Count("SELECT COUNT(*) FROM 用户表"), 2);
        const std::vector<std::string> fields = {Field("13800138000", "姓名"), Field("13800138000", "称呼"),
                                                 Field("13800138000", "性别"), Field("13800138000", "生日"),
                                                 Field("13800138000", "状态"), Field("13800138000", "备注")};
        if (replace) {
            // The six system fields follow the sheet, NULL rule included; custom column and folder stay.
            EXPECT_EQ(fields, (std::vector<std::string>{"新名", "新称", "女", "<null>", "<null>", "新注"}));
            EXPECT_EQ(Field("13900139000", "生日"), "2001-02-03 00:00:00");
            EXPECT_EQ(Field("13900139000", "状态"), "退订");
        } else {
            EXPECT_EQ(fields, (std::vector<std::string>{"旧名", "旧称", "男", "1980-01-01 00:00:00", "订阅", "旧注"}));
        }
        // In both modes the custom column keeps 旧公司 despite 新公司 in the sheet, and the folder stays
        // the other one.
        EXPECT_EQ(Field("13800138000", "公司"), "旧公司");
        EXPECT_EQ(Field("13800138000", "组别"), std::to_string(other));
    }
}

TEST_F(ContactImportTest, RefusalsCancelAndUnreadableFileImportNothing) {
    SheetTable t{"s", {{T("姓名"), T("号码")}, {T("张三"), T("13800138000")}}};
    ContactImportResult r;
    // No header reads 手机号码, so nothing feeds the number column and the import is refused before
    // any row.
    EXPECT_FALSE(Import(t, false, r));
    EXPECT_EQ(ui.LastBox(), "手机号码字段不能为空!");
    ContactImport imp(*ctx, ui);
    // An explicit mapping does not bypass the folder check.
    EXPECT_FALSE(imp.Run(0, t, columns, {1}, false, r));
    EXPECT_EQ(ui.LastBox(), "请选择需要导入名片的目录!");

    // A cancel part-way leaves nothing of the rows already written.
    t.rows = {{T("手机号码")}};
    // 250 data rows under a single header, so total is 250.
    for (int i = 0; i < 250; ++i) t.rows.push_back({N(13800000000.0 + i)});
    int calls = 0;
    EXPECT_FALSE(Import(t, false, r, [&](int done, int total) {
        EXPECT_EQ(total, 250);
        // The first two calls continue and the third stops unless nothing is done yet, so the
        // import is cancelled part-way after some rows may be written.
        return ++calls < 3 || done == 0;
    }));
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(ui.LastBox(), "导入已取消，未导入任何名片!");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 用户表"), 0);

    // A damaged workbook is named and imports nothing.
    std::ofstream(tmp.File("bad.xlsx"), std::ios::binary) << "PK\x03\x04 broken";
    EXPECT_FALSE(imp.RunFile(folder, tmp.File("bad.xlsx"), 0, false, r));
    // The message is matched by a fragment, because it also names the file.
    EXPECT_NE(ui.LastBox().find("已损坏"), std::string::npos) << ui.LastBox();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 用户表"), 0);
}

TEST_F(ContactImportTest, FromAWorkbookFileAndTheResultMessage) {
    const std::string path = tmp.File("contacts.xlsx");
    // Builds a real workbook with libxlsxwriter: a header row, one good row, and one row whose
    // number has only 10 digits.
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "名片");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    worksheet_write_string(ws, 0, 0, "姓名", nullptr);
    worksheet_write_string(ws, 0, 1, "手机号码", nullptr);
    worksheet_write_string(ws, 0, 2, "生日", nullptr);
    worksheet_write_string(ws, 1, 0, "李四", nullptr);
    worksheet_write_number(ws, 1, 1, 13700137000.0, nullptr);
    lxw_datetime birthday = {1985, 12, 31, 0, 0, 0};
    // The date format makes the cell read as a date, which is then stored as 1985-12-31 00:00:00.
    worksheet_write_datetime(ws, 1, 2, &birthday, date);
    worksheet_write_string(ws, 2, 0, "坏", nullptr);
    worksheet_write_string(ws, 2, 1, "1370013700", nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    ContactImport imp(*ctx, ui);
    ContactImportResult r;
    ASSERT_TRUE(imp.RunFile(folder, path, 0, false, r));
    EXPECT_EQ(Field("13700137000", "姓名"), "李四");
    EXPECT_EQ(Field("13700137000", "生日"), "1985-12-31 00:00:00");
    EXPECT_EQ(ImportResultText(r), "导入成功名片数[1],错误或重复号码数[1]");

    // Refused numbers: the message is confirmed, then the export is offered.
    ui.answers = {true, true};
    // The first answer confirms the result message and the second accepts the export offer, so the
    // call returns true.
    EXPECT_TRUE(imp.ReportResult(r, true));
    EXPECT_EQ(ui.questions, (std::vector<std::string>{ImportResultText(r), "是否需要导出错误或重复的号码？"}));
    ui.answers = {true, false};
    // Declining the export offer makes the call return false.
    EXPECT_FALSE(imp.ReportResult(r, true));
    // Without refused numbers (or without an export) the message is only shown.
    ui.questions.clear();
    // With no refused numbers, or with the export flag false, no question is asked; the result is
    // only shown as a box.
    EXPECT_FALSE(imp.ReportResult(ContactImportResult{2, {}, false}, true));
    EXPECT_FALSE(imp.ReportResult(r, false));
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(ui.LastBox(), ImportResultText(r));
}
