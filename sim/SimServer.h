#pragma once
// The HTTP face of the simulator: the service pages under "/qorv/", the control interface under
// "/control/", the journal of page requests and the injected faults. Binds 127.0.0.1 only.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "FaultTable.h"
#include "Journal.h"
#include "SimService.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace dovl::sim {

class SimServer {
public:
    SimServer(SimService& service, int tickMs, int saveIntervalMs);
    ~SimServer();

    // Binds 127.0.0.1:`port` (0 picks a free port); returns the port, or -1 on failure.
    int Bind(int port);
    // Serves until Stop(); runs the scheduler and the periodic save meanwhile.
    bool Run();
    void Stop();

private:
    void HandlePage(const httplib::Request& req, httplib::Response& res, const std::string& verb,
                    const std::string* body);
    void HandleControl(const httplib::Request& req, httplib::Response& res, const std::string& method);
    void Background();

    SimService& m_service;
    std::unique_ptr<httplib::Server> m_http;
    Journal m_journal;
    FaultTable m_faults;
    int m_tickMs;
    int m_saveIntervalMs;
    std::mutex m_bgMutex;
    std::condition_variable m_bgWake;
    bool m_stopping = false;
    std::thread m_bg;
};

}  // namespace dovl::sim
