// Reading workbooks: cells of .xlsx (shared and inline strings, dates by number format, merged
// ranges), .xls, delimited text in its encodings, and the refusal of damaged or locked files.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <fstream>
#include <tuple>
#include <iterator>

#include "platform/TextCodec.h"
#include "support/TempDir.h"
#include "workbook/WorkbookReader.h"

using namespace dovl;
using Kind = SheetCell::Kind;

namespace {

// Binary mode keeps CRLF, byte order marks and raw bytes exactly as given. The stream closes when
// out leaves scope, so the file is complete once this returns.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Reads the whole file in binary mode. A file that cannot be opened yields an empty string,
// because the iterator starts at end of stream.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A two-sheet workbook with what contact sheets hold; `inlineStrings` makes the writer put
// text into the cells themselves (its low-memory mode) instead of the shared string table.
void WriteSampleXlsx(const std::string& path, bool inlineStrings) {
    // Zero-initialising leaves every other writer option at its default, so only constant_memory
    // differs between the two modes.
    lxw_workbook_options options = {};
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "名片");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* zhDate = workbook_add_format(wb);
    format_set_num_format(zhDate, "yyyy\"年\"m\"月\"d\"日\"");
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "0.00");
    lxw_format* time = workbook_add_format(wb);
    format_set_num_format(time, "h:mm");
    const char* headers[] = {"手机号码", "姓名", "生日", "金额", "时间"};
    // Header row 0 spans five columns, and the test expects every row to be padded to that width.
    for (int c = 0; c < 5; ++c) worksheet_write_string(ws, 0, c, headers[c], nullptr);
    // A phone number stored as a floating-point number, which the reader must print as whole
    // digits with no decimal point or exponent.
    worksheet_write_number(ws, 1, 0, 13800138000.0, nullptr);
    // The ampersand and angle brackets get XML escapes inside the file, and the reader has to undo
    // them.
    worksheet_write_string(ws, 1, 1, "张三 & <李四>", nullptr);
    lxw_datetime birthday = {1990, 5, 3, 0, 0, 0};
    worksheet_write_datetime(ws, 1, 2, &birthday, date);
    worksheet_write_number(ws, 1, 3, 2500.5, money);
    // 0.5 under an h:mm format is a time of day, so the reader must keep it a Number rather than a
    // Date.
    worksheet_write_number(ws, 1, 4, 0.5, time);
    // Written as a string, so it stays Text even though it parses as a number in exponent
    // notation.
    worksheet_write_string(ws, 2, 0, "1.3800138001E10", nullptr);
    // Merges columns 1 and 2 of row 2; only column 1 carries the value.
    worksheet_merge_range(ws, 2, 1, 2, 2, "合并", nullptr);
    worksheet_write_number(ws, 2, 3, 2500, money);
    // Row 4 stays empty; row 5 holds a date in a Chinese format and a text that only looks like one.
    lxw_datetime leap = {2000, 2, 29, 0, 0, 0};
    worksheet_write_string(ws, 4, 0, "01012345678", nullptr);
    worksheet_write_datetime(ws, 4, 2, &leap, zhDate);
    // The literal text "NULL" must come back as Text, not as an empty cell.
    worksheet_write_string(ws, 4, 3, "NULL", nullptr);
    // The second sheet exists so that index 1 reads successfully and index 2 falls past the last
    // sheet.
    lxw_worksheet* second = workbook_add_worksheet(wb, "Sheet2");
    worksheet_write_number(second, 0, 0, 1, nullptr);
    // An ASSERT in a void helper aborts only this helper, not the calling test, which then fails
    // on its own checks.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

// at() throws on a row or column out of range, and gtest reports the exception as a failure
// instead of letting the test read past the table.
const SheetCell& At(const SheetTable& t, std::size_t r, std::size_t c) { return t.rows.at(r).at(c); }

}  // namespace

