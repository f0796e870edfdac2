// Task reminders without a service: the dialog's checks in their order on a manual clock, the
// account refusals, and the local delete, clear and cancel rules. The service address leads
// nowhere, so anything that reached it would fail loudly.
#include <gtest/gtest.h>

#include <functional>

#include "../send/SendChecksFixture.h"
#include "productivity/Reminders.h"

using namespace dovl;

namespace {

// Checks the reminder dialog's validation and its local row handling against a fixed moment.
// CheckReminder turns a ReminderInput into either a refusal or a plan of mobile and fixed-line
// numbers with a cost. Reminders wraps that plan with the account checks and with the delete,
// clear and cancel paths over the reminder table. kNow is the moment every check is judged by and
// kLater a send time after it, so a case that moves the time to kNow or earlier hits the past-time
// refusal.
const DateTime kNow{2026, 6, 1, 10, 0, 0};
const DateTime kLater{2026, 6, 1, 18, 30, 0};

class ReminderChecks : public test::SendChecksTest {
protected:
    void SetUp() override {
        SendChecksTest::SetUp();
        // With no signature, costs count the text alone; the test on the signature sets one
        // explicitly.
        ctx->session.SignName.clear();
    }
    // Passes kNow directly rather than the clock, so CheckReminder is always judged at the same
    // moment.
    ReminderPlan Check(const ReminderInput& in) { return CheckReminder(*ctx, in, kNow); }
    // Writes a row straight into the table with the given status, numbers and SmID, and returns
    // the connection's last insert id. This sets up rows in states the dialog would not create.
    int AddRow(const std::string& status, const std::string& numbers, const std::string& smid,
               DateTime at = kLater) {
        Exec("INSERT INTO 任务提醒表 (提醒内容, 提醒时间, 手机号码, SmID, 状态) VALUES ('开会', ?, ?, ?, ?)",
             {SqlDate{at}, numbers, smid, status});
        return static_cast<int>(ctx->db.LastInsertId());
    }
    std::string Status(int id) { return One("SELECT 状态 FROM 任务提醒表 WHERE ID = ?", {id}); }

    // Reminders reads time from this clock, which starts at kNow.
    ManualClock clock{kNow};
};

}  // namespace

