// The contact dialog's checks and writes: validation messages in their order, status words per
// account type, the birthday of a contact without one, custom values, and a number change
// that carries the folder references along.
#include "AddressBookFixture.h"

namespace dovl::test {
namespace {

class ContactEditorTest : public AddressBookTest {
protected:
    // Built in SetUp after the base SetUp, because it needs the ctx made there.
    std::unique_ptr<ContactEditor> ed;
    int folder = 0;
    void SetUp() override {
        AddressBookTest::SetUp();
        ed = std::make_unique<ContactEditor>(*ctx, ui);
        folder = Folder("客户");
    }
    // The name defaults to a valid value, so each case varies only the field it tests.
    static ContactInput Input(const std::string& number, const std::string& name = "张三") {
        ContactInput in;
        in.number = number;
        in.name = name;
        return in;
    }
};

TEST_F(ContactEditorTest, RefusalsShowTheDialogsMessageAndWriteNothing) {
    Contact(Folder("其他"), "13900000009");  // a number present anywhere is taken
    // Adds both the 部门 column and its definition, so the custom-value case reaches the quote check
    // instead of the unknown-column refusal.
    ASSERT_TRUE(ctx->db.Execute("ALTER TABLE 用户表 ADD [部门] CHAR(100)"));
    Exec("INSERT INTO 名片列自定义 (vwName, vwWidth, fldType, isHide, tblName) VALUES ('部门', 100, 2, 0, '用户表')");
    // Takes the input by value, applies one change and returns the copy, so a table entry can set
    // a single extra field.
    auto with = [](ContactInput in, auto change) {
        change(in);
        return in;
    };
    struct Case {
        ContactInput in;
        const char* message;
    } cases[] = {
        {Input("  "), "手机号码不能为空，请重新输入!"},
        {Input("1380000000"), "手机号码格式不正确(手机为11位1开头)，请重新输入!"},
        {Input("23800000000"), "手机号码格式不正确(手机为11位1开头)，请重新输入!"},
        {Input(" 13900000009 "), "手机号码已存在，请重新输入!"},
        {Input("13800000001", "O'Brien"), "录入内容不能包含[']符号!"},
        {with(Input("13800000001"), [](ContactInput& i) { i.salutation = "王'总"; }), "录入内容不能包含[']符号!"},
        {with(Input("13800000001"), [](ContactInput& i) { i.remark = "it's"; }), "录入内容不能包含[']符号!"},
        {with(Input("13800000001"), [](ContactInput& i) { i.custom = {{"部门", "R'D"}}; }), "录入内容不能包含[']符号!"},
        {Input("13800000001", "一二三四五六七八九十一二三四五"), "姓名不能超过14个字!"},
        {with(Input("13800000001"), [](ContactInput& i) { i.status = "已授权"; }), "状态只能为订阅、退订或无效!"},
        {with(Input("13800000001"), [](ContactInput& i) { i.birthday = "2001-02-30"; }), "生日日期格式不正确!"},
        {with(Input("13800000001"), [](ContactInput& i) { i.custom = {{"记录编号", "1"}}; }), "自定义列[记录编号]不存在!"},
    };
    // Messages are compared as exact text, so each case also pins which check runs first. For
    // example, " 13900000009 " is trimmed, passes the format check and is then refused as a
    // duplicate.
    for (const Case& c : cases) {
        EXPECT_FALSE(ed->Add(folder, c.in)) << c.message;
        EXPECT_EQ(ui.LastBox(), c.message);
    }
    // Folder 0 means no folder is selected; the input is otherwise valid, so only the folder check
    // can refuse it.
    EXPECT_FALSE(ed->Add(0, Input("13800000001")));
    EXPECT_EQ(ui.LastBox(), "请选择需要添加的目录!");
    // The single remaining row is the one inserted at the start of the test, which shows that no
    // refusal wrote anything.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 用户表"), 1);
}

TEST_F(ContactEditorTest, OrdinaryAccountStoresSubscribedAsNullAndKeepsTextIntact) {
    ContactInput in = Input("13800000001", "李😀明");
    in.remark = "备注\"含引号\"与 100% 的 _ 下划线";
    ASSERT_TRUE(ed->Add(folder, in));
    // The input left status empty, and it is stored as NULL.
    EXPECT_EQ(One("SELECT 状态 IS NULL FROM 用户表 WHERE 手机号码 = '13800000001'"), "1");
    EXPECT_EQ(One("SELECT 姓名 FROM 用户表 WHERE 手机号码 = '13800000001'"), "李😀明");
    EXPECT_EQ(One("SELECT 备注 FROM 用户表 WHERE 手机号码 = '13800000001'"), in.remark);
    // A contact without a birthday is stored as 1800-01-01 00:00:00, and Load turns this back into
    // an empty string.
    EXPECT_EQ(One("SELECT 生日 FROM 用户表 WHERE 手机号码 = '13800000001'"), "1800-01-01 00:00:00");
    EXPECT_EQ(One("SELECT 性别 FROM 用户表 WHERE 手机号码 = '13800000001'"), "未知");

    ContactRecord rec;
    ASSERT_TRUE(ed->Load("13800000001", rec));
    EXPECT_EQ(rec.fields.status, "订阅");  // NULL is the first entry of the combo
    EXPECT_EQ(rec.fields.birthday, "");
    rec.fields.status = "退订";
    rec.fields.birthday = "1990-3-7";
    ASSERT_TRUE(ed->Modify("13800000001", rec.fields));
    // The unpadded "1990-3-7" is stored as "1990-03-07 00:00:00".
    EXPECT_EQ(One("SELECT 状态 || '|' || 生日 FROM 用户表 WHERE 手机号码 = '13800000001'"), "退订|1990-03-07 00:00:00");
    rec.fields.status = "订阅";
    ASSERT_TRUE(ed->Modify("13800000001", rec.fields));
    EXPECT_EQ(One("SELECT 状态 IS NULL FROM 用户表 WHERE 手机号码 = '13800000001'"), "1");
}

TEST_F(ContactEditorTest, WhiteListAccountUsesItsOwnWordsAndModifyLeavesTheStatus) {
    // The account type is read from the session, and it switches the allowed status words.
    ctx->session.UserType = "白名单用户";
    ContactInput in = Input("13800000001");
    in.status = "订阅";
    EXPECT_FALSE(ed->Add(folder, in));
    EXPECT_EQ(ui.LastBox(), "状态只能为新号码、未授权或已授权!");
    in.status = "未授权";
    ASSERT_TRUE(ed->Add(folder, in));
    EXPECT_EQ(One("SELECT 状态 FROM 用户表 WHERE 手机号码 = '13800000001'"), "未授权");
    in.status = "已授权";
    in.name = "改名";
    // Modify accepts the new name but leaves 状态 as 未授权, even though 已授权 was passed.
    ASSERT_TRUE(ed->Modify("13800000001", in));
    EXPECT_EQ(One("SELECT 姓名 || '|' || 状态 FROM 用户表 WHERE 手机号码 = '13800000001'"), "改名|未授权");
}

TEST_F(ContactEditorTest, NumberChangeCarriesReferencesAndAKeptNumberIsNoDuplicate) {
    int other = Folder("同事");
    Contact(folder, "13800000001", "王五");
    Reference(other, "13800000001");
    ContactRecord rec;
    ASSERT_TRUE(ed->Load("13800000001", rec));
    rec.fields.remark = "只改备注";
    ASSERT_TRUE(ed->Modify("13800000001", rec.fields));  // same number: not "already present"
    rec.fields.number = "13800000002";
    // Changing the number rewrites the reference in the other folder, so no reference to the old
    // number remains.
    ASSERT_TRUE(ed->Modify("13800000001", rec.fields));
    EXPECT_TRUE(HasRef(other, "13800000002"));
    EXPECT_EQ(Refs("13800000001"), 0);
    EXPECT_EQ(Listed(other), std::vector<std::string>{"13800000002"});
    EXPECT_EQ(One("SELECT 备注 FROM 用户表 WHERE 手机号码 = '13800000002'"), "只改备注");
}

TEST_F(ContactEditorTest, CustomValuesGoToTheirQuotedColumns) {
    CustomColumns cols(*ctx, ui);
    // Both names need bracket quoting in SQL, as the SELECT below shows.
    ASSERT_TRUE(cols.Add("1号部门", 100, false));  // starts with a digit
    ASSERT_TRUE(cols.Add("select", 100, false));   // a keyword
    ContactInput in = Input("13800000001");
    in.custom = {{"1号部门", "  研发部 "}, {"select", "x"}};
    // The custom value "  研发部 " is stored trimmed.
    ASSERT_TRUE(ed->Add(folder, in));
    EXPECT_EQ(One("SELECT [1号部门] || '|' || [select] FROM 用户表"), "研发部|x");
    ContactRecord rec;
    ASSERT_TRUE(ed->Load("13800000001", rec));
    ASSERT_EQ(rec.fields.custom.size(), 2u);
    // Here the custom values come back in the order their columns were added, so index 0 is 1号部门.
    EXPECT_EQ(rec.fields.custom[0].second, "研发部");
    // A modification that names only one custom column keeps the other.
    ContactInput mod = rec.fields;
    mod.custom = {{"select", "y"}};
    ASSERT_TRUE(ed->Modify("13800000001", mod));
    EXPECT_EQ(One("SELECT [1号部门] || '|' || [select] FROM 用户表"), "研发部|y");
}

}  // namespace
}  // namespace dovl::test
