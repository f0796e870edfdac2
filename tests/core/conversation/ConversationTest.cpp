// Conversation groups, the opening of a conversation (unread marks, history pages), the part
// counter, the send refusals, the history dialog and the member picker's folder pages.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "UiPort.h"
#include "app/SessionInfo.h"
#include "conversation/Conversation.h"
#include "conversation/TalkGroups.h"
#include "conversation/TalkMemberPicker.h"
#include "conversation/TalkRecords.h"
#include "support/OfflineContextFixture.h"

namespace dovl::test {
namespace {

// Records every message box and question. Answers are taken from the front of the script, so a
// test can refuse the next question; once the script is empty, every question is answered OK.
struct TalkUi : NullUiPort {
    std::vector<std::string> boxes, questions;
    std::deque<bool> answers;  // OK once the script is used up
    void MessageBox(const std::string& text, const std::string&, MsgIcon) override { boxes.push_back(text); }
    bool Question(const std::string& text, const std::string&, MsgIcon) override {
        questions.push_back(text);
        if (answers.empty()) return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
};

class ConversationTest : public OfflineContextTest<TalkUi> {
protected:
    // Inserts one row of conversation history, received and unread by default; the time is passed
    // through SqlParam::DateText.
    void Message(const std::string& number, const std::string& text, bool read, const std::string& time = "2026-12-13 09:00:00",
                 const std::string& type = "[接收信息]") {
        Exec("INSERT INTO 短信互动表 (手机号码, 互动内容, 消息类型, 是否已读, 回复时间) VALUES (?, ?, ?, ?, ?)",
             {number, text, type, read ? 1 : 0, SqlParam::DateText(time)});
    }
    // Turns TalkGroups::Unread into number:count strings, for example "13800138000:2", so a whole
    // list can be compared in one EXPECT_EQ; numbers with no unread row do not appear.
    std::vector<std::string> UnreadNumbers() {
        std::vector<UnreadCount> u;
        EXPECT_TRUE(TalkGroups(*ctx, ui).Unread(u));
        std::vector<std::string> out;
        for (const UnreadCount& c : u) out.push_back(c.number + ":" + std::to_string(c.unread));
        return out;
    }
};

// AddMember trims the number and returns a positive row id. A number already present in any group
// returns 0 with one box, and so do an empty number, ten or twelve digits, a quote and letters.
TEST_F(ConversationTest, AMemberBelongsToOneGroupAndNumbersAreChecked) {
    TalkGroups groups(*ctx, ui);
    const int a = groups.NewGroup();
    const int b = groups.NewGroup("客户");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, a);
    EXPECT_GT(groups.AddMember(a, " 13800138000 "), 0);
    EXPECT_EQ(groups.AddMember(b, "13800138000"), 0);
    EXPECT_EQ(ui.boxes.back(), "13800138000 已添加，不能添加重复的号码!");
    for (const char* bad : {"", "1380013800", "138001380001", "13800'38000", "abc"}) {
        ui.boxes.clear();
        EXPECT_EQ(groups.AddMember(b, bad), 0) << bad;
        EXPECT_EQ(ui.boxes.size(), 1u) << bad;
    }
    // AddMembers skips the duplicate and counts only the two new rows.
    EXPECT_EQ(groups.AddMembers(b, {"13900139000", "13800138000", "02112345678"}), 2);

    std::vector<TalkGroup> tree;
    ASSERT_TRUE(groups.Fill(tree));
    ASSERT_EQ(tree.size(), 2u);
    // A group made without a name gets 新群组, and groups come back in the order they were created.
    EXPECT_EQ(tree[0].name, "新群组");
    ASSERT_EQ(tree[0].members.size(), 1u);
    EXPECT_EQ(tree[0].members[0].number, "13800138000");
    ASSERT_EQ(tree[1].members.size(), 2u);
    auto place = groups.Locate("02112345678");
    ASSERT_TRUE(place);
    EXPECT_EQ(place->groupId, b);
    EXPECT_FALSE(groups.Locate("13700137000"));

