#include "CliSession.h"

#include <csignal>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "app/AppContext.h"
#include "service/ServiceClient.h"
#include "service/SysLog.h"
#include "session/SessionKeeper.h"

namespace dovl::cli {
namespace {

// A signal must not wait long for a service that does not answer.
constexpr int kSignalLogoffLimitMs = 5000;

struct ArmedSession {
    std::mutex mutex;
    bool armed = false;  // a session is logged in and not yet logged off
    std::string installDir, server, activeId, account, user;
};

ArmedSession& Armed() {
    static ArmedSession s;
    return s;
}

sigset_t EndSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

[[noreturn]] void WaitForSignal() {
    const sigset_t set = EndSignals();
    int sig = 0;
    while (sigwait(&set, &sig) != 0) {}
    {
        ArmedSession& a = Armed();
        // Held while the main thread runs its own log-off: that one then completes first.
        std::lock_guard<std::mutex> lock(a.mutex);
        if (a.armed) {
            // The main thread may be in the middle of an exchange of its own: this one uses a
            // transport of its own.
            ServiceClient client(a.installDir, kSignalLogoffLimitMs, kSignalLogoffLimitMs);
            std::string reply;
            client.Get(a.server + "Logoff.asp", "ActiveID=" + a.activeId, reply);
            WriteSysLog(a.installDir, a.account + " " + a.user + " 中断退出(信号 " + std::to_string(sig) + ")");
            a.armed = false;
        }
    }
    // Open database work is rolled back by the database's journal on the next open.
    ::_exit(128 + sig);
}

}  // namespace

void InstallSignalLogoff() {
    const sigset_t set = EndSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(WaitForSignal).detach();
}

void ArmLogoff(const AppContext& ctx) {
    ArmedSession& a = Armed();
    std::lock_guard<std::mutex> lock(a.mutex);
    a.armed = ctx.session.Online && !ctx.session.ActiveID.empty();
    a.installDir = ctx.InstallDir();
    a.server = ctx.session.CurServer;
    a.activeId = ctx.session.ActiveID;
    a.account = ctx.session.Account;
    a.user = ctx.session.UserName;
}

void EndSession(AppContext& ctx, ServiceClient& client, UiPort& ui) {
    ArmedSession& a = Armed();
    // A signal from now on waits for this log-off, then ends the process.
    std::lock_guard<std::mutex> lock(a.mutex);
    SessionKeeper keeper(ctx, client, ui);
    keeper.CloseSession();
    a.armed = false;
}

}  // namespace dovl::cli
