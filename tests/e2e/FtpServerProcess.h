#pragma once
// Test helper: runs scripts/ftpd.py (a loopback FTP server) on a free port with a throw-away
// account and its own folder, for the white-list upload.
#include <signal.h>
#include <sys/wait.h>

#include <string>

#include "SimProcess.h"
#include "support/TempDir.h"

namespace dovl::test {

class FtpServerProcess {
public:
    FtpServerProcess() = default;
    ~FtpServerProcess() { Stop(); }
    FtpServerProcess(const FtpServerProcess&) = delete;
    FtpServerProcess& operator=(const FtpServerProcess&) = delete;

    void Start() {
        m_pid = sim::test::StartListening(
            {DOVL_FTPD_PATH, "--dir", Folder(), "--user", kUser, "--password", kPassword, "--port", "0"}, m_port);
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
