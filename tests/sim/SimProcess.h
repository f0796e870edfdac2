#pragma once
// Test helper: runs the real dovl-sim binary on a free loopback port with its own state file,
// and speaks to it the way the client does (GBK parameters, %xx-escaped) plus the JSON control
// interface.
#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Json.h"

namespace dovl::sim::test {

using Params = std::vector<std::pair<std::string, std::string>>;

struct HttpReply {
    bool ok = false;      // an HTTP answer arrived in full
    int status = 0;
    std::string bytes;    // body as received (GBK)
    std::string text;     // body as UTF-8
};

// Starts a program (argv[0] its path) that prints "listening on PORT" as its first line, reads
// the port and returns the child's pid; the child ends with the test process. Throws when the
// program does not start listening (the child is stopped then).
pid_t StartListening(const std::vector<std::string>& argv, int& port);

class SimProcess {
public:
    // An empty path gives a fresh state file in a private temporary folder.
    explicit SimProcess(std::string statePath = "");
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    void Start();
    // SIGTERM, then waits; returns the exit status (-1 when it did not exit normally).
    int Stop();
    int Port() const { return m_port; }
    const std::string& StatePath() const { return m_statePath; }
    const std::string& Folder() const { return m_folder; }

    // Values are UTF-8; they are sent as %xx escapes of their GBK bytes.
    HttpReply Get(const std::string& page, const Params& params);
    HttpReply Post(const std::string& page, const Params& params);
    HttpReply GetRaw(const std::string& page, const std::string& rawQuery);
    HttpReply PostRaw(const std::string& page, const std::string& rawBody);

    Json Control(const std::string& method, const std::string& path, const Json& body = Json::object(),
                 int* status = nullptr);

    // Logs in and returns the ActiveID (empty on refusal).
    std::string Login(const std::string& account, const std::string& user, const std::string& password);

private:
    std::string m_folder, m_statePath;
    pid_t m_pid = -1;
    int m_port = 0;
};

// The client's encoding of a parameter value: every byte outside letters, digits and ' ! ( ) * - . / : _ ~
// as %xx of the GBK text.
std::string EncodeGbk(std::string_view utf8);
std::string BuildQuery(const Params& params);
std::string PasswordHash(const std::string& password);

// Text of the first element `name` of a reply (entities decoded), "" when absent.
std::string Field(const std::string& xml, const std::string& name);
bool HasElement(const std::string& xml, const std::string& name);
// The items `name` of a reply: their attributes plus "#text" for the content.
std::vector<std::map<std::string, std::string>> Items(const std::string& xml, const std::string& name);

}  // namespace dovl::sim::test