TEST_F(ReminderChecks, EachRefusalInItsOrder) {
    const std::string badNumber =
        "手机号码格式不正确\n(小灵通为11或12位0开头,手机为11位1开头)\n手机号码之间用[;]号分隔，请重新输入!";
    struct Case {
        const char* name;
        std::function<void(AppContext&, ReminderInput&)> setup;
        std::string message;
    };
    // Each case breaks one thing on an otherwise valid input; "past beats empty text" shows the
    // time is checked before the text.
    const Case cases[] = {
        {"time now", [](AppContext&, ReminderInput& in) { in.at = kNow; }, "提醒定时发送的日期必须大于当前日期!"},
        {"time past", [](AppContext&, ReminderInput& in) { in.at = kNow.AddSeconds(-60); }, "提醒定时发送的日期必须大于当前日期!"},
        {"past beats empty text", [](AppContext&, ReminderInput& in) { in.at = kNow; in.text = ""; },
         "提醒定时发送的日期必须大于当前日期!"},
        {"blank text", [](AppContext&, ReminderInput& in) { in.text = "  \n "; }, "提醒内容不能为空!"},
        {"apostrophe text", [](AppContext&, ReminderInput& in) { in.text = "it's"; }, "录入内容不能包含[']符号!"},
        {"apostrophe numbers", [](AppContext&, ReminderInput& in) { in.numbers = "13800138000;'"; }, "录入内容不能包含[']符号!"},
        {"short number", [](AppContext&, ReminderInput& in) { in.numbers = "1380013800"; }, badNumber},
        {"12 digits from 1", [](AppContext&, ReminderInput& in) { in.numbers = "138001380001"; }, badNumber},
        {"comma separated", [](AppContext&, ReminderInput& in) { in.numbers = "13800138000,13900139000"; }, badNumber},
        {"over the list limit",
         [](AppContext& c, ReminderInput& in) {
             // Three distinct numbers against a limit of 2 give the count refusal, with the limit
             // named in it.
             c.session.SegmentUpperLimit = 2;
             in.numbers = "13800138000;13900139000;13700137000";
         },
         "提醒手机号码不能超过2，请重新输入!"},
        {"segment", [](AppContext& c, ReminderInput& in) {
             // Two numbers stay within the limit of 2 yet still draw the segment refusal, so that
             // check is separate from the count.
             c.session.SegmentUpperLimit = 2;
             in.numbers = "13800138001;13800138002";
         },
         "您选择的号码包含号段,本次发送非法!"},
        {"no numbers", [](AppContext&, ReminderInput& in) { in.numbers = ""; }, "手机号码不能为空!"},
        {"hint only", [](AppContext&, ReminderInput& in) { in.numbers = kReminderNumberHint; }, "手机号码不能为空!"},
        {"balance", [](AppContext& c, ReminderInput&) { c.session.SMSStock = 1; }, "本次发送所需短信条数[2]，您的短信余量不足!"},
        {"offline", [](AppContext& c, ReminderInput&) { c.session.Online = false; }, "尚未在线登录，不能进行手机提醒发送操作!"},
    };
    // Each case restores this copy, so a session change made by one setup cannot leak into the
    // next.
    const SessionInfo session = ctx->session;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx->session = session;
        // The baseline input is valid: one mobile and one fixed-line number, a later time and
        // plain text.
        ReminderInput in{kLater, "13800138000;01088886666", "下午三点开会"};
        c.setup(*ctx, in);
        const ReminderPlan plan = Check(in);
        EXPECT_EQ(plan.refusal, c.message);
        // A refused plan carries no numbers.
        EXPECT_TRUE(plan.mobile.empty() && plan.fixed.empty());
    }
}

TEST_F(ReminderChecks, SplitsByCarrierGroupAndCostsEachAtItsPartLength) {
    // 50 characters: one part to a mobile number (69), two to a fixed-line one (40).
    const std::string text(50, 'a');
    // Spaces around numbers and empty pieces are dropped, and the repeated mobile number is kept
    // once.
    ReminderInput in{kLater, " 13800138000 ; 01088886666;13800138000;;13900139000", text};
    const ReminderPlan plan = Check(in);
    ASSERT_EQ(plan.refusal, "");
    EXPECT_EQ(plan.mobile, (std::vector<std::string>{"13800138000", "13900139000"}));  // each once
    EXPECT_EQ(plan.fixed, (std::vector<std::string>{"01088886666"}));
    // Two mobile numbers at one part each plus one fixed-line number at two parts: 2 + 2 = 4.
    EXPECT_EQ(plan.cost, 2 * 1 + 1 * 2);
    // The signature counts: 66 + 4 characters make two parts to a mobile number.
    ctx->session.SignName = "【签名】";
    EXPECT_EQ(Check({kLater, "13800138000", std::string(66, 'a')}).cost, 2);
    // A balance of exactly the cost is enough.
    ctx->session.SMSStock = 4;
    EXPECT_EQ(Check(in).refusal, "");
}

TEST_F(ReminderChecks, AccountRefusalsStopAddBeforeTheChecks) {
    // Each account refusal is tried with a valid input and then cleared, so only one applies at a
    // time.
    Reminders reminders(*ctx, *client, ui, clock);
    const ReminderInput good{kLater, "13800138000", "开会"};
    // A SecurityCode of "2" brings the security refusal; only the start of the message is
    // compared.
    ctx->session.SecurityCode = "2";
    EXPECT_EQ(reminders.Add(good).message.rfind("因您的帐号可能存在安全风险", 0), 0u);
    ctx->session.SecurityCode.clear();
    ctx->session.UserType = kWhiteListUserType;
    EXPECT_EQ(reminders.Add(good).message, "白名单用户的用户只能使用普通发送功能");
    ctx->session.UserType = kTrialUserType;
    // With TrilSMSKG on, a trial account gets the trial refusal.
    ctx->Branding().TrilSMSKG = "1";
    EXPECT_EQ(reminders.Add(good).message.rfind("为防止恶意试发非法短信", 0), 0u);
    ctx->Branding().TrilSMSKG = "0";  // a trial account not held to a fixed text may add
    // Once the account checks pass, the dialog checks still run: kNow as the time is refused.
    const ReminderOutcome refused = reminders.Add({kNow, "13800138000", "开会"});
    EXPECT_EQ(refused.message, "提醒定时发送的日期必须大于当前日期!");
    // No refused Add wrote a row.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 任务提醒表"), 0);
}

