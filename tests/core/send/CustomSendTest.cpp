// Personalised sending without a service: the placeholder walk, the built messages and their
// counts, the preview, the template-account rule and the send command's refusals in order.
#include <gtest/gtest.h>

#include <functional>

#include "SendChecksFixture.h"
#include "send/CustomSend.h"
#include "send/CustomWorkbook.h"

using namespace dovl;

namespace {

// The clock for every send; the scheduled-time check compares against it.
const DateTime kNow{2026, 6, 1, 10, 0, 0};

CustomTable Table(std::vector<std::string> columns, std::vector<std::vector<std::string>> rows) {
    CustomTable t;
    t.columns = std::move(columns);
    for (auto& r : rows) t.AddRow(std::move(r));
    return t;
}

// MessageLength("") is checked to be 6, so the signature is counted in every message length.
MessageRuleValues SixCharSignature() {
    MessageRuleValues r;
    r.SignName = "【鸥讯演示】";  // 6 characters
    return r;
}

}  // namespace

// `used` holds the column index of each placeholder in order, repeats included: {1, 2, 1}. An
// unclosed "{" is plain text. A name runs from a "{" to the next "}", so "{姓{名}" names "姓{名" and
// is reported whole. Empty braces are refused.
TEST(CustomTemplateWalk, PlaceholdersMustNameColumns) {
    const std::vector<std::string> cols{"手机号码", "姓名", "金额"};
    struct Case {
        const char* tpl;
        bool ok;
        std::vector<int> used;
        std::string bad;
    } cases[] = {
        {"{姓名}您好，本月{金额}元，{姓名}请查收", true, {1, 2, 1}, ""},
        {"没有占位符", true, {}, ""},
        {"{手机号码}", true, {0}, ""},
        {"开了{没关", true, {}, ""},           // a "{" without "}" is plain text
        {"{姓名}{地址}", false, {}, "{地址}"},
        {"{姓{名}", false, {}, "{姓{名}"},    // from a "{" to the next "}"
        {"{}", false, {}, "{}"},
    };
    for (const Case& c : cases) {
        CustomTemplate t;
        std::string bad;
        EXPECT_EQ(CompileCustomTemplate(c.tpl, cols, t, &bad), c.ok) << c.tpl;
        if (c.ok) {
            EXPECT_EQ(t.used, c.used) << c.tpl;
        } else {
            EXPECT_EQ(bad, c.bad) << c.tpl;
        }
    }
}

// Rows are walked from the last, so row 2 supplies 13800138000 and row 0 is dropped as a repeat.
// 李四 comes second.
TEST(CustomMessages, LaterRowOfANumberWinsAndCountsOnce) {
    CustomTable t = Table({"手机号码", "姓名", "金额"}, {{"13800138000", "张三", "2500.5"},
                                                       {"13900139000", "李四", ""},
                                                       {"13800138000", "张三丰", "3000"}});
    CustomTemplate tpl;
    ASSERT_TRUE(CompileCustomTemplate("{姓名}:{金额}元", t.columns, tpl));
    auto rs = BuildCustomRecipients(tpl, t);
    ASSERT_EQ(rs.size(), 2u);
    // Walked from the last row: the later row of the repeated number is the one taken.
    EXPECT_EQ(rs[0].number, "13800138000");
    EXPECT_EQ(rs[0].message, "张三丰:3000元");
    EXPECT_EQ(rs[0].row, 2);
    EXPECT_EQ(rs[1].message, "李四:元");  // an empty cell stays empty
    MessageRuleValues rules;
    EXPECT_EQ(CountCustomMessages(rs, rules).recipients, 2);
}

// The braces inside the cell value are removed before the value is put into the message.
TEST(CustomMessages, BracesInValuesNeverReachTheMessage) {
    CustomTable t = Table({"手机号码", "姓名"}, {{"13800138000", "{王}五"}});
    CustomTemplate tpl;
    ASSERT_TRUE(CompileCustomTemplate("您好{姓名}", t.columns, tpl));
    EXPECT_EQ(BuildCustomRecipients(tpl, t)[0].message, "您好王五");
}

