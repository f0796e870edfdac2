// Birthday greetings against dovl-sim on a manual clock that the simulator's clock follows: the
// daily sweep before and after the configured time, the "{zf}" salutation as the service expands
// it, and the weekend's two scheduled batches running when their time passes.
#include <gtest/gtest.h>

#include "ClientFixture.h"
#include "productivity/Birthdays.h"
#include "productivity/Sweeps.h"
#include "send/MessageRules.h"
#include "support/DbQuery.h"

namespace dovl::test {
namespace {

using sim::Json;

DateTime At(int y, int mo, int d, int h = 0, int mi = 0) { return DateTime{y, mo, d, h, mi, 0}; }

class BirthdayE2eTest : public OnlineClientTest {
protected:
    void SetUp() override {
        OnlineClientTest::SetUp();
        Json config;
        config["sessionTimeoutSeconds"] = 3 * 365 * 86400;  // the session outlives the jumps in time
        sim.Control("POST", "/control/config", config);
        ctx->options.SendBirthday = 1;
        ctx->options.InsertSalutation = 1;
        // As the settings page stores it: with the account's signature in it.
        ctx->options.BirthdayText = "生日快乐！" + ctx->RuleValues().SignName;
        ASSERT_FALSE(ctx->RuleValues().SignName.empty());
        ctx->options.BirthdaySendTime = DateTime{1900, 1, 1, 9, 0, 0};
        ctx->ini.BirthdayConfirm = 0;
    }
    void Contact(const std::string& number, const std::string& salutation, const std::string& birthday) {
        ExecOrFail(ctx->db, "INSERT INTO 用户表 (组别, 姓名, 称呼, 手机号码, 生日) VALUES (1, ?, ?, ?, ?)",
                   {"联系人", salutation, number, SqlParam::DateText(birthday)});
    }
    // Both clocks at `t`.
    void Set(ManualClock& clock, const DateTime& t) {
        clock.Set(t);
        Json at;
        at["now"] = t.ToString();
        sim.Control("POST", "/control/clock", at);
    }
    // [phone, stat] of the delivery reports the service holds for the account.
    std::vector<std::string> ReportPhones() {
        Json acc = sim.Control("GET", "/control/account/demo001");
        std::vector<std::string> out;
        for (const Json& r : sim::Items(acc["reports"])) out.push_back(sim::AsString(sim::Items(r)[0]));
        return out;
    }
    // [phone, text] of every message the service expanded on "SendCustomSMS.asp".
    std::vector<std::string> Expanded() {
        std::vector<std::string> out;
        for (const Json& e : Requests("SendCustomSMS.asp"))
            for (const Json& n : sim::Items(e["notes"]))
                out.push_back(sim::AsString(sim::Items(n)[0]) + "=" + sim::AsString(sim::Items(n)[1]));
        return out;
    }
    // The greeting as the service sends it: signed as the account signs, "{zf}" replaced.
    std::string Greeting(const std::string& salutation) {
        std::string text = ComposeWithSignature("{zf}生日快乐！", ctx->RuleValues());
        if (!salutation.empty()) text.replace(text.find("{zf}"), 4, salutation);
        return text;
    }
    std::string One(const std::string& sql, const std::vector<SqlParam>& params = {}) { return QueryText(ctx->db, sql, params); }
};

TEST_F(BirthdayE2eTest, BeforeTheSendTimeScheduledAfterItSentAtOnceWithTheSalutation) {
    Contact("13800138001", "王总", "1970-03-05");
    Contact("13900139002", "李姐", "1985-03-05");
    Contact("13700137003", "", "1800-01-01");
    ManualClock clock(At(2027, 3, 5, 8, 30));

    struct Case {
        int hour, minute;
        BirthdaySweepResult result;
        const char* status;     // the batch's 发送状态
        const char* batchTime;  // its 发送时间 (scheduled) or empty
        const char* pane;
    } cases[] = {
        {8, 30, BirthdaySweepResult::Scheduled, "已提交", "2027-03-05 09:00:00", "今天的生日短信已提交到服务器定时执行"},
        {9, 0, BirthdaySweepResult::Sent, "生日短信", "", "今天的生日短信已发送"},
        {10, 0, BirthdaySweepResult::Sent, "生日短信", "", "今天的生日短信已发送"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        ExecOrFail(ctx->db, "UPDATE 系统选项表 SET 生日已发日期 = '1900-01-01 00:00:00'");
        Set(clock, At(2027, 3, 5, c.hour, c.minute));
        sim.Control("POST", "/control/journal/clear");
        ui.statusTexts.clear();
        const std::size_t reportsBefore = ReportPhones().size();
        const long long balanceBefore = ctx->session.SMSStock;

        const BirthdaySweepOutcome out = BirthdaySweep(*ctx, *client, ui, clock);
        ASSERT_EQ(out.result, c.result) << (ui.boxes.empty() ? std::string() : ui.boxes.back().text);
        EXPECT_EQ(out.numbers, 2);
        EXPECT_EQ(out.charged, 2);
        EXPECT_EQ(ctx->session.SMSStock, balanceBefore - 2);
        EXPECT_TRUE(ui.boxes.empty());
        ASSERT_FALSE(ui.statusTexts.empty());
        EXPECT_EQ(ui.statusTexts.back(), c.pane);
        EXPECT_EQ(One("SELECT 生日已发日期 FROM 系统选项表"), clock.Now().ToString());

        // Approved as a personalised text, each greeting expanded with its own salutation.
        auto approvals = Requests("CustomSMSQuery.asp");
        ASSERT_EQ(approvals.size(), 1u);
        EXPECT_EQ(Param(approvals[0], "Content"), Greeting(""));
        EXPECT_NE(Greeting("").find("{zf}生日快乐！"), std::string::npos);
        EXPECT_EQ(Expanded(), (std::vector<std::string>{"13800138001=" + Greeting("王总"), "13900139002=" + Greeting("李姐")}));
        EXPECT_EQ(One("SELECT 发送状态 FROM 发送记录表 WHERE ID = ?", {out.groupId}), c.status);
        EXPECT_EQ(One("SELECT 发送内容 FROM 发送记录表 WHERE ID = ?", {out.groupId}).rfind("生日快乐！", 0), 0u);  // without the placeholder

        const bool scheduled = c.result == BirthdaySweepResult::Scheduled;
        auto timing = Requests("TimingSMS.asp");
        ASSERT_EQ(timing.size(), scheduled ? 1u : 0u);
        if (!scheduled) {
            EXPECT_EQ(ReportPhones().size(), reportsBefore + 2);  // delivered at once
            continue;
        }
        EXPECT_EQ(Param(approvals[0], "SendDate"), "2027-03-05");
        EXPECT_EQ(Param(approvals[0], "SendTime"), "09:00:00");
        EXPECT_EQ(Param(timing[0], "SendTime"), "2027-03-05");  // this page takes them the other way round
        EXPECT_EQ(Param(timing[0], "SendDate"), "09:00:00");
        EXPECT_EQ(One("SELECT 发送时间 FROM 发送记录表 WHERE ID = ?", {out.groupId}), c.batchTime);
        // Nothing is delivered before 09:00; passing it runs the batch and the status sweep
        // marks it executed.
        sim.Control("POST", "/control/tick");
        EXPECT_EQ(ReportPhones().size(), reportsBefore);
        EXPECT_FALSE(StatusSweep(*ctx, ui, clock));
        Set(clock, At(2027, 3, 5, 9, 1));
        sim.Control("POST", "/control/tick");
        EXPECT_EQ(ReportPhones().size(), reportsBefore + 2);
        EXPECT_TRUE(StatusSweep(*ctx, ui, clock));
        EXPECT_EQ(One("SELECT 发送状态 FROM 发送记录表 WHERE ID = ?", {out.groupId}), "已执行");
        // Done for today: a second login sends nothing.
        sim.Control("POST", "/control/journal/clear");
        EXPECT_EQ(BirthdaySweep(*ctx, *client, ui, clock).result, BirthdaySweepResult::AlreadyDone);
        EXPECT_TRUE(Journal().empty());
    }
}

TEST_F(BirthdayE2eTest, FridaySubmitsTheWeekendAsTwoBatchesThatRunOnTheirDays) {
    Contact("13800138001", "王总", "1970-03-06");   // Saturday
    Contact("13900139002", "李姐", "1985-03-07");   // Sunday
    Contact("13700137003", "赵工", "1988-03-07");   // Sunday
    ManualClock clock(At(2027, 3, 5, 8, 30));        // a Friday
    Set(clock, clock.Now());
    ctx->session.SMSStock = 1000;

    std::optional<WeekendGreetings> w = PrepareWeekendGreetings(*ctx, clock);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Total(), 3);
    long long charged = 0;
    ASSERT_EQ(SubmitWeekendGreetings(*ctx, *client, ui, *w, &charged), WeekendSubmitResult::Submitted);
    EXPECT_EQ(charged, 3);
    EXPECT_EQ(ctx->session.SMSStock, 997);
    EXPECT_EQ(One("SELECT 生日已发日期 FROM 系统选项表"), "2027-03-07 09:00:00");
    auto timing = Requests("TimingSMS.asp");
    ASSERT_EQ(timing.size(), 2u);
    EXPECT_EQ(Param(timing[0], "SendTime"), "2027-3-6");
    EXPECT_EQ(Param(timing[0], "SendDate"), "9:0:0");
    EXPECT_EQ(Param(timing[1], "SendTime"), "2027-3-7");
    EXPECT_EQ(Expanded(), (std::vector<std::string>{"13800138001=" + Greeting("王总"), "13900139002=" + Greeting("李姐"),
                                                    "13700137003=" + Greeting("赵工")}));
    // The weekend is not offered again, and Saturday's own sweep finds its day done.
    EXPECT_FALSE(PrepareWeekendGreetings(*ctx, clock));
    const std::size_t before = ReportPhones().size();

    // Saturday 09:00 passes: only Saturday's batch runs.
    Set(clock, At(2027, 3, 6, 9, 0));
    sim.Control("POST", "/control/tick");
    EXPECT_EQ(BirthdaySweep(*ctx, *client, ui, clock).result, BirthdaySweepResult::AlreadyDone);
    auto reports = ReportPhones();
    ASSERT_EQ(reports.size(), before + 1);
    EXPECT_EQ(reports.back(), "13800138001");
    Set(clock, At(2027, 3, 7, 9, 0));
    sim.Control("POST", "/control/tick");
    EXPECT_EQ(ReportPhones().size(), before + 3);
    clock.Advance(1);
    StatusSweep(*ctx, ui, clock);
    EXPECT_EQ(One("SELECT COUNT(*) FROM 发送记录表 WHERE 发送状态 = '已执行'"), "2");
}

}  // namespace
}  // namespace dovl::test
