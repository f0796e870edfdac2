// The phrase library: folders with their refusals, phrases with the editor's checks, the
// workbook import, and the template picker's rows and refusals.
#include <xlsxwriter.h>

#include <fstream>

#include "addressbook/AddressBookFixture.h"
#include "productivity/Phrases.h"

namespace dovl::test {
namespace {

class PhrasesTest : public AddressBookTest {
protected:
    std::unique_ptr<Phrases> p;
    void SetUp() override {
        AddressBookTest::SetUp();
        // *ctx only exists once the base SetUp has run, so the base call must come first.
        p = std::make_unique<Phrases>(*ctx, ui);
    }
    // id starts at 0 and stays 0 when NewRoot refuses; the EXPECT prints the box the UI recorded,
    // so a failing setup says why.
    int Root(const std::string& name) {
        int id = 0;
        EXPECT_TRUE(p->NewRoot(name, &id)) << ui.LastBox();
        return id;
    }
    // Keeps only the texts, in the order LoadPhrases returns them; callers compare whole vectors,
    // so that order matters.
    std::vector<std::string> Texts(int folder) {
        std::vector<Phrase> list;
        EXPECT_TRUE(p->LoadPhrases(folder, list));
        std::vector<std::string> out;
        for (const Phrase& ph : list) out.push_back(ph.text);
        return out;
    }
};

TEST_F(PhrasesTest, FoldersFollowTheSiblingNameRulesAndLoadAsATree) {
    int greet = Root("问候");
    // The id comes back through the out parameter; any id above zero counts as a created folder.
    EXPECT_GT(greet, 0);
    EXPECT_EQ(One("SELECT 备注 FROM 日常用语目录表 WHERE 目录编号 = ?", {greet}), "问候");  // 备注 is the name
    // The name is trimmed before the duplicate check, so the padded name collides with the
    // existing root instead of making a second one.
    EXPECT_FALSE(p->NewRoot(" 问候 "));
    EXPECT_EQ(ui.LastBox(), "已存在同名目录!");
    // A name of spaces only trims to empty and gets the empty-name refusal instead of the
    // duplicate one.
    EXPECT_FALSE(p->NewRoot("  "));
    EXPECT_EQ(ui.LastBox(), "目录名称不能为空!");
    // Parent id 0 means nothing is selected, and it is refused before the name is looked at.
    EXPECT_FALSE(p->NewChild(0, "节日"));
    EXPECT_EQ(ui.LastBox(), "请选择需要添加的目录!");

    int festival = 0;
    ASSERT_TRUE(p->NewChild(greet, "节日", &festival));
    // Names are unique only among the children of one parent.
    EXPECT_FALSE(p->NewChild(greet, "节日"));
    EXPECT_EQ(ui.LastBox(), "已存在同名目录!");
    // The same name under another parent, or as a root, is no conflict; an apostrophe is bound.
    EXPECT_TRUE(p->NewChild(festival, "节日"));
    EXPECT_TRUE(p->NewRoot("节日"));
    EXPECT_TRUE(p->NewRoot("O'Neil"));

    std::vector<PhraseFolder> roots;
    ASSERT_TRUE(p->LoadTree(roots));
    // Roots come back with their children nested: the three roots here are 问候, 节日 and O'Neil, so
    // index 2 shows the apostrophe name stored intact.
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(roots[0].name, "问候");
    ASSERT_EQ(roots[0].children.size(), 1u);
    EXPECT_EQ(roots[0].children[0].id, festival);
    // The grandchild under festival shows that nesting goes deeper than one level.
    EXPECT_EQ(roots[0].children[0].children.at(0).name, "节日");
    EXPECT_EQ(roots[2].name, "O'Neil");
}

TEST_F(PhrasesTest, DeletingAFolderTakesItsPhrasesButNotAFolderWithChildren) {
    int greet = Root("问候");
    int other = Root("其他");
    int child = 0;
    ASSERT_TRUE(p->NewChild(greet, "节日", &child));
    ASSERT_TRUE(p->AddPhrase(greet, "您好"));
    ASSERT_TRUE(p->AddPhrase(child, "新年快乐"));
    ASSERT_TRUE(p->AddPhrase(other, "再见"));

    // Id 0 is refused with a message before any confirmation.
    EXPECT_FALSE(p->DeleteFolder(0));
    EXPECT_EQ(ui.LastBox(), "请选择需要删除的目录!");
    // A folder with child folders is refused outright, and the message embeds the folder name.
    EXPECT_FALSE(p->DeleteFolder(greet));
    EXPECT_EQ(ui.LastBox(), "不能删除问候 目录！(含有子目录)");
    // No question was logged, so that refusal came before the confirmation step.
    EXPECT_TRUE(ui.questions.empty());

    ui.answers = {false};  // Cancel keeps everything
    EXPECT_FALSE(p->DeleteFolder(child));
    EXPECT_EQ(ui.questions.back(), "您确认要删除目录[节日]及目录下所有日常用语？");
    // All three phrases remain, the child folder's one included.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 日常用语表"), 3);

    // The test expects this call to succeed once the queued refusing answer has been used; the
    // child's phrase goes with the folder.
    ASSERT_TRUE(p->DeleteFolder(child));
    ASSERT_TRUE(p->DeleteFolder(greet));  // no children any more
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 日常用语目录表"), 1);
    EXPECT_EQ(Texts(other), std::vector<std::string>{"再见"});
    // Only 再见 is left, because the phrases of child and greet went with their folders.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 日常用语表"), 1);
}

TEST_F(PhrasesTest, TheEditorsChecksOnAddAndModify) {
    int folder = Root("问候");
    struct Case {
        int folder;
        std::string text;
        const char* refusal;
    };
    // Each case fails with its own refusal: folder 0, or an id with no folder, gets the selection
    // refusal; an apostrophe is refused; text that trims to nothing is refused as empty, and the
    // trim covers spaces, newline, tab and the full-width space.
    const Case adds[] = {
        {0, "您好", "请选择需要添加的目录!"},
        {folder + 100, "您好", "请选择需要添加的目录!"},  // a folder deleted meanwhile
        {folder, "It's me", "短语内容不能包含[']符号!"},
        {folder, "", "内容不能为空，添加失败！"},
        {folder, " \n\t　", "内容不能为空，添加失败！"},
    };
    for (const Case& c : adds) {
        EXPECT_FALSE(p->AddPhrase(c.folder, c.text)) << c.text;
        EXPECT_EQ(ui.LastBox(), c.refusal) << c.text;
    }
    // None of the refused adds wrote a row.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 日常用语表"), 0);

    int id = 0;
    ASSERT_TRUE(p->AddPhrase(folder, "祝您生日快乐", &id));
    // Modify has its own wordings: id 0 is unselected, blank text makes the change void, and the
    // apostrophe refusal is the same as for add.
    EXPECT_FALSE(p->ModifyPhrase(0, "x"));
    EXPECT_EQ(ui.LastBox(), "请选择要修改的短语!");
    EXPECT_FALSE(p->ModifyPhrase(id, "   "));
    EXPECT_EQ(ui.LastBox(), "内容不能为空，修改无效！");
    EXPECT_FALSE(p->ModifyPhrase(id, "It's"));
    EXPECT_EQ(ui.LastBox(), "短语内容不能包含[']符号!");
    ASSERT_TRUE(p->ModifyPhrase(id, "祝您新年快乐"));
    std::string text;
    // Reading the text back confirms that the change reached the table.
    ASSERT_TRUE(p->PhraseText(id, text));
    EXPECT_EQ(text, "祝您新年快乐");
}

TEST_F(PhrasesTest, DeletingPhrasesAsksAndTakesOnlyTheSelected) {
    int folder = Root("问候");
    int a = 0, b = 0;
    ASSERT_TRUE(p->AddPhrase(folder, "甲", &a));
    ASSERT_TRUE(p->AddPhrase(folder, "乙", &b));
    ASSERT_TRUE(p->AddPhrase(folder, "丙"));
    // An empty id list is refused with a message box.
    EXPECT_FALSE(p->DeletePhrases({}));
    EXPECT_EQ(ui.LastBox(), "请选择要删除的短语!");
    // The single queued false answer cancels the deletion, so all three phrases stay.
    ui.answers = {false};
    EXPECT_FALSE(p->DeletePhrases({a, b}));
    EXPECT_EQ(ui.questions.back(), "您确认要删除所有选中的短语？");
    EXPECT_EQ(Texts(folder).size(), 3u);
    // Only a and b go; 丙 remaining shows the deletion is limited to the selected ids.
    ASSERT_TRUE(p->DeletePhrases({a, b}));
    EXPECT_EQ(Texts(folder), std::vector<std::string>{"丙"});
}

// A workbook of two sheets: the first holds the header, phrases, blank rows and blank first
// cells, an apostrophe and a number; the second must not be read.
std::string WritePhraseBook(const std::string& path) {
    // The file is only complete on disk after workbook_close, so the returned path is ready to
    // import.
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "短语");
    worksheet_write_string(ws, 0, 0, "内容", nullptr);
    // The spaces around this text are expected to be trimmed on import.
    worksheet_write_string(ws, 1, 0, "  新年快乐，万事如意  ", nullptr);
    // row 2 left empty
    worksheet_write_string(ws, 3, 0, "   ", nullptr);
    worksheet_write_string(ws, 3, 1, "second column only", nullptr);
    worksheet_write_string(ws, 4, 0, "It's a deal, 明天见", nullptr);
    // A numeric cell is expected to come back as the digit text "95588".
    worksheet_write_number(ws, 5, 0, 95588, nullptr);
    worksheet_write_string(ws, 6, 0, "多行\n短语", nullptr);
    lxw_worksheet* other = workbook_add_worksheet(wb, "其他");
    worksheet_write_string(other, 1, 0, "不应导入", nullptr);
    workbook_close(wb);
    return path;
}

TEST_F(PhrasesTest, ImportTakesTheFilledRowsOfTheFirstSheetApostrophesIncluded) {
    int folder = Root("导入");
    PhraseImportResult r;
    // Folder 0 is refused before the file is touched, so the file need not exist.
    EXPECT_FALSE(p->Import(0, tmp.File("x.xlsx"), r));
    EXPECT_EQ(ui.LastBox(), "请选择要导入短语的目录!");

    // Rows 1 to 6 follow the header: four hold text and rows 2 and 3 are empty, giving imported 4
    // and empty 2; the second sheet adds nothing.
    ASSERT_TRUE(p->Import(folder, WritePhraseBook(tmp.File("phrases.xlsx")), r)) << ui.LastBox();
    EXPECT_EQ(Texts(folder), (std::vector<std::string>{"新年快乐，万事如意", "It's a deal, 明天见", "95588", "多行\n短语"}));
    EXPECT_EQ(r.imported, 4);
    EXPECT_EQ(r.empty, 2);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(ui.LastBox(), "导入短语信息完成");
}

TEST_F(PhrasesTest, AWorkbookThatCannotBeReadImportsNothing) {
    int folder = Root("导入");
    // The file carries the workbook extension but broken content, so it cannot be opened as a
    // workbook.
    std::ofstream(tmp.File("bad.xlsx"), std::ios::binary) << "PK\x03\x04 broken";
    PhraseImportResult r;
    // A broken file and a missing one must fail alike: a message that starts with the file name in
    // brackets, under the error caption.
    for (const std::string& file : {std::string("bad.xlsx"), std::string("missing.xls")}) {
        EXPECT_FALSE(p->Import(folder, tmp.File(file), r)) << file;
        EXPECT_EQ(ui.LastBox().rfind("无法打开[" + file + "]表格！", 0), 0u) << ui.LastBox();
        EXPECT_EQ(ui.captions.back(), "错误");
    }
    // Neither failed import wrote a row.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 日常用语表"), 0);
}

TEST(TemplatePicker, RowsAreThePiecesBeforeEachStar) {
    struct Case {
        std::string text;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"尊敬的{姓名}，您好*您的验证码是{码}*会议通知{时间}*", {"尊敬的{姓名}，您好", "您的验证码是{码}", "会议通知{时间}"}},
        {"模板一*模板二*尾巴没有星号", {"模板一", "模板二"}},
        {"没有星号的文字", {}},
        {"", {}},
    };
    // Each row is a piece that ends with '*'; text after the last star gives no row, and neither
    // does a text with no star.
    for (const Case& c : cases) EXPECT_EQ(TemplateRows(c.text), c.rows) << c.text;
}

TEST(TemplatePicker, RefusalsOfTheCustomSendScreen) {
    // An empty recipient list is refused first, even though the text holds a valid template.
    EXPECT_EQ(TemplatePickerRefusal("您的验证码是{码}*", 0), "短信接收列表为空不能选择模板");
    EXPECT_EQ(TemplatePickerRefusal("", 3), "没有设置模板或者非模板用户");
    EXPECT_EQ(TemplatePickerRefusal("12345", 3), "没有设置模板或者非模板用户");      // a code, not a template account
    EXPECT_EQ(TemplatePickerRefusal("模板文字没有星号", 3), "没有设置模板或者非模板用户");  // no template in it
    // An empty string means no refusal, so the picker may open.
    EXPECT_EQ(TemplatePickerRefusal("您的验证码是{码}*", 3), "");
}

}  // namespace
}  // namespace dovl::test
