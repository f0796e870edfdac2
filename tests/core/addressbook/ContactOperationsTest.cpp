// Delete with the hand-over of referenced contacts, copy/cut/paste through the process-wide
// clipboard, copied numbers, and the numbers handed to the send screen.
#include <algorithm>

#include "AddressBookFixture.h"

namespace dovl::test {
namespace {

class ContactOperationsTest : public AddressBookTest {
protected:
    std::unique_ptr<ContactOperations> ops;
    int a = 0, b = 0, c = 0;
    void SetUp() override {
        AddressBookTest::SetUp();
        ops = std::make_unique<ContactOperations>(*ctx, ui);
        a = Folder("甲");
        b = Folder("乙");
        c = Folder("丙");
    }
    static ContactSelection Rows(std::vector<std::string> numbers) { return {std::move(numbers), false, false}; }
    static ContactSelection All() { return {{"13800000001"}, true, false}; }
};

TEST_F(ContactOperationsTest, DeletingFromTheOwnerHandsOverAndTheNewOwnerCanDeleteIt) {
    Contact(a, "13800000001");
    Reference(b, "13800000001");
    ui.answers = {true, false};  // confirm; keep it in the other folders
    ASSERT_TRUE(ops->Delete(a, Rows({"13800000001"})));
    EXPECT_EQ(ui.questions, (std::vector<std::string>{"您确认要删除当前目录所选择的名片？",
                                                      "选择的名片已从当前目录删除，您是否需要删除其他目录对该名片的引用？"}));
    EXPECT_EQ(OwnerOf("13800000001"), std::to_string(b));
    EXPECT_EQ(Refs("13800000001"), 0);  // b owns it now, without a second entry
    EXPECT_TRUE(Listed(a).empty());
    EXPECT_EQ(Listed(b), std::vector<std::string>{"13800000001"});

    ui.questions.clear();
    ASSERT_TRUE(ops->Delete(b, Rows({"13800000001"})));
    EXPECT_EQ(OwnerOf("13800000001"), "<none>");
    EXPECT_EQ(ui.questions.size(), 1u);  // nothing is left to ask about
}

TEST_F(ContactOperationsTest, DeletingFromAReferencingFolderRemovesOnlyItsReference) {
    Contact(a, "13800000001");
    Reference(b, "13800000001");
    Reference(c, "13800000001");
    ui.answers = {true, false};
    ASSERT_TRUE(ops->Delete(b, Rows({"13800000001"})));
    EXPECT_EQ(OwnerOf("13800000001"), std::to_string(a));
    EXPECT_FALSE(HasRef(b, "13800000001"));
    EXPECT_TRUE(HasRef(c, "13800000001"));
}

TEST_F(ContactOperationsTest, FollowUpQuestionRemovesTheNumbersEverywhere) {
    Contact(a, "13800000001");
    Contact(a, "13800000002");
    Reference(b, "13800000001");
    ASSERT_TRUE(ops->Delete(a, Rows({"13800000001", "13800000002"})));  // OK to both
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 用户表"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 用户复制表"), 0);
}

TEST_F(ContactOperationsTest, WholeFolderDeleteHandsOverLikeSingleRows) {
    Contact(a, "13800000001");  // referenced by b: goes to b
    Contact(a, "13800000002");  // a's alone: deleted
    Contact(c, "13800000003");  // a only lists it: a's reference goes
    Reference(b, "13800000001");
    Reference(a, "13800000003");
    ui.answers = {true, false};
    ASSERT_TRUE(ops->Delete(a, All()));
    EXPECT_EQ(OwnerOf("13800000001"), std::to_string(b));
    EXPECT_EQ(OwnerOf("13800000002"), "<none>");
    EXPECT_EQ(OwnerOf("13800000003"), std::to_string(c));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 用户复制表"), 0);
    // In a search result the whole-folder flag counts for nothing.
    Contact(a, "13800000004");
    ui.answers = {true};
    ContactSelection search{{"13800000003"}, true, true};
    ASSERT_TRUE(ops->Delete(a, search));
    EXPECT_EQ(OwnerOf("13800000004"), std::to_string(a));
}

TEST_F(ContactOperationsTest, DeleteRefusalsAndCancelChangeNothing) {
    Contact(a, "13800000001");
    EXPECT_FALSE(ops->Delete(a, Rows({})));
    EXPECT_EQ(ui.LastBox(), "请选择要移除的名片!");
    ui.answers = {false};
    EXPECT_FALSE(ops->Delete(a, Rows({"13800000001"})));
    EXPECT_EQ(OwnerOf("13800000001"), std::to_string(a));
}

