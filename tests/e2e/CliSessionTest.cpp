// dovl-cli against dovl-sim: every command that logged in logs off when it ends (also after a
// failure and on SIGTERM), a failed fetch is reported, and the data folder stays private.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "CliRun.h"
#include "SessionE2eFixture.h"
#include "session/ReplyFetcher.h"

namespace dovl::test {
namespace {

class CliSessionTest : public SessionE2eTest {
protected:
    void SetUp() override {
        if (!CliBuilt()) GTEST_SKIP() << "dovl-cli is not built";
        SessionE2eTest::SetUp();
        std::ofstream(tmp.File("pw.txt")) << "admin123\n";
    }

    std::string Creds() const { return " --account demo001 --user admin --password-file '" + tmp.File("pw.txt") + "'"; }

    CliRun Run(const std::string& args) { return RunCli(tmp.Dir(), args); }

    int Pages(const std::string& page) { return static_cast<int>(Requests(page).size()); }
};

// The README's example, for one user, with the service refusing a second login of a user who
// is still logged in: each command logs off, so the next one gets in at once.
TEST_F(CliSessionTest, SendThenFetchThenRecordsForOneUser) {
    CliRun send = Run("send" + Creds() + " --to 13800000001 13800000002 --text '明天上午九点开会'");
    ASSERT_EQ(send.code, 0) << send.output;
    CliRun fetch = Run("fetch" + Creds());
    ASSERT_EQ(fetch.code, 0) << fetch.output;
    EXPECT_NE(fetch.output.find("回复: 新存 0 条"), std::string::npos) << fetch.output;
    CliRun records = Run("records --account demo001");
    ASSERT_EQ(records.code, 0) << records.output;
    EXPECT_NE(records.output.find("明天上午九点开会"), std::string::npos) << records.output;
    EXPECT_EQ(Pages("Login.asp"), 2);
    EXPECT_EQ(Pages("Logoff.asp"), 2);
    EXPECT_EQ(Occurrences(Log(), "demo001 admin 正常退出"), 2);
}

// A command that fails after its login still logs off; a failed reply fetch says why and exits 1.
TEST_F(CliSessionTest, FailuresStillLogOffAndFailedFetchIsReported) {
    CliRun refused = Run("send" + Creds() + " --to 13800000001 --text '赌博'");
    EXPECT_EQ(refused.code, 1) << refused.output;
    EXPECT_EQ(Pages("Logoff.asp"), 1);

    QueueReply("demo001", "13900139000", "收到");
    Json fault;
    fault["page"] = "FetchSMS.asp";
    fault["kind"] = "noErrorNum";
    fault["times"] = 1;
    sim.Control("POST", "/control/faults", fault);
    CliRun fetch = Run("fetch" + Creds());
    EXPECT_EQ(fetch.code, 1) << fetch.output;
    const std::string failed = std::string(kReplyFetchFailedText) + ": 服务器返回的数据缺少 ErrorNum";
    EXPECT_NE(fetch.output.find("回复: " + failed), std::string::npos) << fetch.output;
    EXPECT_EQ(fetch.output.find("新存 0 条"), std::string::npos) << fetch.output;
    EXPECT_NE(Log().find("FetchSMS.asp " + failed), std::string::npos);
    EXPECT_EQ(Pages("Logoff.asp"), 2);

    CliRun login = Run("login" + Creds());
    EXPECT_EQ(login.code, 0) << login.output;
}

// SIGTERM while the command waits for the service: the session is logged off before the
// process ends with 128 + 15.
TEST_F(CliSessionTest, SigtermMidCommandLogsOff) {
    Json fault;
    fault["page"] = "FetchSMS.asp";
    fault["delayMs"] = 4000;
    fault["times"] = 1;
    sim.Control("POST", "/control/faults", fault);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const std::string dataDir = tmp.Dir(), pw = tmp.File("pw.txt");
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        if (int null = ::open("/dev/null", O_WRONLY); null >= 0) ::dup2(null, STDERR_FILENO);
        ::execl(DOVL_CLI_PATH, DOVL_CLI_PATH, "--data-dir", dataDir.c_str(), "fetch", "--account", "demo001", "--user",
                "admin", "--password-file", pw.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // The login line is written (and flushed) once the session is set to be logged off.
    std::string seen;
    char buf[512];
    for (ssize_t n; seen.find("在线登录成功") == std::string::npos && (n = ::read(out[0], buf, sizeof buf)) > 0;)
        seen.append(buf, static_cast<size_t>(n));
    ASSERT_NE(seen.find("在线登录成功"), std::string::npos) << seen;
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(out[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_EQ(Pages("Logoff.asp"), 1);
    EXPECT_NE(Log().find("demo001 admin 中断退出(信号 15)"), std::string::npos);
    CliRun login = Run("login" + Creds());
    EXPECT_EQ(login.code, 0) << login.output;
}

// The data folder and every file the program writes there are private; temporaries of an
// interrupted run are removed at start.
TEST_F(CliSessionTest, DataFolderIsPrivateAndStaleTemporariesGo) {
    ::chmod(tmp.Dir().c_str(), 0755);
    ::chmod(tmp.File("setup.ini").c_str(), 0644);
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = "demo001.mdb.compact." + std::to_string(gone);
    std::ofstream(tmp.File(stale)) << "half a copy";

    CliRun login = Run("login" + Creds());
    ASSERT_EQ(login.code, 0) << login.output;
    EXPECT_FALSE(std::filesystem::exists(tmp.File(stale)));
    EXPECT_NE(login.output.find("已删除中断操作留下的临时文件 " + stale), std::string::npos) << login.output;
    struct stat st {};
    ASSERT_EQ(::stat(tmp.Dir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(tmp.Dir())) {
        if (e.path().filename() == "pw.txt") continue;  // the test's own
        ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << e.path();
        ++files;
    }
    EXPECT_GE(files, 5);  // setup.ini, the template, the off-line and the account database, syslog.txt
}

TEST_F(CliSessionTest, RefusedInputs) {
    std::filesystem::create_directories(tmp.File("pwdir"));
    struct Case {
        std::string args;
        int code;
        const char* output;
    } cases[] = {
        {"login --account demo001 --user admin --password-file '" + tmp.File("pwdir") + "'", 2, "is a folder"},
        {"login --account QorvDB --user admin --password-file '" + tmp.File("pw.txt") + "'", 1, kReservedAccountText},
        {"records --account OffLineDB", 2, kReservedAccountText},
    };
    for (const Case& c : cases) {
        CliRun r = Run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.output), std::string::npos) << c.args << "\n" << r.output;
        EXPECT_EQ(r.output.find("登录密码不能少于6位!"), std::string::npos) << r.output;
    }
    EXPECT_EQ(Pages("Login.asp"), 0);
}

}  // namespace
}  // namespace dovl::test