// The same checks run for shared and inline string storage, since the reader must resolve cell
// text both ways.
TEST(WorkbookReader, XlsxCellsAsTheSheetShowsThem) {
    for (bool inlineStrings : {false, true}) {
        SCOPED_TRACE(inlineStrings ? "inline strings" : "shared strings");
        test::TempDir tmp;
        const std::string path = tmp.File("book.xlsx");
        WriteSampleXlsx(path, inlineStrings);

        std::vector<std::string> names;
        std::string error;
        ASSERT_TRUE(ListWorkbookSheets(path, names, error)) << error;
        EXPECT_EQ(names, (std::vector<std::string>{"名片", "Sheet2"}));

        SheetTable t;
        ASSERT_TRUE(ReadWorkbookSheet(path, 0, t, error)) << error;
        EXPECT_EQ(t.name, "名片");
        // Five rows, counting the empty row 3 between data rows. Every row is padded to five
        // cells, including row 3 and the unwritten cells of rows 2 and 4.
        ASSERT_EQ(t.rows.size(), 5u);
        for (const SheetRow& r : t.rows) EXPECT_EQ(r.size(), 5u);
        EXPECT_EQ(At(t, 0, 0).text, "手机号码");
        EXPECT_EQ(At(t, 0, 0).kind, Kind::Text);

        struct Case {
            std::size_t row, col;
            Kind kind;
            const char* text;
        } cases[] = {
            {1, 0, Kind::Number, "13800138000"},      // a number stored as a float: whole digits
            {1, 1, Kind::Text, "张三 & <李四>"},       // XML escapes undone
            {1, 2, Kind::Date, "1990-5-3"},
            {1, 3, Kind::Number, "2500.5"},
            {1, 4, Kind::Number, "0.5"},              // a time of day is no date
            {2, 0, Kind::Text, "1.3800138001E10"},   // text stays text; WholeNumberText makes digits of it
            {2, 1, Kind::Text, "合并"},               // merged: the value in the first cell
            {2, 2, Kind::Empty, ""},                  // and the rest of the range empty
            {2, 3, Kind::Number, "2500"},             // no ".00" tail
            {3, 0, Kind::Empty, ""},                  // an empty row inside the data stays
            {4, 0, Kind::Text, "01012345678"},
            {4, 2, Kind::Date, "2000-2-29"},
            {4, 3, Kind::Text, "NULL"},
        };
        for (const Case& c : cases) {
            const SheetCell& cell = At(t, c.row, c.col);
            EXPECT_EQ(cell.kind, c.kind) << c.row << "," << c.col;
            EXPECT_EQ(cell.text, c.text) << c.row << "," << c.col;
        }
        // Date cells also carry year, month and day fields beside their text.
        EXPECT_EQ(At(t, 1, 2).year, 1990);
        EXPECT_EQ(At(t, 1, 2).month, 5);
        EXPECT_EQ(At(t, 1, 2).day, 3);
        // The numeric field keeps the exact stored value, while text holds only its display form.
        EXPECT_DOUBLE_EQ(At(t, 1, 0).number, 13800138000.0);

        // Reading into the same table replaces its name and rows with the second sheet's.
        ASSERT_TRUE(ReadWorkbookSheet(path, 1, t, error)) << error;
        EXPECT_EQ(t.name, "Sheet2");
        // Index 2 is past the two sheets, so the read must fail and set a message.
        EXPECT_FALSE(ReadWorkbookSheet(path, 2, t, error));
        EXPECT_FALSE(error.empty());
    }
}

