// dovl-cli contacts import: a sheet of contacts into a folder by header names, the result
// message of the dialog, replacing existing numbers, the refused numbers written out, and
// files that cannot be read.
#include <gtest/gtest.h>

#include <fstream>

#include "ClientFixture.h"
#include "CliRun.h"
#include "support/DbQuery.h"
#include "workbook/WorkbookReader.h"

namespace dovl::test {
namespace {

// Logs in first so demo001.mdb exists for the CLI runs; the test is skipped when the CLI is not
// built.
class ContactsImportCliTest : public ClientTest {
protected:
    void SetUp() override {
        if (!CliBuilt()) GTEST_SKIP() << "dovl-cli is not built";
        ClientTest::SetUp();
        ASSERT_EQ(LoginAdmin(), LoginResult::Online);  // creates demo001.mdb
    }

    CliRun Contacts(const std::string& args) { return RunCli(tmp.Dir(), "contacts --account demo001 " + args); }
};

TEST_F(ContactsImportCliTest, ImportsBySheetHeadersAndWritesTheRefusedNumbers) {
    ASSERT_EQ(Contacts("folders --new 客户").code, 0);
    ASSERT_EQ(Contacts("folders --new 同事").code, 0);
    // The sheet opens with a UTF-8 byte-order mark and uses CRLF line ends; columns are matched by
    // header name, so 无关 is ignored, and 13800138000.0 must still be read as 13800138000.
    std::ofstream(tmp.File("people.csv"), std::ios::binary) << "\xEF\xBB\xBF"
                                                               "姓名,手机号码,生日,无关\r\n"
                                                               "张三,13800138000.0,1990-5-3,x\r\n"
                                                               "李四,13900139000,不详,y\r\n"
                                                               "坏号,1234,,\r\n";
    CliRun first = Contacts("import '" + tmp.File("people.csv") + "' --folder 同事");
    ASSERT_EQ(first.code, 0) << first.output;
    // Two rows are imported; 1234 is the one refused number.
    EXPECT_TRUE(first.Has("导入成功名片数[2],错误或重复号码数[1]")) << first.output;
    EXPECT_EQ(QueryText(ctx->db, "SELECT b.目录名称 FROM 用户表 a JOIN 目录表 b ON a.组别 = b.目录编号 WHERE 手机号码 = '13800138000'"),
              "同事");
    // A parsed birthday is stored as a full timestamp, so 1990-5-3 becomes 1990-05-03 00:00:00;
    // the unparsable 不详 leaves 生日 NULL.
    EXPECT_EQ(QueryText(ctx->db, "SELECT 生日 FROM 用户表 WHERE 手机号码 = '13800138000'"), "1990-05-03 00:00:00");
    EXPECT_EQ(QueryText(ctx->db, "SELECT COUNT(*) FROM 用户表 WHERE 手机号码 = '13900139000' AND 生日 IS NULL"), "1");

    // Again, replacing: nothing new, every number refused, the names updated.
    ExecOrFail(ctx->db, "UPDATE 用户表 SET 姓名 = '旧名'");
    const std::string out = tmp.File("refused.xlsx");
    // There is no --folder here; with --replace every existing number counts as refused, yet its
    // row is still rewritten from the sheet, so 旧名 goes back to 张三.
    CliRun again = Contacts("import '" + tmp.File("people.csv") + "' --replace --refused-out '" + out + "'");
    ASSERT_EQ(again.code, 0) << again.output;
    EXPECT_TRUE(again.Has("导入成功名片数[0],错误或重复号码数[3]")) << again.output;
    EXPECT_TRUE(again.Has("导出错误或重复号码到[" + out + "]完成！")) << again.output;
    EXPECT_EQ(QueryText(ctx->db, "SELECT 姓名 FROM 用户表 WHERE 手机号码 = '13800138000'"), "张三");
    SheetTable refused;
    std::string error;
    // The refused numbers are written to the given workbook as a header row plus one row per
    // refused number, with 1234 first.
    ASSERT_TRUE(ReadWorkbookSheet(out, 0, refused, error)) << error;
    EXPECT_EQ(refused.name, "错误或重复号码");
    ASSERT_EQ(refused.rows.size(), 4u);
    EXPECT_EQ(refused.rows[1][0].text, "1234");

    // Unreadable input is named and changes nothing.
    std::ofstream(tmp.File("broken.xlsx"), std::ios::binary) << "PK\x03\x04 cut short";
    const struct {
        std::string args, message;
    } refusals[] = {
        {"import '" + tmp.File("broken.xlsx") + "'", "已损坏"},
        {"import '" + tmp.File("people.csv") + "' --sheet 2", "工作簿中没有第2张表格!"},
        {"import '" + tmp.File("none.xls") + "'", "无法打开文件"},
    };
    // Each bad input exits with 1 and names its cause: a damaged archive, a sheet index past the
    // last sheet, a missing file.
    for (const auto& r : refusals) {
        CliRun run = Contacts(r.args);
        EXPECT_EQ(run.code, 1) << r.args;
        EXPECT_TRUE(run.Has(r.message)) << run.output;
    }
    EXPECT_EQ(Contacts("import").code, 2);
    // Only the two contacts of the first import remain: the failed runs, and the bare import that
    // is a usage error (2), added nothing.
    EXPECT_EQ(QueryText(ctx->db, "SELECT COUNT(*) FROM 用户表"), "2");
}

}  // namespace
}  // namespace dovl::test
