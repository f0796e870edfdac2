// The contact list: 500 rows first with the folder's total as counter, the rest on request,
// the display rules, and the quick search with its 11-digit folder lookup.
#include <algorithm>
#include <cstdio>

#include "AddressBookFixture.h"
#include "addressbook/AddressBookSql.h"
#include "store/CADORecordset.h"

namespace dovl::test {
namespace {

std::string Number(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "138%08d", i);
    return buf;
}

class ContactListTest : public AddressBookTest {
protected:
    std::unique_ptr<ContactList> list;
    void SetUp() override {
        AddressBookTest::SetUp();
        list = std::make_unique<ContactList>(*ctx, ui);
    }
};

TEST_F(ContactListTest, AFolderOf1200ListsFiveHundredThenTheOther700) {
    int a = Folder("大客户");
    int b = Folder("其他");
    DbTransaction tx(ctx->db);
    for (int i = 0; i < 1200; ++i) {
        Contact(a, Number(i));
        Contact(b, Number(5000 + i));  // interleaved rows of another folder
    }
    ASSERT_TRUE(tx.Commit());
    ASSERT_TRUE(list->Fill(a));
    EXPECT_EQ(list->Rows().size(), 500u);
    EXPECT_EQ(list->Total(), 1200);
    EXPECT_EQ(list->CounterText(), "名片数：1200");
    EXPECT_EQ(list->Rows().back().number, Number(499));
    EXPECT_EQ(list->PagingKey(), list->Rows().back().recordId);
    ASSERT_TRUE(list->NextPage());
    ASSERT_EQ(list->Rows().size(), 1200u);
    EXPECT_EQ(list->Rows()[500].number, Number(500));
    EXPECT_EQ(list->Rows()[500].serial, 501);
    EXPECT_EQ(list->Rows().back().number, Number(1199));
    EXPECT_EQ(list->Total(), 1200);
    ASSERT_TRUE(list->NextPage());  // nothing more
    EXPECT_EQ(list->Rows().size(), 1200u);
}

TEST_F(ContactListTest, PagesOfAFolderWithReferencesMergeOwnedAndReferencedRowsOnce) {
    int a = Folder("甲");
    int b = Folder("乙");
    // Owned and referenced rows interleave by 记录编号; one reference names a contact the folder
    // owns itself, one a number nobody has, one a contact whose owner is NULL.
    for (int i = 0; i < 12; ++i) Contact(i % 3 == 0 ? b : a, Number(i));
    Exec("INSERT INTO 用户表 (组别, 手机号码) VALUES (NULL, ?)", {Number(12)});
    Contact(a, Number(13));
    for (int i : {0, 3, 9, 1, 12}) Reference(a, Number(i));
    Reference(a, "13999999999");
    Reference(b, Number(2));  // another folder's reference is not a's business

    std::vector<std::string> expected;  // the membership rule read plainly
    {
        CADORecordset rs(ctx->db);
        ASSERT_TRUE(rs.Open(std::string("SELECT 手机号码 FROM 用户表 WHERE ") + kInFolder + " ORDER BY 记录编号", {a, a}));
        for (; !rs.IsEOF(); rs.MoveNext()) expected.push_back(rs.GetFieldText("手机号码"));
    }
    ASSERT_EQ(expected.size(), 13u);  // the 8 owned, 0, 3, 9 and the NULL-owned 12

    std::vector<std::string> numbers;
    ASSERT_TRUE(FolderNumbers(ctx->db, a, numbers));
    EXPECT_EQ(numbers, expected);
    for (int page : {1, 4, 5, 500}) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(list->Fill(a, page));
        EXPECT_EQ(list->Total(), 13);
        EXPECT_EQ(list->Rows().size(), std::min<size_t>(page, 13));
        while (list->Rows().size() < 13) {
            const size_t before = list->Rows().size();
            ASSERT_TRUE(list->NextPage(page));
            ASSERT_GT(list->Rows().size(), before);
        }
        std::vector<std::string> listed;
        for (const ContactRow& r : list->Rows()) listed.push_back(r.number);
        EXPECT_EQ(listed, expected);
        ASSERT_TRUE(list->NextPage());
        EXPECT_EQ(list->Rows().size(), 13u);
    }
}