// WholeNumberText rewrites text that holds a whole number, in decimal or exponent form, as plain
// digits and returns anything else unchanged. For example, "1.3800138001E10" becomes
// "13800138001". SheetNumberText prints a double without floating-point noise: 0.1 + 0.2 is stored
// as 0.30000000000000004 but prints "0.3", and -0.0 prints with no sign.
TEST(WorkbookReader, WholeNumberTextAndNumberText) {
    const std::pair<const char*, const char*> cases[] = {
        {"13800138000.0", "13800138000"}, {"13800138000.", "13800138000"}, {"1.3800138001E10", "13800138001"},
        {"13800138000.0000", "13800138000"}, {"2500.5", "2500.5"},
        {"01012345678", "01012345678"},
        {"1.38001380001E10", "1.38001380001E10"},  // 13800138000.1: not a whole number
        {"13800138000", "13800138000"}, {"张三", "张三"}, {"1.5e1x", "1.5e1x"}, {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(WholeNumberText(in), out) << in;
    EXPECT_EQ(SheetNumberText(13800138000.0), "13800138000");
    EXPECT_EQ(SheetNumberText(2500.5), "2500.5");
    EXPECT_EQ(SheetNumberText(-0.0), "0");
    EXPECT_EQ(SheetNumberText(0.1 + 0.2), "0.3");
}

// Reads a prebuilt .xls file. DOVL_TEST_DATA_DIR must be defined by the build, since nothing in
// this file defines it.
TEST(WorkbookReader, XlsFromFreeXl) {
    // Built by tests/gui/data/make_numbers_xls.py: numbers, shared strings and a second sheet.
    const std::string path = std::string(DOVL_TEST_DATA_DIR) + "/gui/data/numbers.xls";
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(ListWorkbookSheets(path, names, error)) << error;
    EXPECT_EQ(names, (std::vector<std::string>{"Sheet1", "Sheet2"}));
    SheetTable t;
    ASSERT_TRUE(ReadWorkbookSheet(path, 0, t, error)) << error;
    ASSERT_EQ(t.rows.size(), 6u);
    EXPECT_EQ(At(t, 0, 0).text, "手机号码");
    EXPECT_EQ(At(t, 1, 0).kind, Kind::Number);
    EXPECT_EQ(At(t, 1, 0).text, "13800138011");
    EXPECT_EQ(At(t, 1, 1).text, "13900000019");
    // Unlike the numeric cells above, this cell comes back with its ".0" kept, so the reader does
    // not apply WholeNumberText to it.
    EXPECT_EQ(At(t, 3, 0).text, "13800138013.0");
    EXPECT_EQ(At(t, 2, 1).kind, Kind::Empty);
    ASSERT_TRUE(ReadWorkbookSheet(path, 1, t, error)) << error;
    EXPECT_EQ(At(t, 0, 0).text, "13700000017");
}

// The same five lines are read as UTF-8, as UTF-8 with a byte order mark, as GBK and as
// tab-delimited text, and all four must give identical cells. The line break inside quotes must
// not start a new row, so the table has a header, three data rows and one blank row.
TEST(WorkbookReader, DelimitedTextInItsEncodings) {
    test::TempDir tmp;
    const std::string csv = "手机号码,姓名,生日,备注\r\n"
                            "13800138000.0,\"王,五\",1990/5/3,\"说\"\"你好\"\"\n第二行\"\r\n"
                            "\r\n"
                            "01012345678,,不是日期,\"\"\r\n"
                            "1.3800138001E10,李四,1990-05-03 08:00:00,NULL";
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"utf8.csv", csv},
        {"bom.csv", "\xEF\xBB\xBF" + csv},
        {"gbk.CSV", Utf8ToGbk(csv)},
        {"tabs.txt", [&] {
             std::string t = csv;
             // Excel's tab-delimited text: the same cells, quoted where they hold a tab or a quote.
             std::string out;
             bool quoted = false;
             // The comma operator appends the character and then updates the quote state. Each
             // quote toggles quoted, so a doubled quote toggles twice and leaves the state as it
             // was. Commas between quotes stay commas, and all others become tabs.
             for (char c : t) out += (c == ',' && !quoted) ? '\t' : c, quoted ^= (c == '"');
             return out;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp.File(c.name);
        WriteBytes(path, c.bytes);
        std::vector<std::string> names;
        std::string error;
        // A text file lists as exactly one sheet.
        ASSERT_TRUE(ListWorkbookSheets(path, names, error)) << error;
        EXPECT_EQ(names.size(), 1u);
        SheetTable t;
        ASSERT_TRUE(ReadWorkbookSheet(path, 0, t, error)) << error;
        EXPECT_EQ(t.name, names[0]);
        ASSERT_EQ(t.rows.size(), 5u);
        EXPECT_EQ(At(t, 0, 1).text, "姓名");
        EXPECT_EQ(At(t, 1, 0).kind, Kind::Number);
        EXPECT_EQ(At(t, 1, 0).text, "13800138000");
        EXPECT_EQ(At(t, 1, 1).text, "王,五");
        EXPECT_EQ(At(t, 1, 2).kind, Kind::Date);
        EXPECT_EQ(At(t, 1, 2).text, "1990-5-3");
        // Doubled quotes collapse to one, and the quoted line break stays inside the cell.
        EXPECT_EQ(At(t, 1, 3).text, "说\"你好\"\n第二行");
        // The blank line still yields a row, whose first cell is Empty.
        EXPECT_EQ(At(t, 2, 0).kind, Kind::Empty);
        EXPECT_EQ(At(t, 3, 0).kind, Kind::Text);  // a leading zero keeps a code a text
        EXPECT_EQ(At(t, 3, 0).text, "01012345678");
        EXPECT_EQ(At(t, 3, 1).kind, Kind::Empty);
        EXPECT_EQ(At(t, 3, 2).kind, Kind::Text);
        // A quoted empty field reads as Empty, the same as an unquoted one.
        EXPECT_EQ(At(t, 3, 3).kind, Kind::Empty);
        EXPECT_EQ(At(t, 4, 0).text, "13800138001");
        // A date with a time of day is reduced to the date alone.
        EXPECT_EQ(At(t, 4, 2).text, "1990-5-3");
        EXPECT_EQ(At(t, 4, 3).text, "NULL");
    }
    // Excel's "Unicode text": UTF-16 little-endian with its mark, tab-delimited.
    std::string u16 = "\xFF\xFE";
    // Each UTF-16 unit is appended low byte first. All characters here are single units, so the
    // loop produces valid UTF-16LE.
    for (char16_t u : std::u16string(u"号码\t姓名\r\n13800138000\t赵六\r\n")) u16 += char(u & 0xFF), u16 += char(u >> 8);
    WriteBytes(tmp.File("unicode.txt"), u16);
    SheetTable t;
    std::string error;
    // The file is read without listing it first. It must be recognised as UTF-16 even though it
    // has the same .txt extension as the tab file above.
    ASSERT_TRUE(ReadWorkbookSheet(tmp.File("unicode.txt"), 0, t, error)) << error;
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(At(t, 1, 1).text, "赵六");
}

// The callback receives the number of rows read so far, and returning false cancels the read.
TEST(WorkbookReader, ProgressAndCancel) {
    test::TempDir tmp;
    const std::string path = tmp.File("many.xlsx");
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    for (int r = 0; r < 2500; ++r) worksheet_write_number(ws, r, 0, 13800000000.0 + r, nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    std::vector<std::int64_t> seen;
    SheetTable t;
    std::string error;
    // The comma operator records the count and then returns true, so the read continues.
    ASSERT_TRUE(ReadWorkbookSheet(path, 0, t, error, [&](std::int64_t n) { return seen.push_back(n), true; }));
    EXPECT_EQ(t.rows.size(), 2500u);
    ASSERT_FALSE(seen.empty());
    // The last report equals the full row count, and the counts never decrease.
    EXPECT_EQ(seen.back(), 2500);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    // t still holds 2500 rows from the previous read, so the empty check shows that a cancelled
    // read clears the table.
    EXPECT_FALSE(ReadWorkbookSheet(path, 0, t, error, [](std::int64_t) { return false; }));
    EXPECT_EQ(error, "已取消");
    EXPECT_TRUE(t.rows.empty());
}

// Each file must fail to read, with an error containing the given fragment, and must leave the
// table empty. The third field tells whether listing the sheets must fail as well.
TEST(WorkbookReader, RefusesDamagedAndLockedFiles) {
    test::TempDir tmp;
    const std::string good = tmp.File("good.xlsx");
    WriteSampleXlsx(good, false);
    const std::string bytes = ReadBytes(good);
    // Keeps only the first half of a valid package, so the zip directory stored at its end is
    // lost.
    WriteBytes(tmp.File("truncated.xlsx"), bytes.substr(0, bytes.size() / 2));
    WriteBytes(tmp.File("garbage.xlsx"), "this is not a workbook at all\x01\x02\x03");
    WriteBytes(tmp.File("garbage.xls"), std::string(600, '\x5A'));
    WriteBytes(tmp.File("empty.xlsx"), "");
    // A zip whose directory is intact but whose sheet data is damaged.
    std::string flipped = bytes;
    // The first match is the entry name ahead of that entry's data. Inverting the 200 bytes
    // starting 30 past it damages the sheet data and leaves the directory at the end intact, so
    // listing still succeeds.
    const std::size_t sheet = flipped.find("xl/worksheets/sheet1.xml");
    ASSERT_NE(sheet, std::string::npos);
    for (std::size_t i = sheet + 30; i < sheet + 230 && i < flipped.size(); ++i) flipped[i] = static_cast<char>(~flipped[i]);
    WriteBytes(tmp.File("flipped.xlsx"), flipped);
    // A password-protected .xlsx is a compound file with an "EncryptedPackage" stream.
    std::string locked = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(504, '\0');
    for (char c : std::string("EncryptedPackage")) locked += c, locked += '\0';
    locked += std::string(1024, '\0');
    WriteBytes(tmp.File("locked.xlsx"), locked);
    // These bytes fail to decode as text. Like the unclosed quote below, this is found only when
    // the cells are read, not when the sheet is listed.
    WriteBytes(tmp.File("bad.txt"), std::string("\x81\x20\xFF\xFF", 4));
    // The quote opened before "b" is never closed.
    WriteBytes(tmp.File("unclosed.csv"), "a,\"b\n13800138000");
    // Refused by its extension alone, although its content is plain digits.
    WriteBytes(tmp.File("numbers.doc"), "13800138000");

    // A damaged sheet inside a sound package and a damaged text file show when they are read;
    // everything else is refused by the listing already.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"truncated.xlsx", "已损坏", true}, {"garbage.xlsx", "已损坏", true},  {"garbage.xls", "已损坏", true},
        {"empty.xlsx", "已损坏", true},     {"flipped.xlsx", "已损坏", false}, {"locked.xlsx", "密码", true},
        {"missing.xlsx", "无法打开", true}, {"missing.csv", "无法打开", true}, {"bad.txt", "既不是UTF-8也不是GBK", false},
        {"unclosed.csv", "引号", false},    {"numbers.doc", "不支持", true},
    };
    // missing.xlsx and missing.csv are never created, so they exercise the open failure.
    for (const auto& [name, words, listFails] : cases) {
        SCOPED_TRACE(name);
        const std::string path = tmp.File(name);
        SheetTable t;
        std::string error;
        const bool read = ReadWorkbookSheet(path, 0, t, error);
        EXPECT_FALSE(read);
        EXPECT_NE(error.find(words), std::string::npos) << error;
        EXPECT_TRUE(t.rows.empty());
        std::vector<std::string> names;
        std::string listError;
        EXPECT_EQ(ListWorkbookSheets(path, names, listError), !listFails);
        // The listing error is set exactly when listing fails.
        EXPECT_EQ(listError.empty(), !listFails) << listError;
    }
}
