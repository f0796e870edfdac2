// Custom columns: the definition and the real column of 用户表 change together or not at all;
// names are refused before any ALTER TABLE where the rules say so; system columns keep their
// names, 姓名 and 手机号码 stay visible, and only custom columns can be deleted.
#include "AddressBookFixture.h"

namespace dovl::test {
namespace {

// Gives each case a CustomColumns bound to the fixture's context and scripted ui, so every refusal
// below is checked by the last message box it leaves.
class CustomColumnsTest : public AddressBookTest {
protected:
    std::unique_ptr<CustomColumns> cols;
    void SetUp() override {
        AddressBookTest::SetUp();
        cols = std::make_unique<CustomColumns>(*ctx, ui);
    }
    // Counts definition rows whose vwName matches exactly; a refused add must leave this at 0, and
    // a rename moves the row so the old name drops to 0.
    int Definitions(const std::string& name) { return Count("SELECT COUNT(*) FROM 名片列自定义 WHERE vwName = ?", {name}); }
};

TEST_F(CustomColumnsTest, AddCreatesTheColumnAndTheDefinition) {
    // The name has spaces on both sides, yet the column and definition appear as 部门, so Add trims
    // before checking and creating.
    ASSERT_TRUE(cols->Add(" 部门 ", 120, false));
    EXPECT_EQ(ui.LastBox(), "列添加成功!");
    EXPECT_TRUE(UserTableHasColumn("部门"));
    // The joined read checks four fields at once: width 120, fldType 2, isHide 0 from the false
    // argument, and tblName 用户表.
    EXPECT_EQ(One("SELECT vwWidth || '|' || fldType || '|' || isHide || '|' || tblName FROM 名片列自定义 WHERE vwName = '部门'"),
              "120|2|0|用户表");
    std::vector<ColumnDefinition> list;
    ASSERT_TRUE(cols->List(list));
    // Seven definitions exist beforehand (the count of 7 below confirms it), so one add gives 8,
    // with 手机号码 first and the new custom column last.
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list.front().name, "手机号码");
    EXPECT_EQ(list.back().name, "部门");
    EXPECT_FALSE(list.back().IsSystem());
}

TEST_F(CustomColumnsTest, ADuplicateNameIsRefusedBeforeAnyAlterTable) {
    // A definition whose column is missing: an ALTER would succeed, so only the check refuses.
    Exec("INSERT INTO 名片列自定义 (vwName, vwWidth, fldType, isHide, tblName) VALUES ('部门', 100, 2, 0, '用户表')");
    EXPECT_FALSE(cols->Add("部门", 100, false));
    EXPECT_EQ(ui.LastBox(), "列显示名称不能重复!");
    EXPECT_FALSE(UserTableHasColumn("部门"));
    EXPECT_FALSE(cols->Add("姓名", 100, false));
    EXPECT_EQ(ui.LastBox(), "列显示名称不能重复!");
}

TEST_F(CustomColumnsTest, NamesTheDatabaseCannotTakeLeaveNoDefinition) {
    // Each name breaks the character rule or is already a column of 用户表; every one must give the
    // same message and caption and leave no definition.
    const char* refused[] = {"a.b", "部门]; DROP TABLE 用户表; --", "[x]", "电话，分机", "备 注", "记录编号", "组别"};
    for (const char* name : refused) {
        ui.boxes.clear();
        EXPECT_FALSE(cols->Add(name, 100, false)) << name;
        EXPECT_EQ(ui.LastBox(), "自定义列名称只能为中英文.(不能加其他符号)!") << name;
        EXPECT_EQ(ui.captions.back(), "添加自定义列失败");
        EXPECT_EQ(Definitions(name), 0) << name;
    }
    EXPECT_FALSE(cols->Add("   ", 100, false));
    EXPECT_EQ(ui.LastBox(), "列显示名称不能为空!");
    EXPECT_FALSE(cols->Add("it's", 100, false));
    EXPECT_EQ(ui.LastBox(), "列显示名称不能包含[']符号!");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 名片列自定义"), 7);
    // Seven definitions and a readable 用户表 after the name holding SQL text show that refusal came
    // before any ALTER TABLE.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 用户表"), 0);  // the table is still there
    // Latin letters, a digit and an underscore pass, so the rule is not limited to Chinese.
    EXPECT_TRUE(cols->Add("Dept_2", 100, false));
}

TEST_F(CustomColumnsTest, RenameAsksAndThenTheColumnComesBackEmpty) {
    ASSERT_TRUE(cols->Add("部门", 100, false));
    int f = Folder("客户");
    Contact(f, "13800000001", "张三");
    Exec("UPDATE 用户表 SET [部门] = '研发'");

    ui.answers = {false};
    EXPECT_FALSE(cols->Modify("部门", "科室", 100, false));
    EXPECT_EQ(ui.questions.back(), "修改列名称将丢失该列旧数据，是否继续？");
    EXPECT_EQ(One("SELECT [部门] FROM 用户表"), "研发");

    ASSERT_TRUE(cols->Modify("部门", "科室", 150, false));
    EXPECT_EQ(ui.LastBox(), "列修改成功!");
    EXPECT_FALSE(UserTableHasColumn("部门"));
    // The new column is NULL for the row while 姓名 keeps its value, so only the renamed column
    // loses data, as the question warned.
    EXPECT_EQ(One("SELECT [科室] IS NULL FROM 用户表"), "1");
    EXPECT_EQ(One("SELECT 姓名 FROM 用户表"), "张三");
    EXPECT_EQ(One("SELECT vwWidth FROM 名片列自定义 WHERE vwName = '科室'"), "150");
    EXPECT_EQ(Definitions("部门"), 0);
}

TEST_F(CustomColumnsTest, ARefusedNewNameKeepsTheOldColumnAndItsValues) {
    ASSERT_TRUE(cols->Add("部门", 100, false));
    Contact(Folder("客户"), "13800000001");
    Exec("UPDATE 用户表 SET [部门] = '研发'");
    ASSERT_TRUE(cols->Add("科室", 100, false));
    EXPECT_FALSE(cols->Modify("部门", "科室", 100, false));
    EXPECT_EQ(ui.LastBox(), "列显示名称不能重复!");
    // 称呼 is a column of 用户表, so the database refuses it at the ADD step.
    Exec("DELETE FROM 名片列自定义 WHERE vwName = '称呼'");
    EXPECT_FALSE(cols->Modify("部门", "称呼", 100, false));
    EXPECT_EQ(ui.LastBox(), "自定义列名称只能为中英文.(不能加其他符号)!");
    EXPECT_EQ(One("SELECT [部门] FROM 用户表"), "研发");
    EXPECT_EQ(Definitions("部门"), 1);
}

TEST_F(CustomColumnsTest, ASystemColumnKeepsItsNameButTakesWidthAndHiddenFlag) {
    // A system column ignores the new name without asking but takes width 33 and the hidden flag.
    ASSERT_TRUE(cols->Modify("称呼", "称谓", 33, true));
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(One("SELECT vwWidth || '|' || isHide FROM 名片列自定义 WHERE vwName = '称呼'"), "33|1");
    EXPECT_EQ(Definitions("称谓"), 0);
    EXPECT_TRUE(UserTableHasColumn("称呼"));
}

TEST_F(CustomColumnsTest, NameAndNumberCannotBeHidden) {
    for (const char* name : {"姓名", "手机号码"}) {
        EXPECT_FALSE(cols->CheckHiddenChange(name, true));
        EXPECT_EQ(ui.LastBox(), std::string(name) + "不能设置为隐藏!");
        EXPECT_FALSE(cols->Modify(name, name, 100, true));
    }
    EXPECT_TRUE(cols->CheckHiddenChange("姓名", false));
    EXPECT_TRUE(cols->CheckHiddenChange("备注", true));
    // One refused entry rejects the whole batch: 备注 stays unhidden too, so every entry is checked
    // before anything is written.
    EXPECT_FALSE(cols->SaveHiddenFlags({{"备注", true}, {"姓名", true}}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 名片列自定义 WHERE isHide <> 0"), 0);
    ASSERT_TRUE(cols->SaveHiddenFlags({{"备注", true}, {"姓名", false}}));
    EXPECT_EQ(One("SELECT isHide <> 0 FROM 名片列自定义 WHERE vwName = '备注'"), "1");
    std::vector<std::string> visible;
    ASSERT_TRUE(VisibleContactColumns(ctx->db, visible));
    EXPECT_EQ(std::count(visible.begin(), visible.end(), "备注"), 0);

    // A white-list account may not change the hidden flag at all, even to show a column.
    ctx->session.UserType = "白名单用户";
    EXPECT_FALSE(cols->CheckHiddenChange("备注", false));
    EXPECT_EQ(ui.LastBox(), "备注白名单用户，不能使用隐藏功能!");
}

TEST_F(CustomColumnsTest, OnlyCustomColumnsCanBeDeleted) {
    EXPECT_FALSE(cols->Delete("备注"));
    EXPECT_EQ(ui.LastBox(), "只能删除自定义列!");
    EXPECT_FALSE(cols->Delete("不存在"));
    EXPECT_EQ(ui.LastBox(), "请选择要删除的自定义列!");
    EXPECT_TRUE(UserTableHasColumn("备注"));

    ASSERT_TRUE(cols->Add("部门", 100, false));
    Contact(Folder("客户"), "13800000001", "张三");
    ASSERT_TRUE(cols->Delete("部门"));
    EXPECT_FALSE(UserTableHasColumn("部门"));
    EXPECT_EQ(Definitions("部门"), 0);
    EXPECT_EQ(One("SELECT 姓名 FROM 用户表 WHERE 手机号码 = '13800000001'"), "张三");
}

}  // namespace
}  // namespace dovl::test