TEST_F(ContactListTest, ReferencedContactsCountAndColumnsFollowTheDefinitions) {
    int a = Folder("甲");
    int b = Folder("乙");
    Contact(b, "13800000002", "乙的人", "退订");
    Contact(a, "13800000001", "甲的人");
    Exec("UPDATE 用户表 SET 生日 = '1985-06-01 00:00:00' WHERE 手机号码 = '13800000001'");
    Reference(a, "13800000002");
    Exec("UPDATE 名片列自定义 SET isHide = 1 WHERE vwName = '称呼'");
    // A definition left without its column (an older failed rename) is skipped, not fatal.
    Exec("INSERT INTO 名片列自定义 (vwName, vwWidth, fldType, isHide, tblName) VALUES ('旧列', 100, 2, 0, '用户表')");
    ASSERT_TRUE(list->Fill(a));
    EXPECT_EQ(list->Total(), 2);
    EXPECT_EQ(list->Columns(), (std::vector<std::string>{"手机号码", "姓名", "性别", "生日", "状态", "备注"}));
    ASSERT_EQ(list->Rows().size(), 2u);
    // Ordered by 记录编号: b's contact came first.
    EXPECT_EQ(list->Rows()[0].fields, (std::vector<std::string>{"13800000002", "乙的人", "未知", "", "退订", ""}));
    EXPECT_EQ(list->Rows()[0].folder, b);
    EXPECT_EQ(list->Rows()[1].fields, (std::vector<std::string>{"13800000001", "甲的人", "未知", "1985-06-01", "订阅", ""}));
    ctx->session.UserType = "白名单用户";
    ASSERT_TRUE(list->Fill(a));
    EXPECT_EQ(list->Rows()[1].fields[4], "新号码");
}

TEST_F(ContactListTest, ElevenDigitSearchFindsTheOwningFolderFirst) {
    int a = Folder("甲");
    int b = Folder("乙");
    Contact(b, "13800000007", "赵六");
    Reference(a, "13800000007");
    Contact(a, "13800000008", "钱七");
    list->Fill(a);
    ASSERT_TRUE(list->Search("手机号码", "13800000007"));
    EXPECT_TRUE(list->IsSearchResult());
    ASSERT_EQ(list->SearchFolders().size(), 2u);
    EXPECT_EQ(list->SearchFolders()[0].id, b);  // the folder to select
    EXPECT_EQ(list->SearchFolders()[0].name, "乙");
    EXPECT_EQ(list->SearchFolders()[1].id, a);
    ASSERT_EQ(list->Rows().size(), 1u);
    EXPECT_EQ(list->Rows()[0].fields[1], "赵六");
    EXPECT_EQ(list->Rows()[0].folder, b);
    EXPECT_EQ(list->CounterText(), "名片数：1");
    // Selecting a folder ends the search result.
    list->Fill(a);
    EXPECT_FALSE(list->IsSearchResult());
}

TEST_F(ContactListTest, SearchBindsItsTextAndQuotesOnlyDefinedColumns) {
    int a = Folder("甲");
    int b = Folder("乙");
    Contact(a, "13800000001", "张三");
    Contact(b, "13800000002", "张三丰");
    Contact(b, "13800000003", "50%_折扣");
    Contact(b, "13800000004", "5000");
    ASSERT_TRUE(list->Search("姓名", " 张三 "));  // over the whole address book
    EXPECT_EQ(list->Total(), 2);
    ASSERT_TRUE(list->Search("姓名", "0%_"));  // wildcards are plain characters
    ASSERT_EQ(list->Rows().size(), 1u);
    EXPECT_EQ(list->Rows()[0].number, "13800000003");
    ASSERT_TRUE(list->Search("手机号码", "0000000"));  // not 11 digits: a plain LIKE
    EXPECT_EQ(list->Total(), 4);
    EXPECT_TRUE(list->SearchFolders().empty());

    EXPECT_FALSE(list->Search("姓名", "  "));
    EXPECT_EQ(ui.LastBox(), "搜索内容不能为空!");
    EXPECT_FALSE(list->Search("姓名", "a' OR '1'='1"));
    EXPECT_EQ(ui.LastBox(), "搜索内容不能包含[']符号!");
    EXPECT_FALSE(list->Search("1=1 OR 姓名", "张"));
    EXPECT_EQ(ui.LastBox(), "没有可搜索的列[1=1 OR 姓名]!");
}

}  // namespace
}  // namespace dovl::test
