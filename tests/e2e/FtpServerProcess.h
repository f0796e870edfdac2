#pragma once
// Test helper: runs scripts/ftpd.py (a loopback FTP server) on a free port with a throw-away
// account and its own folder, for the white-list upload.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "support/TempDir.h"

namespace dovl::test {

class FtpServerProcess {
public:
    FtpServerProcess() = default;
    ~FtpServerProcess() { Stop(); }
    FtpServerProcess(const FtpServerProcess&) = delete;
    FtpServerProcess& operator=(const FtpServerProcess&) = delete;

    void Start() {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        const std::string dir = Folder();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execl(DOVL_FTPD_PATH, DOVL_FTPD_PATH, "--dir", dir.c_str(), "--user", kUser, "--password", kPassword,
                    "--port", "0", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string line;
        pollfd p{fds[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0) {
            char buf[128];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, static_cast<size_t>(n));
        }
        ::close(fds[0]);
        if (line.rfind("listening on ", 0) != 0) {
            Stop();
            throw std::runtime_error("ftpd.py did not start: " + line);
        }
        m_port = std::atoi(line.c_str() + 13);
    }

    void Stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    int Port() const { return m_port; }
    // The folder the account writes to ("/" of the FTP session), with a trailing "/".
    std::string Folder() const { return m_dir.Dir(); }

    static constexpr const char* kUser = "wltest";
    static constexpr const char* kPassword = "wl-pass-123";

private:
    TempDir m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
};

}  // namespace dovl::test