// Walked from the last row, rs[2] is 张三: 2 + 2 + 6 = 10. rs[1] is 欧阳小明: 4 + 2 + 6 = 12.
TEST(CustomMessages, StatisticsWithASixCharacterSignature) {
    const MessageRuleValues rules = SixCharSignature();
    ASSERT_EQ(MessageLength("", rules), 6);
    // A name and two characters: names of 2 and 4 characters give 10 and 12.
    CustomTable t = Table({"手机号码", "姓名"}, {{"13800138000", "张三"}, {"13900139000", "欧阳小明"}, {"01012345678", std::string(40, 'x')}});
    CustomTemplate tpl;
    ASSERT_TRUE(CompileCustomTemplate("{姓名}你好", t.columns, tpl));
    auto rs = BuildCustomRecipients(tpl, t);
    CustomStats s = CountCustomMessages(rs, rules);
    EXPECT_EQ(s.recipients, 3);
    EXPECT_EQ(MessageLength(rs[2].message, rules), 10);
    EXPECT_EQ(MessageLength(rs[1].message, rules), 12);
    EXPECT_EQ(s.maxLength, 48);  // 40 + 2 + 6, to a PHS number (40 per part): 2 parts
    // 1 + 1 for the two mobile numbers plus 2 for the 48-character PHS message.
    EXPECT_EQ(s.totalParts, 4);
    EXPECT_EQ(CustomStatsLines(s), (std::vector<std::string>{"本次接收者数量:3", "本次发送短信总条数:4", "本次发送短信的最大长度:48",
                                                             "分1段发送的数据:2", "分2段发送的数据:1"}));
}

// Under default rules, 70 characters split into parts of 69 and 1, each labelled "i/n>". A
// one-part message gets no parts list, and seq counts from 1.
TEST(CustomMessages, PreviewSplitsLongMessagesIntoLabelledParts) {
    MessageRuleValues rules;
    std::vector<CustomRecipient> rs{{0, "13800138000", std::string(70, 'a')}, {1, "13900139000", "短"}};
    auto rows = BuildCustomPreview(rs, rules);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].seq, 1);
    ASSERT_EQ(rows[0].parts.size(), 2u);
    EXPECT_EQ(rows[0].parts[0], "1/2>" + std::string(69, 'a'));
    EXPECT_EQ(rows[0].parts[1], "2/2>a");
    EXPECT_TRUE(rows[1].parts.empty());
}

// Fixed pieces must appear in order, and the message must end where the template ends. A
// placeholder matches any text, including none or a "，". In the last case "张，三" fills {姓名}, and
// "元" fills {金额} before the fixed "元".
TEST(AccountTemplates, FixedTextLiteralPlaceholdersAnyText) {
    const std::string tpl = "尊敬的{姓名}，您的余额为{金额}元";
    struct Case {
        const char* message;
        bool match;
    } cases[] = {
        {"尊敬的张三，您的余额为20元", true},
        {"尊敬的，您的余额为元", true},               // a placeholder may stand for nothing
        {"尊敬的张三，您的余额为20元整", false},     // text after the last fixed piece
        {"您好张三，您的余额为20元", false},
        {"尊敬的张三您的余额为20元", false},         // a fixed "，" missing
        {"尊敬的张，三，您的余额为元元", true},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchesAccountTemplate(c.message, tpl), c.match) << c.message;
    EXPECT_TRUE(MatchesAccountTemplate("固定文本", "固定文本"));
    EXPECT_FALSE(MatchesAccountTemplate("固定文本!", "固定文本"));
    // The list splits on '*' and drops whatever follows the last '*'.
    EXPECT_EQ(AccountTemplates("模板一{x}*模板二*尾巴"), (std::vector<std::string>{"模板一{x}", "模板二"}));
    EXPECT_FALSE(IsTemplateAccount("0"));
    EXPECT_TRUE(IsTemplateAccount("您好{x}*"));
}