    // RenameGroup trims the name, and it refuses a quote or a blank-only name without touching the
    // stored 朋友.
    EXPECT_TRUE(groups.RenameGroup(a, " 朋友 "));
    EXPECT_FALSE(groups.RenameGroup(a, "O'Neil"));
    EXPECT_FALSE(groups.RenameGroup(a, "  "));
    EXPECT_EQ(One("SELECT 群组名称 FROM 互动群组表 WHERE ID = ?", {a}), "朋友");
}

// Answering no keeps both member rows. Answering yes removes the group and its members, but the
// message history of their numbers stays.
TEST_F(ConversationTest, DeletingAGroupAsksAndKeepsTheConversations) {
    TalkGroups groups(*ctx, ui);
    const int g = groups.NewGroup("客户");
    groups.AddMember(g, "13800138000");
    const int other = groups.NewGroup("其他");
    const int keep = groups.AddMember(other, "13900139000");
    Message("13800138000", "你好", false);

    ui.answers = {false};
    EXPECT_FALSE(groups.DeleteGroup(g, "客户"));
    EXPECT_EQ(ui.questions.back(), "您确认要删除群组 [客户] 及群组下所有成员？");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 互动群组成员表"), 2);

    EXPECT_TRUE(groups.DeleteGroup(g, "客户"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 互动群组表"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 互动群组成员表 WHERE 群组ID = ?", {g}), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 短信互动表 WHERE 手机号码 = '13800138000'"), 1);
    // The number is free again.
    EXPECT_GT(groups.AddMember(other, "13800138000"), 0);

    // DeleteMember takes the member row id that AddMember returned, and it asks first, just as
    // DeleteGroup does.
    ui.answers = {false};
    EXPECT_FALSE(groups.DeleteMember(keep, "13900139000"));
    EXPECT_EQ(ui.questions.back(), "您确认要删除 [13900139000] 成员？");
    EXPECT_TRUE(groups.DeleteMember(keep, "13900139000"));
    EXPECT_FALSE(groups.Locate("13900139000"));
}

// The trigger aborts the member delete, so DeleteGroup must roll back the group row as well and
// report one box.
TEST_F(ConversationTest, GroupDeleteIsOneTransaction) {
    TalkGroups groups(*ctx, ui);
    const int g = groups.NewGroup("客户");
    groups.AddMember(g, "13800138000");
    // The member delete fails: the group must stay as well.
    Exec("CREATE TRIGGER no_member_delete BEFORE DELETE ON 互动群组成员表 BEGIN SELECT RAISE(ABORT, 'locked'); END");
    EXPECT_FALSE(groups.DeleteGroup(g, "客户"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 互动群组表 WHERE ID = ?", {g}), 1);
    EXPECT_EQ(ui.boxes.size(), 1u);
}

// Opening a number marks only that number's rows read; the row of 13700137000 was stored as read
// and never counts.
TEST_F(ConversationTest, OpeningClearsTheUnreadMarkOfThatNumberOnly) {
    Message("13800138000", "一", false);
    Message("13800138000", "二", false);
    Message("13900139000", "三", false);
    Message("13700137000", "旧", true);
    EXPECT_EQ(UnreadNumbers(), (std::vector<std::string>{"13800138000:2", "13900139000:1"}));

    Conversation talk(*ctx, *client, ui);
    EXPECT_EQ(talk.Caption(), "对话：请选择左边群组成员进行短信互动聊天");
    ASSERT_TRUE(talk.Open("13800138000"));
    EXPECT_EQ(talk.Caption(), "对话：发送到手机号码 [13800138000]");
    EXPECT_EQ(UnreadNumbers(), (std::vector<std::string>{"13900139000:1"}));
    ASSERT_EQ(talk.History().size(), 2u);
    EXPECT_EQ(talk.History()[0].text, "二");  // newest first
    // Each row appears as time and type, then a newline, the text, and a blank line, newest first.
    EXPECT_EQ(talk.HistoryText(), "2026-12-13 09:00:00 [接收信息]\n二\n\n2026-12-13 09:00:00 [接收信息]\n一\n\n");

    std::vector<UnreadCount> all;
    ASSERT_TRUE(TalkGroups(*ctx, ui).Conversations(all));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].number, "13700137000");  // the latest row first
    // After Open only 13900139000 still has an unread row, and the list keeps numbers that have
    // none.
    EXPECT_EQ(all[1].unread, 1);
}

// The 2·kPage+1 rows are inserted in one transaction. Open marks every row read, not only the
// first page, and loads kPage rows. The two MoreHistory calls bring kPage more and then the last
// 1, after which HasMoreHistory is false. Order stays newest first, so the front holds the last
// text inserted and the back holds "0".
TEST_F(ConversationTest, LongHistoriesArriveInPagesNewestFirst) {
    {
        DbTransaction tx(ctx->db);
        for (int i = 0; i < Conversation::kPage * 2 + 1; ++i) Message("13800138000", std::to_string(i), false);
        ASSERT_TRUE(tx.Commit());
    }
    Conversation talk(*ctx, *client, ui);
    ASSERT_TRUE(talk.Open("13800138000"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 短信互动表 WHERE 是否已读 = 0"), 0);
    EXPECT_EQ(talk.History().size(), size_t(Conversation::kPage));
    EXPECT_TRUE(talk.HasMoreHistory());
    ASSERT_TRUE(talk.MoreHistory());
    ASSERT_TRUE(talk.MoreHistory());
    EXPECT_FALSE(talk.HasMoreHistory());
    ASSERT_EQ(talk.History().size(), size_t(Conversation::kPage * 2 + 1));
    EXPECT_EQ(talk.History().front().text, std::to_string(Conversation::kPage * 2));
    EXPECT_EQ(talk.History().back().text, "0");
}

// SignName is emptied so that no signature adds to the length. For the mobile number LongSMSLen
// applies: 69 characters make 1 part, 70 make 2, and empty text shows 0. After opening 02112345678
// the limit is ShortSMSLen, 40, so 41 characters make 2 parts.
TEST_F(ConversationTest, PartCounterFollowsTheNumberAndSignature) {
    ctx->session.LongSMSLen = 69;
    ctx->session.ShortSMSLen = 40;
    ctx->session.SignName = "";
    Conversation talk(*ctx, *client, ui);
    ASSERT_TRUE(talk.Open("13800138000"));
    EXPECT_EQ(talk.PartsLabel(""), "拆分条数[0]");
    EXPECT_EQ(talk.PartsLabel(std::string(69, 'a')), "拆分条数[1]");
    EXPECT_EQ(talk.PartsLabel(std::string(70, 'a')), "拆分条数[2]");
    ASSERT_TRUE(talk.Open("02112345678"));  // 40 characters a part
    EXPECT_EQ(talk.Parts(std::string(41, 'a')), 2);
}

// Each step changes one session field, or the chosen number, and expects the next refusal, so the
// order of the checks in Send is fixed. The changes carry over: offline, no number chosen, blank
// text (spaces and line breaks count as blank), a quote, CurRight 1 without the receive right, and
// finally CurRight 4 with SMSStock -1.
TEST_F(ConversationTest, SendRefusalsComeInOrderAndStoreNothing) {
    Conversation talk(*ctx, *client, ui);
    SessionInfo& s = ctx->session;
    struct Step {
        std::function<void()> change;
        std::string input;
        const char* refusal;
    } steps[] = {
        {[&] { s.Online = false; }, "", "尚未在线登录，不能进行发送操作!"},
        {[&] { s.Online = true; }, "", "请先选择互动手机号码!"},
        {[&] { ASSERT_TRUE(talk.Open("13800138000")); }, " \r\n", "发送内容不能为空!"},
        {[&] { s.CurRight = 1; }, "It's me", "发送内容不能包含[']符号!"},
        {[] {}, "你好", "您没有接收信息权限，不能使用短信互动发送信息!!"},
        {[&] { s.CurRight = 4; s.SMSStock = -1; }, "你好", "您的短信余量不足!"},
    };
    for (const Step& st : steps) {
        st.change();
        ui.boxes.clear();
        TalkSendResult r = talk.Send(st.input);
        EXPECT_FALSE(r.sent);
        ASSERT_EQ(ui.boxes.size(), 1u) << st.refusal;
        EXPECT_EQ(ui.boxes[0], st.refusal);
    }
    // No refusal may leave a history row behind.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 短信互动表"), 0);
}

// The title uses the contact's name when the number is in 用户表 and the bare number otherwise. Rows
// sort by time whatever the insert order, so 20:00, 12:00, 08:00. DeleteAll asks once: refusing
// keeps all 4 rows, and accepting removes only this number's 3, leaving the other number's 1.
TEST_F(ConversationTest, HistoryDialogNamesTheContactAndAsksBeforeDeleting) {
    Exec("INSERT INTO 用户表 (组别, 姓名, 手机号码) VALUES (1, '张三', '13800138000')");
    Message("13800138000", "早", true, "2026-12-13 08:00:00");
    Message("13800138000", "晚", true, "2026-12-13 20:00:00");
    Message("13800138000", "中", true, "2026-12-13 12:00:00");
    Message("13900139000", "别人", true);
    TalkRecords records(*ctx, ui, "13800138000");
    EXPECT_EQ(records.Title(), "张三 的历史互动记录");
    EXPECT_EQ(TalkRecords(*ctx, ui, "13900139000").Title(), "13900139000 的历史互动记录");
    ASSERT_TRUE(records.Refresh());
    ASSERT_EQ(records.Rows().size(), 3u);
    EXPECT_EQ(records.Rows()[0].text, "晚");
    EXPECT_EQ(records.Rows()[2].text, "早");

    ui.answers = {false};
    EXPECT_FALSE(records.DeleteAll());
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 短信互动表"), 4);
    EXPECT_TRUE(records.DeleteAll());
    EXPECT_TRUE(records.Rows().empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 短信互动表"), 1);
}

// Folder 5 gets kPage+2 contacts whose status cycles with i%3, and folder 6 gets one contact that
// is also copied into folder 5. The first page holds kPage rows; the next page appends the
// remaining 2 and the copied member, giving kPage+3, with record ids ascending and the copied
// member last.
TEST_F(ConversationTest, MemberPickerPagesAndFilters) {
    Exec("INSERT INTO 目录表 (目录编号, 目录名称, 上级目录, 目录全名) VALUES (5, '客户', 0, '客户')");
    Exec("INSERT INTO 目录表 (目录编号, 目录名称, 上级目录, 目录全名) VALUES (6, '其他', 0, '其他')");
    {
        DbTransaction tx(ctx->db);
        for (int i = 0; i < TalkMemberPicker::kPage + 2; ++i) {
            const char* status = i % 3 == 0 ? "已授权" : (i % 3 == 1 ? "新号码" : "退订");
            Exec("INSERT INTO 用户表 (组别, 手机号码, 状态) VALUES (5, ?, ?)", {std::to_string(13800000000LL + i), status});
        }
        Exec("INSERT INTO 用户表 (组别, 手机号码, 状态) VALUES (6, '13900139000', '已授权')");
        Exec("INSERT INTO 用户复制表 (组别, 手机号码) VALUES (5, '13900139000')");
        ASSERT_TRUE(tx.Commit());
    }
    TalkMemberPicker picker(*ctx);
    std::vector<PickerRow> rows;
    ASSERT_TRUE(picker.FirstPage(5, rows));
    EXPECT_EQ(rows.size(), size_t(TalkMemberPicker::kPage));  // no status filter: all contacts
    EXPECT_TRUE(picker.HasMore());
    ASSERT_TRUE(picker.NextPage(rows));
    EXPECT_EQ(rows.size(), size_t(TalkMemberPicker::kPage + 3));  // the copied member joins in
    EXPECT_EQ(rows.back().number, "13900139000");
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].recordId, rows[i].recordId);

    // For a white-list user only one status is listed, 新号码 when AskAuthorisation is set and 已授权
    // otherwise. The expected count includes the copied member from folder 6, whose status is 已授权.
    // FirstPage starts the list over for each pass.
    ctx->session.UserType = kWhiteListUserType;
    for (bool ask : {false, true}) {
        ctx->session.AskAuthorisation = ask;
        ASSERT_TRUE(picker.FirstPage(5, rows));
        ASSERT_TRUE(picker.NextPage(rows));
        const std::string want = ask ? "新号码" : "已授权";
        const int n = Count("SELECT COUNT(*) FROM 用户表 WHERE (组别 = 5 OR 手机号码 = '13900139000') AND 状态 = ?", {want});
        EXPECT_EQ(static_cast<int>(rows.size()), n) << want;
    }
}

}  // namespace
}  // namespace dovl::test