TEST_F(ContactOperationsTest, CopyAddsAReferenceCutMovesOwnership) {
    Contact(a, "13800000001");
    Contact(a, "13800000002");
    ASSERT_TRUE(ops->Copy(a, Rows({"13800000001"})));
    ASSERT_TRUE(ops->Paste(b));
    EXPECT_EQ(OwnerOf("13800000001"), std::to_string(a));
    EXPECT_TRUE(HasRef(b, "13800000001"));
    // Pasting where the number is already listed (or owned) adds nothing.
    ASSERT_TRUE(ops->Paste(b));
    ASSERT_TRUE(ops->Paste(a));
    EXPECT_EQ(Refs("13800000001"), 1);

    // The clipboard belongs to the process: another view's operations object pastes it.
    ContactOperations otherView(*ctx, ui);
    ASSERT_TRUE(ops->Cut(a, Rows({"13800000002"})));
    ASSERT_TRUE(otherView.Paste(b));
    EXPECT_EQ(OwnerOf("13800000002"), std::to_string(b));
    EXPECT_EQ(Refs("13800000002"), 0);
    EXPECT_TRUE(ctx->contactClipboard.IsCut());  // paste leaves the clipboard as it is
    // The same cut pasted again: a no longer holds it, so c only gets a reference.
    ASSERT_TRUE(ops->Paste(c));
    EXPECT_EQ(OwnerOf("13800000002"), std::to_string(b));
    EXPECT_TRUE(HasRef(c, "13800000002"));

    // Reopening the same database keeps the clipboard; another account's database empties it.
    ASSERT_TRUE(ctx->OpenAppDatabase(kOfflineDbName, ui));
    EXPECT_FALSE(ctx->contactClipboard.Empty());
    ASSERT_TRUE(ctx->OpenAppDatabase(kTemplateDbName, ui));
    EXPECT_TRUE(ctx->contactClipboard.Empty());
}

TEST_F(ContactOperationsTest, CutOfAReferenceMovesTheReference) {
    Contact(a, "13800000001");
    Reference(b, "13800000001");
    ASSERT_TRUE(ops->Cut(b, Rows({"13800000001"})));
    ASSERT_TRUE(ops->Paste(b));  // back into its own folder: nothing changes
    EXPECT_TRUE(HasRef(b, "13800000001"));
    ASSERT_TRUE(ops->Paste(c));
    EXPECT_EQ(OwnerOf("13800000001"), std::to_string(a));
    EXPECT_FALSE(HasRef(b, "13800000001"));
    EXPECT_TRUE(HasRef(c, "13800000001"));
}

TEST_F(ContactOperationsTest, WholeFolderCopyTakesEveryNumberNotOnlyLoadedRows) {
    DbTransaction tx(ctx->db);
    for (int i = 0; i < 600; ++i) Contact(a, "138000" + std::to_string(10000 + i));
    ASSERT_TRUE(tx.Commit());
    Reference(a, "13900000000");
    Contact(c, "13900000000");
    ASSERT_TRUE(ops->Copy(a, All()));
    EXPECT_EQ(ctx->contactClipboard.Numbers().size(), 601u);
    ASSERT_TRUE(ops->Paste(b));
    EXPECT_EQ(Listed(b).size(), 601u);
    EXPECT_FALSE(ops->Copy(a, Rows({})));
    EXPECT_EQ(ui.LastBox(), "请选择要复制的名片!");
    EXPECT_FALSE(ops->Cut(a, Rows({})));
    EXPECT_EQ(ui.LastBox(), "请选择要剪切的名片!");
}

TEST_F(ContactOperationsTest, CopyNumbersGivesTheRowsBottomUp) {
    std::string text;
    EXPECT_FALSE(ops->CopyNumbers(Rows({}), text));
    EXPECT_EQ(ui.LastBox(), "请选择要复制手机号码的记录!");
    ASSERT_TRUE(ops->CopyNumbers(Rows({"13800000001", "13800000002"}), text));
    EXPECT_EQ(text, "13800000002\n13800000001\n");
}

TEST_F(ContactOperationsTest, SendingAppliesTheStatusRulesToEveryRowOfTheFolder) {
    DbTransaction tx(ctx->db);
    for (int i = 0; i < 600; ++i) Contact(a, "138000" + std::to_string(10000 + i), "", "已授权");
    ASSERT_TRUE(tx.Commit());
    Contact(a, "13900000001", "", "退订");
    Contact(a, "13900000002", "", "无效");
    Contact(b, "13900000003");
    Reference(a, "13900000003");
    std::vector<std::string> numbers;
    ASSERT_TRUE(ops->NumbersToSend(a, All(), numbers));
    EXPECT_EQ(numbers.size(), 601u);  // the unsubscribed and invalid ones stay out
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    ASSERT_TRUE(ops->NumbersToSend(a, Rows({"13900000003", "13900000001", "13900000003"}), numbers));
    EXPECT_EQ(numbers, std::vector<std::string>{"13900000003"});

    // A white-list account: one unauthorised row past the first 500 refuses the whole folder.
    ctx->session.UserType = "白名单用户";
    Exec("UPDATE 用户表 SET 状态 = '已授权' WHERE 状态 <> '已授权' OR 状态 IS NULL");
    Exec("UPDATE 用户表 SET 状态 = '未授权' WHERE 手机号码 = '13800010599'");
    EXPECT_FALSE(ops->NumbersToSend(a, All(), numbers));
    EXPECT_EQ(ui.LastBox(), "白名单用户只能操作已授权的列！");
    EXPECT_TRUE(numbers.empty());
    ASSERT_TRUE(ops->NumbersToSend(a, Rows({"13800010000"}), numbers));
    EXPECT_EQ(numbers.size(), 1u);
}

}  // namespace
}  // namespace dovl::test
