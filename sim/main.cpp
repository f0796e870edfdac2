// dovl-sim: a stand-in for the message service on 127.0.0.1, for tests and the demo.
//   dovl-sim --port 0 --state FILE [--tick-ms N] [--save-interval-ms N] [--ftp-host HOST]
// Prints "listening on PORT" once it accepts connections; SIGTERM or SIGINT ends it cleanly,
// with the state written to FILE.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "SimServer.h"
#include "SimService.h"

namespace {

void Usage() {
    std::fprintf(stderr, "usage: dovl-sim --port PORT --state FILE [--tick-ms N] [--save-interval-ms N] [--ftp-host HOST]\n");
}

bool ReadInt(const char* text, int lo, int hi, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!end || *end || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int port = -1, tickMs = 500, saveMs = 1000;
    std::string statePath;
    std::string ftpHost = "127.0.0.1";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--port" && hasValue && ReadInt(argv[++i], 0, 65535, port)) continue;
        if (a == "--state" && hasValue) {
            statePath = argv[++i];
            continue;
        }
        if (a == "--ftp-host" && hasValue) {
            ftpHost = argv[++i];
            continue;
        }
        if (a == "--tick-ms" && hasValue && ReadInt(argv[++i], 1, 3600000, tickMs)) continue;
        if (a == "--save-interval-ms" && hasValue && ReadInt(argv[++i], 1, 3600000, saveMs)) continue;
        Usage();
        return 2;
    }
    if (port < 0 || statePath.empty()) {
        Usage();
        return 2;
    }

    // Signals are taken by one waiting thread, so the server stops outside any signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    dovl::sim::SimService service(statePath);
    std::string error;
    if (!service.Open(&error)) {
        std::fprintf(stderr, "dovl-sim: %s\n", error.c_str());
        return 1;
    }
    dovl::sim::SimServer server(service, tickMs, saveMs);
    int bound = server.Bind(port);
    if (bound < 0) {
        std::fprintf(stderr, "dovl-sim: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    service.SetOwnAddress("127.0.0.1:" + std::to_string(bound));
    service.SetFtpHost(ftpHost);
    if (!service.SaveIfDirty()) {
        std::fprintf(stderr, "dovl-sim: cannot write %s\n", statePath.c_str());
        return 1;
    }

    // A signal that comes before the server has started listening must not be lost: stop is
    // repeated until Run() has returned.
    std::atomic<bool> finished{false};
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        while (!finished) {
            server.Stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    std::printf("listening on %d\n", bound);
    std::fflush(stdout);
    server.Run();
    finished = true;
    pthread_kill(waiter.native_handle(), SIGTERM);  // releases the waiter when no signal came
    waiter.join();
    if (!service.Save()) {
        std::fprintf(stderr, "dovl-sim: cannot write %s\n", statePath.c_str());
        return 1;
    }
    return 0;
}
