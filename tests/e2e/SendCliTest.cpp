// dovl-cli send against dovl-sim: a send that goes through, and its refusals with their exit
// codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "ClientFixture.h"

namespace dovl::test {
namespace {

using sim::Json;

struct CliRun {
    int code = -1;
    std::string output;  // standard output and error together
};

class SendCliTest : public ClientTest {
protected:
    void SetUp() override {
        if (std::string(DOVL_CLI_PATH).empty()) GTEST_SKIP() << "dovl-cli is not built";
        ClientTest::SetUp();
        // Every run logs in anew without logging off.
        sim.Control("POST", "/control/config", Json{{"rejectConcurrentLogin", false}});
        std::ofstream(tmp.File("pw.txt")) << "admin123\n";
    }

    CliRun Run(const std::string& args) {
        std::string cmd = std::string(DOVL_CLI_PATH) + " --data-dir '" + tmp.Dir() +
                          "' send --account demo001 --user admin --password-file '" + tmp.File("pw.txt") + "' " + args + " 2>&1";
        CliRun r;
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
        int status = ::pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

    std::vector<Json> Batches() {
        std::vector<Json> out;
        Json all = sim.Control("GET", "/control/journal?max=100000");
        for (const Json& e : all["entries"])
            if (e["page"].get<std::string>() == "SendMessSMS.asp") out.push_back(e);
        return out;
    }
};

TEST_F(SendCliTest, SendsToTypedAndLoadedNumbers) {
    std::ofstream(tmp.File("numbers.txt")) << "13700137000\n13800138000\nnot a number\n";
    CliRun r = Run("--to 13800138000 13900139000 --file '" + tmp.File("numbers.txt") + "' --text '周五例会改到三点'");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("发送批次 "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("号码 3 个"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("短信已发送，请查阅短信记录!"), std::string::npos) << r.output;
    auto batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    std::string phones;
    for (const Json& p : batches[0]["params"])
        if (p[0].get<std::string>() == "Phones") phones = p[1].get<std::string>();
    EXPECT_EQ(phones, "13700137000;13800138000;13900139000");  // merged, sorted, once each
}

TEST_F(SendCliTest, RefusalsExitNonZeroWithTheScreensMessage) {
    struct Case {
        const char* args;
        int code;
        const char* output;
    } cases[] = {
        {"--to 13800138000", 2, "give --text"},
        {"--to 1380013800 --text hi", 1, "手机号码格式不正确"},
        {"--text hi", 1, "请先选择短信接收者!"},
        {"--to 13800138000 --text ' '", 1, "短信内容不能为空!"},
        {"--to 13800138000 --text hi --at 2020-01-01", 1, "定时发送的日期必须大于当前日期!"},
        {"--to 13800138000 --text hi --at tomorrow", 2, "--at takes"},
        // 2 parts and no --yes: the confirmation is answered with Cancel.
        {"--to 13800138000 --text 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'", 1, "发送已取消"},
    };
    for (const Case& c : cases) {
        CliRun r = Run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.output), std::string::npos) << c.args << "\n" << r.output;
    }
    EXPECT_TRUE(Batches().empty());
}

}  // namespace
}  // namespace dovl::test
