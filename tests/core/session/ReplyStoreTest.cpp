// Storing fetched replies: authorisation answers, folder 888, the reply and conversation rows,
// the pop-up, the sound, bad input.
#include <string>
#include <vector>

#include "SessionStoreFixture.h"
#include "session/ReplyFetcher.h"

namespace dovl::test {
namespace {

std::string Esc(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '&') o += "&amp;";
        else if (c == '<') o += "&lt;";
        else if (c == '>') o += "&gt;";
        else if (c == '"') o += "&quot;";
        else o += c;
    }
    return o;
}

// An item whose content is given as the service writes it in the XML.
std::string ItemXml(const std::string& phone, const std::string& xmlContent, const std::string& date = "2026-12-13",
                    const std::string& time = "2026-12-13 09:15:30") {
    return "<MsgItem Phone=\"" + Esc(phone) + "\" RecDate=\"" + date + "\" RecTime=\"" + time + "\" PostFixNum=\"0\">" +
           xmlContent + "</MsgItem>";
}

std::string Item(const std::string& phone, const std::string& content, const std::string& date = "2026-12-13",
                 const std::string& time = "2026-12-13 09:15:30") {
    return ItemXml(phone, Esc(content), date, time);
}

std::string Reply(const std::string& items) {
    return "<?xml version=\"1.0\" encoding=\"GBK\"?><FetchSMS><ErrorNum>0</ErrorNum><rsSMS>" + items + "</rsSMS></FetchSMS>";
}

class ReplyStoreTest : public SessionStoreTest {
protected:
    void SetUp() override {
        SessionStoreTest::SetUp();
        fetcher = std::make_unique<ReplyFetcher>(*ctx, *client, ui);
        fetcher->playSound = [this] { ++sounds; };
    }
    void AddContact(const std::string& phone, const std::string& name, const char* status, int folder = 1) {
        Exec("INSERT INTO 用户表 (组别, 姓名, 手机号码, 状态) VALUES (?, ?, ?, ?)",
             {folder, name, phone, status ? SqlParam(status) : SqlParam()});
    }
    std::unique_ptr<ReplyFetcher> fetcher;
    int sounds = 0;
};

// The answer rule: blanks, CR and LF removed; "n"/"y", "否"/"是" for every account, upper-case
// only for white-list accounts; anything else leaves the status alone.
TEST_F(ReplyStoreTest, AuthorisationAnswersFollowTheAccountType) {
    struct Case {
        const char* xml;        // the item's content as the service writes it
        const char* userType;
        const char* status;     // after the reply
        const char* stored = nullptr;  // the stored text when it differs from `xml`
    } cases[] = {
        {" y \r\n", "正式用户", "已授权"}, {"\r\ny", "白名单用户", "已授权"}, {"是", "正式用户", "已授权"},
        {"Y", "白名单用户", "已授权"},     {"Y", "正式用户", "新号码"},     {"n", "正式用户", "未授权"},
        {" 否 ", "试用用户", "未授权"},    {"N", "白名单用户", "未授权"},   {"N", "正式用户", "新号码"},
        {"yes", "白名单用户", "新号码"},   {"y y", "正式用户", "新号码"},   {"\ty", "正式用户", "新号码"},
        {"", "白名单用户", "新号码"},
        // Line breaks as the service writes them (the transport reads one line only).
        {"y&#13;&#10;", "正式用户", "已授权", "y\r\n"}, {"&#x20;N", "白名单用户", "未授权", " N"},
        // A recipient who typed the characters "&#121;": decoded once, it stays that text.
        {"&amp;#121;", "正式用户", "新号码", "&#121;"}, {"&amp;#x59;", "白名单用户", "新号码", "&#x59;"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string phone = "1390000" + std::to_string(1000 + n++);
        AddContact(phone, "甲", "新号码");
        ctx->session.UserType = c.userType;
        ReplyFetchResult r = fetcher->StoreReplies(Reply(ItemXml(phone, c.xml)));
        ASSERT_TRUE(r.committed);
        SCOPED_TRACE(std::string("content [") + c.xml + "] type " + c.userType);
        EXPECT_EQ(One("SELECT 状态 FROM 用户表 WHERE 手机号码 = ?", {phone}), c.status);
        // A known sender is never filed again, and every reply is stored as sent.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM 用户表 WHERE 手机号码 = ?", {phone}), 1);
        EXPECT_EQ(One("SELECT 回复内容 FROM 回复记录表 WHERE 回复号码 = ?", {phone}), c.stored ? c.stored : c.xml);
    }
}

TEST_F(ReplyStoreTest, UnknownSenderIsFiledInFolder888OnceCreated) {
    ReplyFetchResult r = fetcher->StoreReplies(Reply(Item("13811112222", "是") + Item("13833334444", "你好")));
    ASSERT_TRUE(r.committed);
    EXPECT_TRUE(r.folderCreated);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 目录表 WHERE 目录编号 = 888 AND 目录名称 = '短信回复新号码' AND 上级目录 = 0 AND "
                    "目录全名 = '短信回复新号码'"),
              1);
    // "是" from an unknown number: the update found no row, the new contact has no status.
    EXPECT_EQ(One("SELECT 组别 FROM 用户表 WHERE 手机号码 = '13811112222'"), "888");
    EXPECT_EQ(One("SELECT 状态 IS NULL FROM 用户表 WHERE 手机号码 = '13811112222'"), "1");
    EXPECT_EQ(One("SELECT 备注 FROM 用户表 WHERE 手机号码 = '13833334444'"), "你好");
    EXPECT_EQ((std::vector<int>{kHintAddressBook, kHintConversation}), ui.hints);

    // The folder exists now: a further unknown sender joins it without a second folder row.
    ui.hints.clear();
    r = fetcher->StoreReplies(Reply(Item("13855556666", "在吗")));
    EXPECT_FALSE(r.folderCreated);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 目录表 WHERE 目录名称 = '短信回复新号码'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 用户表 WHERE 组别 = 888"), 3);
    EXPECT_EQ((std::vector<int>{kHintConversation}), ui.hints);
}

