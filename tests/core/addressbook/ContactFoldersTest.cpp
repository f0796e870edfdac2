// The folder tree: load order, the sibling-name rules, rename, and delete with its refusals.
#include "AddressBookFixture.h"

namespace dovl::test {
namespace {

// ctx is made in the base SetUp, so the operations object is built afterwards.
class FoldersTest : public AddressBookTest {
protected:
    std::unique_ptr<ContactFolders> f;
    void SetUp() override {
        AddressBookTest::SetUp();
        f = std::make_unique<ContactFolders>(*ctx, ui);
    }
};

TEST_F(FoldersTest, TreeHoldsRootsWithTheirChildrenInNumberOrder) {
    int a = Folder("客户");
    int b = Folder("同事");
    Folder("北京", a);
    Folder("上海", a);
    Folder("研发", b);
    std::vector<ContactFolder> roots;
    ASSERT_TRUE(f->LoadTree(roots));
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0].name, "客户");
    ASSERT_EQ(roots[0].children.size(), 2u);
    EXPECT_EQ(roots[0].children[0].name, "北京");
    EXPECT_EQ(roots[0].children[1].name, "上海");
    EXPECT_EQ(roots[1].children.at(0).name, "研发");
}

TEST_F(FoldersTest, NewFoldersFollowTheSiblingNameRules) {
    EXPECT_FALSE(f->NewChild(0, "子"));
    EXPECT_EQ(ui.LastBox(), "请先添加根目录!");
    int root = 0;
    ASSERT_TRUE(f->NewRoot("客户", &root));
    EXPECT_GT(root, 0);
    EXPECT_FALSE(f->NewRoot("  客户 "));
    EXPECT_EQ(ui.LastBox(), "已存在同名根目录!");
    EXPECT_FALSE(f->NewRoot("   "));
    EXPECT_EQ(ui.LastBox(), "目录名称不能为空!");

    int child = 0;
    ASSERT_TRUE(f->NewChild(0, "O'Neil 的客户", &child));  // nothing selected: under the first root
    EXPECT_EQ(One("SELECT 上级目录 FROM 目录表 WHERE 目录编号 = ?", {child}), std::to_string(root));
    EXPECT_EQ(One("SELECT 目录全名 FROM 目录表 WHERE 目录编号 = ?", {child}), "O'Neil 的客户");
    EXPECT_FALSE(f->NewChild(root, "O'Neil 的客户"));
    EXPECT_EQ(ui.LastBox(), "已存在同名目录!");
    // The same name under another parent, or as a root, is fine.
    EXPECT_TRUE(f->NewChild(child, "O'Neil 的客户"));
    EXPECT_TRUE(f->NewRoot("O'Neil 的客户"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 目录表"), 4);
    EXPECT_EQ(ui.hints, std::vector<int>(4, kHintAddressBook));
}

TEST_F(FoldersTest, RenameRefusesASiblingsNameAndWritesBothNameColumns) {
    int root = Folder("客户");
    int a = Folder("甲", root);
    Folder("乙", root);
    EXPECT_FALSE(f->Rename(0, "丙"));
    EXPECT_EQ(ui.LastBox(), "请选择需要修改的目录!");
    EXPECT_FALSE(f->Rename(a, "乙"));
    EXPECT_EQ(ui.LastBox(), "已存在同名目录!");
    EXPECT_TRUE(f->Rename(a, "甲"));  // its own name is no conflict
    ASSERT_TRUE(f->Rename(a, "客户"));  // the parent's name is not a sibling's
    EXPECT_EQ(One("SELECT 目录名称 || '|' || 目录全名 FROM 目录表 WHERE 目录编号 = ?", {a}), "客户|客户");
    EXPECT_EQ(ui.hints.back(), kHintAddressBook);
}

TEST_F(FoldersTest, DeleteRefusesTheLastFolderAndAFolderWithChildren) {
    int only = Folder("客户");
    EXPECT_FALSE(f->Delete(0));
    EXPECT_EQ(ui.LastBox(), "请选择需要删除的目录!");
    EXPECT_FALSE(f->Delete(only));
    EXPECT_EQ(ui.LastBox(), "至少需要保留一个根目录！");
    Folder("北京", only);
    EXPECT_FALSE(f->Delete(only));
    EXPECT_EQ(ui.LastBox(), "不能删除客户 目录！(含有子目录)");
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 目录表"), 2);
}

TEST_F(FoldersTest, DeleteAsksThenRemovesTheFolderItsContactsAndItsReferences) {
    int a = Folder("甲");
    int b = Folder("乙");
    Contact(a, "13800000001");
    Contact(b, "13800000002");
    Reference(a, "13800000002");  // a lists b's contact
    Reference(b, "13800000001");  // b lists a's contact

    ui.answers = {false};
    EXPECT_FALSE(f->Delete(a));
    EXPECT_EQ(ui.questions.back(), "您确认要删除目录[甲]及目录下所有名片？");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 用户表"), 2);

    ASSERT_TRUE(f->Delete(a));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 目录表 WHERE 目录编号 = ?", {a}), 0);
    EXPECT_EQ(OwnerOf("13800000001"), "<none>");  // owned by a: gone even though b listed it
    EXPECT_EQ(Refs("13800000001"), 0);            // and b no longer lists a number that is gone
    EXPECT_EQ(OwnerOf("13800000002"), std::to_string(b));
    EXPECT_EQ(Refs("13800000002"), 0);
    EXPECT_EQ(ui.hints.back(), kHintAddressBook);
}

}  // namespace
}  // namespace dovl::test