TEST_F(ReminderChecks, DeleteAndClearKeepWaitingRows) {
    const int waiting = AddRow(kReminderWaiting, "13800138000", "7;");
    const int done = AddRow(kReminderExecuted, "13800138000", "8;");
    const int cancelled = AddRow(kReminderCancelled, "13800138000", "9;");
    // An executed row with no numbers and no SmID.
    const int done2 = AddRow(kReminderExecuted, "", "");
    Reminders reminders(*ctx, *client, ui, clock);

    // An empty selection is refused with a message box and nothing is confirmed.
    EXPECT_FALSE(reminders.Delete({}).confirmed);
    EXPECT_EQ(ui.boxes.back(), "请选择要删除的任务提醒!");
    // Declining the question deletes nothing.
    ui.answer = false;
    EXPECT_EQ(reminders.Delete({waiting, done}).changed, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 任务提醒表"), 4);
    ui.answer = true;
    // Of the two selected rows only the executed one goes; the waiting row stays, as the question
    // text warns.
    EXPECT_EQ(reminders.Delete({waiting, done}).changed, 1);
    EXPECT_EQ(ui.questions.back(), "您确认要删除所有选中的任务提醒？等待提醒状态的任务需取消后才能删除！");
    EXPECT_EQ(Status(waiting), kReminderWaiting);
    EXPECT_EQ(Status(done), "<none>");

    // Clear removes the two rows that are not waiting: the cancelled one and the bare executed
    // one.
    EXPECT_EQ(reminders.Clear().changed, 2);
    EXPECT_EQ(Status(cancelled), "<none>");
    EXPECT_EQ(Status(done2), "<none>");
    ASSERT_EQ(reminders.Rows().size(), 1u);
    EXPECT_EQ(reminders.Rows()[0].id, waiting);
    // Rows formats the time to the minute.
    EXPECT_EQ(reminders.Rows()[0].time, "2026-06-01 18:30");
}

TEST_F(ReminderChecks, CancelOfARowWithoutNumbersAsksNoService) {
    const int bare = AddRow(kReminderWaiting, "", "");
    const int done = AddRow(kReminderExecuted, "13800138000", "8;");
    ctx->session.Online = false;  // would stop any request
    Reminders reminders(*ctx, *client, ui, clock);
    // Only the waiting row is cancelled; it has no numbers, so nothing is requested and being
    // offline raises no message.
    const ReminderRunOutcome out = reminders.Cancel({bare, done});
    EXPECT_EQ(ui.questions.back(), "您确认要取消所有选中的任务提醒？只有在等待提醒状态的任务可取消！");
    EXPECT_EQ(out.requested, 0);
    EXPECT_EQ(out.changed, 1);
    EXPECT_EQ(Status(bare), kReminderCancelled);
    // A row that has already run is left as it is.
    EXPECT_EQ(Status(done), kReminderExecuted);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ReminderChecks, CancelIdsLoseOnlyTheTrailingSeparator) {
    // One trailing ';' is dropped and surrounding spaces are trimmed, while separators between ids
    // stay.
    EXPECT_EQ(ReminderCancelIds("12;13;"), "12;13");
    EXPECT_EQ(ReminderCancelIds(" 12; "), "12");
    EXPECT_EQ(ReminderCancelIds("12"), "12");
    EXPECT_EQ(ReminderCancelIds(""), "");
}
