// The authorised numbers of a white-list account: the login reply marks contacts in chunks,
// fills the session's authorisation data and mode; the star list's edge cases.
#include <gtest/gtest.h>

#include "app/AppContext.h"
#include "records/WhiteListAuth.h"
#include "session/SessionStoreFixture.h"

namespace dovl::test {
namespace {

std::string Reply(const std::string& phone, const std::string& count, const std::string& enabled, const std::string& text) {
    return "<?xml version=\"1.0\" encoding=\"GBK\"?><TmContent><ErrorNum>0</ErrorNum><phone>" + phone + "</phone><IcountPs>" +
           count + "</IcountPs><enabled>" + enabled + "</enabled><WContent>" + text + "</WContent></TmContent>";
}

class WhiteListAuthTest : public SessionStoreTest {};

TEST_F(WhiteListAuthTest, StarListTakesOnlyTerminatedNumbers) {
    struct Case {
        std::string phone;
        std::vector<std::string> numbers;
    } cases[] = {
        {"", {}},
        {"13800138000", {}},  // no "*": not a number
        {"13800138000*13900139000*", {"13800138000", "13900139000"}},
        {"13800138000**13900139000", {"13800138000"}},  // empty item skipped, tail ignored
        {" 13800138000 *O'Neil*", {"13800138000", "O'Neil"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phone);
        EXPECT_EQ(SplitStarList(c.phone), c.numbers);
    }
}

TEST_F(WhiteListAuthTest, MoreThanOneChunkMarksEveryListedContact) {
    // 10 001 authorised numbers: two transactions, the second with one number. Contacts
    // outside the list keep their status.
    std::string phone;
    {
        DbTransaction tx(ctx->db);
        for (int i = 0; i <= 10000; ++i) {
            const std::string n = std::to_string(13000000000LL + i);
            phone += n + "*";
            Exec("INSERT INTO 用户表 (组别, 手机号码, 状态) VALUES (1, ?, '新号码')", {n});
        }
        Exec("INSERT INTO 用户表 (组别, 手机号码, 状态) VALUES (1, '13999999999', '未授权')");
        Exec("INSERT INTO 用户表 (组别, 手机号码, 状态) VALUES (1, 'O''Neil', '新号码')");
        ASSERT_TRUE(tx.Commit());
    }
    phone += "O'Neil*";  // an apostrophe reaches the statement as a value

    const AuthorisedSyncResult r = ApplyAuthorisedNumbers(*ctx, ui, Reply(phone, "10002", "0", "请回复是"));
    EXPECT_TRUE(r.answered);
    EXPECT_FALSE(r.storeFailed);
    EXPECT_EQ(r.numbers, 10002u);
    EXPECT_EQ(r.chunks, (std::vector<std::size_t>{10000, 2}));
    EXPECT_EQ(Count("SELECT count(*) FROM 用户表 WHERE 状态 = '已授权'"), 10002);
    EXPECT_EQ(One("SELECT 状态 FROM 用户表 WHERE 手机号码 = '13999999999'"), "未授权");
    EXPECT_EQ(ui.hints, (std::vector<int>{kHintAddressBook}));
    EXPECT_TRUE(ctx->authorisation.loaded);
    EXPECT_EQ(ctx->authorisation.IcountPs, 10002);
    EXPECT_EQ(ctx->authorisation.WContent, "请回复是");
    EXPECT_FALSE(ctx->session.AskAuthorisation);
}

TEST_F(WhiteListAuthTest, TheSwitchStateAndAFailedExchange) {
    ctx->session.AskAuthorisation = false;
    ApplyAuthorisedNumbers(*ctx, ui, Reply("", "3", "1", "同意请回复是"));
    EXPECT_TRUE(ctx->session.AskAuthorisation);
    EXPECT_EQ(ctx->authorisation.enabled, 1);

    // No usable reply (a time-out text): nothing loaded, the mode off, no count to warn with.
    const AuthorisedSyncResult r = ApplyAuthorisedNumbers(*ctx, ui, "服务器操作超时");
    EXPECT_FALSE(r.answered);
    EXPECT_TRUE(r.chunks.empty());
    EXPECT_FALSE(ctx->authorisation.loaded);
    EXPECT_EQ(ctx->authorisation.IcountPs, 0);
    EXPECT_TRUE(ctx->authorisation.WContent.empty());
    EXPECT_FALSE(ctx->session.AskAuthorisation);
}

TEST_F(WhiteListAuthTest, DownloadRefusesOfflineAndOtherAccountsBeforeAsking) {
    int asked = 0;
    auto choose = [&] {
        ++asked;
        return tmp.File("out.xls");
    };
    ctx->session.Online = false;
    ctx->session.UserType = kWhiteListUserType;
    EXPECT_FALSE(DownloadAuthorisedNumbers(*ctx, *client, ui, choose));
    ctx->session.Online = true;
    ctx->session.UserType = "正式用户";
    EXPECT_FALSE(DownloadAuthorisedNumbers(*ctx, *client, ui, choose));
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"您尚未在线登录!", "白名单用户用户才可以下载"}));
    EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace dovl::test
