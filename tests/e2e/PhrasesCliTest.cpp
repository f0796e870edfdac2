// dovl-cli phrases on the database a real login made: folders and phrases with the editor's
// refusals, and an import whose apostrophes reach the library.
#include <gtest/gtest.h>

#include "ClientFixture.h"
#include "CliRun.h"
#include "support/DbQuery.h"
#include "workbook/WorkbookWriter.h"

namespace dovl::test {
namespace {

// Each test starts from a real online login, so the account database that the separately run CLI
// opens already exists in the shared temp folder.
class PhrasesCliTest : public ClientTest {
protected:
    void SetUp() override {
        // The check comes before the base setup, so a missing CLI binary skips the test before any
        // fixture setup or login runs.
        if (!CliBuilt()) GTEST_SKIP() << "dovl-cli is not built";
        ClientTest::SetUp();
        ASSERT_EQ(LoginAdmin(), LoginResult::Online);  // creates demo001.mdb
    }
    // Every call names account demo001, so callers pass only the subcommand and its options; the
    // CliRun gives back the exit code and the output that Has searches.
    CliRun Phrases(const std::string& args) { return RunCli(tmp.Dir(), "phrases --account demo001 " + args); }
};

TEST_F(PhrasesCliTest, FoldersPhrasesAndAnImport) {
    ASSERT_EQ(Phrases("add --new-folder 问候").code, 0);
    CliRun child = Phrases("add --new-folder 节日 --parent 问候");
    ASSERT_EQ(child.code, 0) << child.output;
    // A second top-level folder with the same name exits with 1, the same code that the phrase
    // refusals below expect.
    EXPECT_EQ(Phrases("add --new-folder 问候").code, 1);
    CliRun tree = Phrases("list");
    // The tree puts two spaces after the tab for each level of nesting, so 节日 under 问候 is listed
    // as a tab, two spaces, then the name.
    EXPECT_TRUE(tree.Has("\t问候\n") && tree.Has("\t  节日\n")) << tree.output;

    struct Case {
        std::string args, message;
    } refusals[] = {
        {"add --folder 问候/节日 \"It's me\"", "短语内容不能包含[']符号!"},
        {"add --folder 问候/节日 '  '", "内容不能为空，添加失败！"},
        {"add --folder 没有 你好", "目录[没有]不存在"},
    };
    // Each refusal exits with 1 and prints the editor's message: for an apostrophe in the text,
    // for text that is only blanks, and for a folder path that does not exist.
    for (const Case& c : refusals) {
        CliRun r = Phrases(c.args);
        EXPECT_EQ(r.code, 1) << c.args;
        EXPECT_TRUE(r.Has(c.message)) << r.output;
    }
    ASSERT_EQ(Phrases("add --folder 问候/节日 新年快乐").code, 0);

    std::string error;
    const std::string book = tmp.File("phrases.xlsx");
    auto w = WorkbookWriter::Create(book, WorkbookFormat::Xlsx, error);
    ASSERT_TRUE(w && w->AddSheet("短语", error));
    // The sheet has a header, a phrase with an apostrophe, an empty row and one more phrase. The
    // expected report of 2 phrases and 1 empty row means the header is counted as neither.
    for (const std::vector<std::string>& row : std::vector<std::vector<std::string>>{{"内容"}, {"Let's meet"}, {""}, {"再见"}})
        ASSERT_TRUE(w->WriteRow(row, error));
    ASSERT_TRUE(w->Commit(error)) << error;
    CliRun imported = Phrases("import '" + book + "' --folder 节日");
    ASSERT_EQ(imported.code, 0) << imported.output;
    EXPECT_TRUE(imported.Has("导入短语数[2],空行数[1]")) << imported.output;

    CliRun list = Phrases("list --folder 节日");
    ASSERT_EQ(list.code, 0) << list.output;
    // The phrase added by hand comes first, then the imported ones in sheet order, numbered from
    // 1. "Let's meet" keeps the apostrophe that add refuses.
    EXPECT_TRUE(list.Has("1\t新年快乐\n2\tLet's meet\n3\t再见\n")) << list.output;
}

}  // namespace
}  // namespace dovl::test