TEST_F(ReplyStoreTest, ReplyAndConversationRowsKeepTextAndClockTime) {
    const std::string content = "it's 好的'); DROP TABLE 用户表;--";
    ReplyFetchResult r = fetcher->StoreReplies(Reply(Item("138'0013800", content, "2026-12-13", "2026-12-13 09:15:30") +
                                                     Item("13800138001", "x", "2026-1-5", "9:15:30")));
    ASSERT_TRUE(r.committed);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(One("SELECT 回复内容 FROM 回复记录表 WHERE 回复号码 = ?", {"138'0013800"}), content);
    // RecTime keeps its last 8 characters, after RecDate and a blank.
    EXPECT_EQ(One("SELECT 回复时间 FROM 回复记录表 WHERE 回复号码 = ?", {"138'0013800"}), "2026-12-13 09:15:30");
    EXPECT_EQ(One("SELECT 回复时间 FROM 回复记录表 WHERE 回复号码 = '13800138001'"), "2026-01-05 09:15:30");
    // The conversation view gets the message unread.
    EXPECT_EQ(One("SELECT 互动内容 || '|' || 消息类型 || '|' || 是否已读 || '|' || 回复时间 FROM 短信互动表 WHERE 手机号码 = ?",
                  {"138'0013800"}),
              content + "|[接收信息]|0|2026-12-13 09:15:30");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 用户表"), 2);
}

TEST_F(ReplyStoreTest, PopupNamesTheLastSenderAndCutsItsText) {
    AddContact("13900000002", "李四", nullptr);
    ReplyFetchResult r = fetcher->StoreReplies(
        Reply(Item("13900000001", "第一条") + Item("13900000002", "一二三四五六七八九十一二三四五六七八九十")));
    ASSERT_TRUE(r.popup.has_value());
    EXPECT_EQ(r.popup->title, "岚拓提醒:收到回复短信2条");
    EXPECT_EQ(r.popup->from, "第一条消息：FROM 李四!");
    EXPECT_EQ(r.popup->excerpt, "一二三四五六七八九十一二三四五六七...");
    EXPECT_TRUE(r.markNew);
    EXPECT_EQ(r.lastPhone, "13900000002");

    // Without a name the number stands in.
    r = fetcher->StoreReplies(Reply(Item("13900000003", "ok")));
    EXPECT_EQ(r.popup->from, "第一条消息：FROM 13900000003!");

    struct Case {
        std::string content, shown;
    } cases[] = {
        {"", ""},
        {"abcdefghijklmnop", "abcdefghijklmnop"},                 // 16: whole
        {"abcdefghijklmnopq", "abcdefghijklmnopq..."},            // exactly 17: "..." too
        {"一二三四五六七八九十一二三四五六七", "一二三四五六七八九十一二三四五六七..."},
        {"a😀bcdefghijklmnopqrs", "a😀bcdefghijklmnop..."},          // a character outside the BMP counts as one
    };
    for (const Case& c : cases) EXPECT_EQ(ReplyFetcher::PopupExcerpt(c.content), c.shown) << c.content;
}

