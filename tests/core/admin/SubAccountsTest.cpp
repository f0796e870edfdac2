// The input rules of user management, the reset password and the refusals of a distribution,
// on an off-line context (nothing here reaches a service).
#include <gtest/gtest.h>

#include <set>

#include "UiPort.h"
#include "admin/SubAccounts.h"
#include "support/OfflineContextFixture.h"

namespace dovl::test {
namespace {

struct BoxUi : NullUiPort {
    std::vector<std::string> boxes;
    void MessageBox(const std::string& text, const std::string&, MsgIcon) override { boxes.push_back(text); }
};

using SubAccountsTest = OfflineContextTest<BoxUi>;

TEST(SubAccountRules, UserNames) {
    struct Case {
        const char* name;
        bool rename;
        const char* refusal;
    } cases[] = {
        {"abcde", false, kNameMix},            // five letters: no digit
        {"12345", false, kNameMix},            // five digits: no letter
        {"abcd1", false, ""},                  // four letters and a digit
        {"  ab1  ", false, kAddNameTooShort},  // counted after trimming
        {"abc1", false, kAddNameTooShort},
        {"张三李四1", false, kNameMix},        // five characters, a digit, no ASCII letter
        {"abc1", true, kRenameTooShort},
        {"Admin", true, kRenameAdmin},
        {"ADMIN", true, kRenameAdmin},         // every letter case of admin
        {" aDmIn ", true, kRenameAdmin},
        {"admin", false, kNameMix},            // adding a user keeps the plain rule
        {"boss01", true, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckUserName(c.name, c.rename), c.refusal) << c.name;
}

TEST(SubAccountRules, PasswordsAndConfirmation) {
    struct Case {
        const char* password;
        const char* confirm;
        const char* refusal;
    } cases[] = {
        {"abc123", "abc123", ""},
        {"abcdef", "abcdef", kPasswordMix},
        {"123456", "123456", kPasswordMix},
        {"ab1", "ab1", kPasswordTooShort},
        {"abc12", "abc12", kPasswordTooShort},     // five characters whatever they are
        {" abc12 ", " abc12 ", kPasswordTooShort}, // blanks do not count
        {"a-b_c1", "a-b_c1", ""},                  // other characters are allowed
        {"abc123", "abc124", kPasswordMismatch},
        {"abc123", " abc123 ", ""},                // compared after trimming
    };
    for (const Case& c : cases) EXPECT_EQ(CheckNewPassword(c.password, c.confirm), c.refusal) << c.password;
}

TEST(SubAccountRules, ResetPasswordsAreSixCharactersOfTheAlphabet) {
    const std::string alphabet = kResetPasswordAlphabet;
    ASSERT_EQ(alphabet.size(), 64u);
    std::set<std::string> seen;
    std::set<char> chars;
    for (int i = 0; i < 300; ++i) {
        const std::string p = NewResetPassword();
        ASSERT_EQ(p.size(), 6u);
        for (char ch : p) {
            ASSERT_NE(alphabet.find(ch), std::string::npos) << p;
            chars.insert(ch);
        }
        seen.insert(p);
    }
    // A generator seeded from the clock repeats itself within one second; this one does not.
    EXPECT_GT(seen.size(), 295u);
    EXPECT_GT(chars.size(), 50u);
}

TEST(SubAccountRules, AllotCounts) {
    struct Case {
        const char* text;
        int count;  // 0: refused
    } cases[] = {
        {"1", 1}, {"100", 100}, {" 42 ", 42}, {"2147483647", 2147483647},
        {"0", 0}, {"-5", 0},   {"+5", 0},     {"abc", 0}, {"12a", 0}, {"", 0}, {"1 2", 0},
        {"2147483648", 0}, {"9999999999", 0}, {"1.5", 0},
    };
    for (const Case& c : cases) {
        int n = -1;
        const bool ok = ParseAllotCount(c.text, n);
        EXPECT_EQ(ok, c.count != 0) << c.text;
        if (ok) {
            EXPECT_EQ(n, c.count) << c.text;
        }
    }
}

TEST_F(SubAccountsTest, DistributionRefusalsComeBeforeAnyRequest) {
    ctx->session.SMSStock = 100;
    ctx->session.RightType = 1;
    SubAccounts users(*ctx, *client, ui);
    struct Case {
        const char* user;
        const char* count;
        bool increase;
        const char* message;
    } cases[] = {
        {"", "10", true, "分配的用户名称不能为空!"},
        {"zhang01", "0", true, kBadAllotCount},
        {"zhang01", "-10", true, kBadAllotCount},
        {"zhang01", "ten", false, kBadAllotCount},
        {"zhang01", "99999999999", false, kBadAllotCount},
        {"zhang01", "101", true, "分配的数量不能大于可分配数量!"},
    };
    for (const Case& c : cases) {
        ui.boxes.clear();
        EXPECT_FALSE(users.Allot(c.user, c.count, c.increase)) << c.count;
        EXPECT_EQ(ui.boxes, std::vector<std::string>{c.message}) << c.count;
    }
    // Taking back more than the administrator holds is not his balance's business: offline it
    // passes the checks and stops silently.
    ui.boxes.clear();
    EXPECT_FALSE(users.Allot("zhang01", "101", false));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SubAccountsTest, ManagerChecksBeforeTheService) {
    ctx->session.UserName = "admin";
    ctx->session.SMSStock = 7;
    ctx->session.CurSign = "【演示】";
    SubAccounts users(*ctx, *client, ui);
    EXPECT_FALSE(users.Open());  // offline: only the administrator's own row
    ASSERT_EQ(users.Rows().size(), 1u);
    EXPECT_EQ(users.Rows()[0].kind, "管理员(不能删除)");
    EXPECT_EQ(users.Rows()[0].balance, 7);
    EXPECT_FALSE(users.Delete(-1));
    EXPECT_FALSE(users.Delete(0));  // the question is cancelled by this UI
    EXPECT_EQ(users.ResetPassword(-1), "");
    EXPECT_FALSE(users.CanAdd());   // no places known
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"请选择要删除的用户!", "请选择要初始化密码的用户!", "授权给您的子用户数量已用完!"}));
}

TEST_F(SubAccountsTest, OwnPasswordChecks) {
    ctx->session.PasswordHash = "0000000000000000000000000000000000000000";
    struct Case {
        const char* oldPw;
        const char* newPw;
        const char* confirm;
        const char* message;
    } cases[] = {
        {"whatever1", "abcdef", "abcdef", kPasswordMix},
        {"whatever1", "abc123", "abc321", kPasswordMismatch},
        {"whatever1", "abc123", "abc123", "输入的旧密码验证失败!"},
    };
    for (const Case& c : cases) {
        ui.boxes.clear();
        EXPECT_EQ(ChangeOwnPassword(*ctx, *client, ui, c.oldPw, c.newPw, c.confirm), DialogOutcome::StayOpen);
        EXPECT_EQ(ui.boxes, std::vector<std::string>{c.message});
    }
}

}  // namespace
}  // namespace dovl::test
