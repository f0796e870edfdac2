// dovl-cli send --data against dovl-sim: a workbook's rows sent through a template, the
// statistics that need --yes, and the refusals with their messages.
#include <gtest/gtest.h>

#include <fstream>

#include "ClientFixture.h"
#include "CliRun.h"

namespace dovl::test {
namespace {

using sim::Json;

// Each CLI run logs in on its own, so the simulator is told not to refuse a login while another
// one is active.
class CustomSendCliTest : public ClientTest {
protected:
    void SetUp() override {
        if (!CliBuilt()) GTEST_SKIP() << "dovl-cli is not built";
        ClientTest::SetUp();
        sim.Control("POST", "/control/config", Json{{"rejectConcurrentLogin", false}});
        std::ofstream(tmp.File("pw.txt")) << "admin123\n";
        // The number column need not come first; an empty cell stays empty.
        std::ofstream(tmp.File("data.csv")) << "姓名,手机号码,金额\n张三,13800138000,2500.5\n李四,13900139000,\n";
    }

    // Adds --yes unless told not to, so the recipient statistics are accepted; the password is
    // read from a file.
    CliRun Run(const std::string& args, bool yes = true) {
        return RunCli(tmp.Dir(), std::string(yes ? "--yes " : "") + "send --account demo001 --user admin --password-file '" +
                                     tmp.File("pw.txt") + "' " + args);
    }
    // Collects phone|text for every message the simulator noted while it handled
    // SendCustomSMS.asp.
    std::vector<std::string> Expanded() {
        std::vector<std::string> out;
        for (const Json& e : Requests("SendCustomSMS.asp"))
            for (const Json& p : sim::Items(e["notes"])) out.push_back(sim::AsString(p[0]) + "|" + sim::AsString(p[1]));
        return out;
    }
};

TEST_F(CustomSendCliTest, SendsEveryRowThroughTheTemplate) {
    const std::string data = "--data '" + tmp.File("data.csv") + "' --template '{姓名}您好，金额{金额}元'";
    // Without --yes the statistics are shown, the send is cancelled with exit 1, and nothing
    // reaches the service.
    CliRun r = Run(data, false);
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_TRUE(r.Has("本次接收者数量:2")) << r.output;
    EXPECT_TRUE(r.Has("发送已取消")) << r.output;
    EXPECT_TRUE(Requests("SendCustomSMS.asp").empty());

    r = Run(data);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(r.Has("自定义短信发送成功")) << r.output;
    // The later row comes first; an empty 金额 cell leaves nothing between the words around it, and
    // each text gains the 【演示】 signature.
    EXPECT_EQ(Expanded(), (std::vector<std::string>{"13900139000|【演示】李四您好，金额元", "13800138000|【演示】张三您好，金额2500.5元"}));

    r = Run(data + " --twice");
    EXPECT_EQ(r.code, 0) << r.output;
    // The journal is not cleared between runs: one approval comes from the send above and two from
    // --twice.
    EXPECT_EQ(Requests("CustomSMSQuery.asp").size(), 1u + 2u);
}

// Each refusal exits with 1 and a message naming its cause: a placeholder with no matching column,
// a file that cannot be opened, a sheet without the 手机号码 header.
TEST_F(CustomSendCliTest, RefusalsNameTheirCause) {
    struct Case {
        std::string args, message;
    } cases[] = {
        {"--data '" + tmp.File("data.csv") + "' --template '{姓名}{工号}'", "自定义内容检查插入数据格式有误"},
        {"--data '" + tmp.File("none.csv") + "' --template '{姓名}'", "提示: "},
        {"--data '" + tmp.File("pw.txt") + "' --template '{姓名}'", "表格第一行没有[手机号码]列！"},
    };
    for (const Case& c : cases) {
        CliRun r = Run(c.args);
        EXPECT_EQ(r.code, 1) << c.args << "\n" << r.output;
        EXPECT_TRUE(r.Has(c.message)) << c.args << "\n" << r.output;
    }
    // Leaving out --template is a usage error, 2, and none of these runs submitted a message.
    CliRun r = Run("--data '" + tmp.File("data.csv") + "'");
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_TRUE(Requests("SendCustomSMS.asp").empty());
}

}  // namespace
}  // namespace dovl::test