// An empty result means the row is accepted. The number must be 11 digits starting with 1, and an
// apostrophe is refused in any cell.
TEST(CustomRows, AddRowChecks) {
    EXPECT_EQ(CheckNewCustomRow({"13800138000", "张三"}), "");
    EXPECT_EQ(CheckNewCustomRow({"01012345678", "张三"}), "手机号码格式不正确(手机为11位1开头)，请重新输入!");
    EXPECT_EQ(CheckNewCustomRow({"1380013800", "张三"}), "手机号码格式不正确(手机为11位1开头)，请重新输入!");
    EXPECT_EQ(CheckNewCustomRow({"13800138000", "O'Neil"}), "录入内容不能包含[']符号!");
    CustomTable demo;
    std::string tpl;
    LoadCustomDemo(demo, tpl);
    EXPECT_EQ(demo.rows.size(), 9u);
    CustomTemplate t;
    EXPECT_TRUE(CompileCustomTemplate(tpl, demo.columns, t));
    EXPECT_EQ(t.used, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(CustomInsertText("姓名"), "{姓名} ");
}

namespace {

// SetUp resets input, counters and agree. Each case in EachRefusalInItsOrder calls it again, so
// only that case's single change differs from a passing input.
class CustomSendChecks : public test::SendChecksTest {
protected:
    void SetUp() override {
        SendChecksTest::SetUp();
        // The 4-character signature feeds the 300/301-character arithmetic below.
        ctx->session.SignName = "【演示】";  // 4 characters
        confirmations = 0;
        input = CustomSendInput{};
        input.tpl = "  {姓名}您好  ";
        input.table = Table({"手机号码", "姓名"}, {{"13800138000", "张三"}, {"13900139000", "李四"}});
        // The callback counts calls, keeps the statistics it was shown and returns `agree`. Tests
        // can therefore tell whether a refusal came before or after the statistics, and can
        // cancel.
        input.confirm = [this](const CustomStats& s) {
            ++confirmations;
            lastStats = s;
            return agree;
        };
    }

    CustomSendOutcome Send() {
        ManualClock clock(kNow);
        return CustomSend(*ctx, *client, ui, input, clock);
    }

    CustomSendInput input;
    int confirmations = 0;
    bool agree = true;
    CustomStats lastStats;
};

}  // namespace

// Refusals with asked == false stop before the statistics are shown; the rest stop after
// confirmation. Every case must write no group rows and leave SMSStock at 1000, except the balance
// case, which set it to 3.
TEST_F(CustomSendChecks, EachRefusalInItsOrder) {
    struct Case {
        const char* name;
        std::function<void(AppContext&, CustomSendInput&)> setup;
        std::string message;  // a prefix of the expected message
        bool asked;           // the statistics were shown before the refusal
    };
    std::vector<Case> cases = {
        {"white-list account on every command", [](AppContext& c, CustomSendInput&) { c.session.UserType = "白名单用户"; },
         "白名单用户的用户只能使用普通发送功能", false},
        {"trial account held to its text",
         [](AppContext& c, CustomSendInput&) {
             c.session.UserType = "试用用户";
             c.Branding().TrilSMSKG = "1";
         },
         "为防止恶意试发非法短信", false},
        {"restricted account", [](AppContext& c, CustomSendInput&) { c.session.SecurityCode = "2"; }, "因您的帐号可能存在安全风险", false},
        {"unknown placeholder", [](AppContext&, CustomSendInput& in) { in.tpl = "{姓名}{工号}"; }, kPlaceholderMismatchMessage, false},
        {"a number starting with neither 1 nor 0",
         [](AppContext&, CustomSendInput& in) { in.table.AddRow({"23800138000", "王五"}); }, "第3行的手机号码[23800138000]格式不正确", false},
        {"text GBK cannot carry names its row",
         [](AppContext&, CustomSendInput& in) { in.table.rows[1][1] = "李\xF0\x9F\x98\x80"; },  // an emoji
         "第2行：短信内容包含无法发送的字符", false},
        {"template account without a template", [](AppContext& c, CustomSendInput&) { c.session.Template = "您好{姓名}*"; },
         "请选择短信模板", false},
        {"template account, a message off its template",
         [](AppContext& c, CustomSendInput& in) {
             c.session.Template = "您好{姓名}*";
             in.chosenTemplate = "{x}您好";
             in.table.rows[1][1] = "李四，";
             in.tpl = "{姓名}您好吗";
         },
         "模版匹配错误！！", false},
        {"301 characters", [](AppContext&, CustomSendInput& in) { in.table.rows[0][1] = std::string(295, 'x'); },
         kCustomTooLongMessage, false},
        {"offline", [](AppContext& c, CustomSendInput&) { c.session.Online = false; }, "尚未在线登录，不能进行发送操作!", true},
        {"empty template", [](AppContext&, CustomSendInput& in) { in.tpl = "   "; }, "短信内容不能为空!", true},
        {"apostrophe", [](AppContext&, CustomSendInput& in) { in.tpl = "{姓名}'s"; }, "短信发送内容不能包含[']符号!", true},
        {"scheduled not after now",
         [](AppContext&, CustomSendInput& in) {
             in.scheduled = true;
             in.at = kNow;
         },
         "定时发送的日期必须大于当前日期!", true},
        {"no rows", [](AppContext&, CustomSendInput& in) { in.table.rows.clear(); }, "短信接收列表不能为空!", true},
        {"number segment",
         [](AppContext& c, CustomSendInput& in) {
             // With the limit set to 2, the two numbers now differ only in their last digit.
             c.session.SegmentUpperLimit = 2;
             in.table.rows[1][0] = "13800138001";
         },
         "您选择的号码包含号段,本次发送非法!", true},
        {"balance, doubled for sending twice",
         [](AppContext& c, CustomSendInput& in) {
             // Two one-part messages, doubled for twice, need 4 against a stock of 3.
             c.session.SMSStock = 3;
             in.twice = true;
         },
         "本次发送所需短信条数[4]，您的短信余量不足!", true},
    };
    for (const Case& c : cases) {
        SetUp();
        c.setup(*ctx, input);
        const CustomSendOutcome out = Send();
        EXPECT_EQ(out.result, CustomSendResult::Refused) << c.name;
        // rfind at position 0 returning 0 means out.message starts with the expected prefix.
        EXPECT_EQ(out.message.rfind(c.message, 0), 0u) << c.name << ": " << out.message;
        EXPECT_EQ(confirmations, c.asked ? 1 : 0) << c.name;
        EXPECT_EQ(GroupRows(), 0) << c.name;
        EXPECT_EQ(ctx->session.SMSStock, c.message.rfind("本次发送所需", 0) == 0 ? 3 : 1000) << c.name;
    }
}

TEST_F(CustomSendChecks, ThreeHundredCharactersReachTheStatistics) {
    // A name of 294, "您好" and a 4-character signature: 300 characters, 5 parts.
    input.table.rows[0][1] = std::string(294, 'x');
    agree = false;
    const CustomSendOutcome out = Send();
    EXPECT_EQ(out.result, CustomSendResult::Cancelled);
    EXPECT_EQ(lastStats.maxLength, 300);
    // 5 parts for the 300-character message plus 1 for 李四.
    EXPECT_EQ(lastStats.totalParts, 5 + 1);
    EXPECT_EQ(GroupRows(), 0);
}

TEST_F(CustomSendChecks, TemplateAccountMismatchNamesTheRows) {
    agree = false;
    ctx->session.Template = "您好{姓名}*";
    input.chosenTemplate = "{姓名}您好";
    input.table.AddRow({"13700137000", "王五"});
    input.tpl = "{姓名}您好";
    EXPECT_EQ(Send().result, CustomSendResult::Cancelled);  // every message matches: on to the statistics
    input.tpl = "{姓名}您好吗";  // text after the template's last fixed piece
    const CustomSendOutcome out = Send();
    EXPECT_EQ(out.message, "模版匹配错误！！");
    // Each of the three messages ends in "吗" past the template's last fixed piece, so every row
    // index is listed.
    EXPECT_EQ(out.mismatchRows, (std::vector<int>{0, 1, 2}));
}

namespace {

// An empty string becomes an Empty cell and anything else a Text cell, mimicking a sheet read.
SheetTable Sheet(std::vector<std::vector<std::string>> rows) {
    SheetTable t;
    for (const auto& r : rows) {
        SheetRow row;
        for (const auto& v : r) {
            SheetCell c;
            c.kind = v.empty() ? SheetCell::Kind::Empty : SheetCell::Kind::Text;
            c.text = v;
            row.push_back(c);
        }
        t.rows.push_back(row);
    }
    return t;
}

}  // namespace

// The header row names the columns, 手机号码 is moved first, cells are trimmed and all-empty rows are
// dropped. In a mapping, each name takes the given sheet column, and -1 leaves it empty.
TEST(CustomWorkbook, SheetRowsTakeTheirColumns) {
    const SheetTable sheet = Sheet({{"姓名", "手机号码", "工资"}, {"张三", " 13800138000 ", "2500.5"}, {"", "", ""}, {"李四", "13900139000", ""}});
    CustomTable t;
    std::string error;
    // Every column under its header name, the number first; empty rows skipped, empty cells empty.
    ASSERT_TRUE(CustomTableFromSheet(sheet, t, error)) << error;
    EXPECT_EQ(t.columns, (std::vector<std::string>{"手机号码", "姓名", "工资"}));
    EXPECT_EQ(t.rows, (std::vector<std::vector<std::string>>{{"13800138000", "张三", "2500.5"}, {"13900139000", "李四", ""}}));
    // A mapping: data columns named freely, one left unmapped.
    ASSERT_TRUE(CustomTableFromSheet(sheet, {{"手机号码", 1}, {"名字", 0}, {"奖金", -1}}, t, error)) << error;
    EXPECT_EQ(t.rows[0], (std::vector<std::string>{"13800138000", "张三", ""}));
    struct Refusal {
        std::vector<CustomColumnMapping> mapping;
        const char* message;
    } refusals[] = {{{{"手机号码", -1}, {"姓名", 0}}, "手机号码字段不能为空!"}, {{{"姓名", 0}}, "[手机号码]列不能删除！"}};
    for (const Refusal& r : refusals) {
        EXPECT_FALSE(CustomTableFromSheet(sheet, r.mapping, t, error));
        EXPECT_EQ(error, r.message);
    }
    EXPECT_FALSE(CustomTableFromSheet(Sheet({{"姓名"}, {"张三"}}), t, error));
    EXPECT_EQ(error, "表格第一行没有[手机号码]列！");
    // The remembered mapping: names with its separators are left out.
    const std::string ini = MappingToIniText({{"手机号码", "电话"}, {"姓名", "名字"}, {"a|b", "c"}});
    EXPECT_EQ(ini, "手机号码=电话|姓名=名字");
    EXPECT_EQ(MappingFromIniText(ini), (std::vector<std::pair<std::string, std::string>>{{"手机号码", "电话"}, {"姓名", "名字"}}));
}
