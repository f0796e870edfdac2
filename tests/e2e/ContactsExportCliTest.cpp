// dovl-cli contacts export: a folder's contacts or every contact to a workbook, with the
// address book's messages, and the previous file kept as ".old".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ClientFixture.h"
#include "CliRun.h"
#include "support/DbQuery.h"

namespace dovl::test {
namespace {

// Reads a whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ContactsExportCliTest : public ClientTest {
protected:
    void SetUp() override {
        if (!CliBuilt()) GTEST_SKIP() << "dovl-cli is not built";
        ClientTest::SetUp();
        ASSERT_EQ(LoginAdmin(), LoginResult::Online);  // creates demo001.mdb
    }
    CliRun Contacts(const std::string& args) { return RunCli(tmp.Dir(), "contacts --account demo001 " + args); }
};

TEST_F(ContactsExportCliTest, FolderAndAllContacts) {
    ASSERT_EQ(Contacts("folders --new 客户").code, 0);
    ASSERT_EQ(Contacts("folders --new 空").code, 0);
    ASSERT_EQ(Contacts("add --folder 客户 --name 张三 --number 13800138000 --birthday 1990-1-2").code, 0);

    const std::string file = tmp.Dir() + "客户.csv";
    { std::ofstream(file) << "previous"; }
    CliRun folder = Contacts("export " + file + " --folder 客户");
    ASSERT_EQ(folder.code, 0) << folder.output;
    EXPECT_TRUE(folder.Has("从[客户]导出名片资料到[" + file + "]完成！")) << folder.output;
    EXPECT_EQ(Bytes(file + ".old"), "previous");
    // The CSV row holds the number, the name, an empty field, 未知 and the birthday padded to
    // 1990-01-02.
    EXPECT_NE(Bytes(file).find("13800138000,张三,,未知,1990-01-02"), std::string::npos) << Bytes(file);

    const std::string all = tmp.Dir() + "all.xls";
    CliRun every = Contacts("export " + all);
    ASSERT_EQ(every.code, 0) << every.output;
    EXPECT_TRUE(every.Has("导出所有名片资料到[" + all + "]完成！")) << every.output;
    // With no --folder every contact goes out; for the .xls workbook the test checks only that the
    // file is not empty.
    EXPECT_TRUE(std::filesystem::file_size(all) > 0);

    // A folder with no contacts is refused with exit 1, and no file is created.
    CliRun emptyFolder = Contacts("export " + tmp.Dir() + "x.xlsx --folder 空");
    EXPECT_EQ(emptyFolder.code, 1);
    EXPECT_TRUE(emptyFolder.Has("没有可导出的名片资料!")) << emptyFolder.output;
    EXPECT_FALSE(std::filesystem::exists(tmp.Dir() + "x.xlsx"));
    // A path inside a missing directory fails with 1 and the export-failure message; giving no
    // path at all is a usage error, 2.
    CliRun nowhere = Contacts("export " + tmp.Dir() + "none/x.xlsx");
    EXPECT_EQ(nowhere.code, 1);
    EXPECT_TRUE(nowhere.Has("导出名片资料失败：")) << nowhere.output;
    EXPECT_EQ(Contacts("export").code, 2);
}

}  // namespace
}  // namespace dovl::test