TEST_F(ReplyStoreTest, EmptyListPlaysTheSoundButShowsNothing) {
    ctx->ini.SoundOnIncoming = 1;
    ReplyFetchResult r = fetcher->StoreReplies(Reply(""));
    EXPECT_TRUE(r.fetched);
    EXPECT_EQ(sounds, 1);
    EXPECT_FALSE(r.popup.has_value());
    EXPECT_FALSE(r.markNew);
    EXPECT_TRUE(ui.hints.empty());

    ctx->ini.SoundOnIncoming = 0;
    r = fetcher->StoreReplies(Reply(Item("13900000009", "hi")));
    EXPECT_EQ(sounds, 1);
    EXPECT_TRUE(r.popup.has_value());
}

// Malformed, truncated, empty or list-less replies store nothing and make no sound; items
// without a sender are skipped while the rest of the list is stored.
TEST_F(ReplyStoreTest, BadRepliesStoreNothingWrong) {
    ctx->ini.SoundOnIncoming = 1;
    const std::string good = Reply(Item("13900000001", "a") + Item("13900000002", "b"));
    const std::string bad[] = {
        "",
        "服务器操作超时",
        "<?xml version=\"1.0\"?><FetchSMS><ErrorNum>3001</ErrorNum></FetchSMS>",
        good.substr(0, good.size() / 2),
        "<?xml version=\"1.0\"?><FetchSMS><ErrorNum>0</ErrorNum><rsSMS><MsgItem Phone=\"1390",
        std::string("<\0\xff\xfe<<rsSMS>", 12),
    };
    for (const std::string& b : bad) {
        ReplyFetchResult r = fetcher->StoreReplies(b);
        EXPECT_EQ(r.count, 0);
    }
    EXPECT_EQ(sounds, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 回复记录表"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 用户表"), 0);

    ReplyFetchResult r = fetcher->StoreReplies(
        Reply("<MsgItem RecDate=\"2026-12-13\" RecTime=\"09:00:00\">无号码</MsgItem>" + Item("13900000003", "c") +
              "<MsgItem Phone=\"\">空号码</MsgItem><Other>x</Other>"));
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 回复记录表"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 用户表 WHERE 手机号码 = ''"), 0);
}

TEST_F(ReplyStoreTest, ThousandsOfItemsAreStoredTogether) {
    std::string items;
    for (int i = 0; i < 5000; ++i) items += Item("1370000" + std::to_string(1000 + i % 4000), "回复" + std::to_string(i));
    ReplyFetchResult r = fetcher->StoreReplies(Reply(items));
    ASSERT_TRUE(r.committed);
    EXPECT_EQ(r.count, 5000);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 回复记录表"), 5000);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 短信互动表 WHERE 是否已读 = FALSE"), 5000);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 用户表 WHERE 组别 = 888"), 4000);
    EXPECT_EQ(r.popup->title, "岚拓提醒:收到回复短信5000条");
}

// A failing statement does not stop the loop; a batch whose transaction fails leaves no row.
TEST_F(ReplyStoreTest, FailedStatementsAndFailedTransactions) {
    // 短信互动表 missing: each item's last statement fails, the other rows are kept.
    Exec("ALTER TABLE 短信互动表 RENAME TO 短信互动表_x");
    ReplyFetchResult r = fetcher->StoreReplies(Reply(Item("13900000001", "a") + Item("13900000002", "b")));
    EXPECT_TRUE(r.committed);
    EXPECT_EQ(r.failedStatements, 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 回复记录表"), 2);
    Exec("ALTER TABLE 短信互动表_x RENAME TO 短信互动表");

    // A transaction that cannot start (another one is open on the connection): nothing stored.
    ASSERT_TRUE(ctx->db.BeginTrans());
    r = fetcher->StoreReplies(Reply(Item("13900000003", "c")));
    EXPECT_FALSE(r.committed);
    EXPECT_FALSE(r.popup.has_value());
    ASSERT_TRUE(ctx->db.RollbackTrans());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 回复记录表 WHERE 回复号码 = '13900000003'"), 0);
}

}  // namespace
}  // namespace dovl::test
