/*
 * Runs the simulator binary as a child process for tests and talks to it over loopback HTTP. The
 * constructor makes a private temporary folder and, by default, a state path inside it. Start
 * launches the binary through StartListening and learns the port from its first output line, and
 * Stop and the destructor signal it, reap it and remove the folder. Get and Post turn UTF-8
 * parameter lists into GBK %xx queries and pass them to GetRaw and PostRaw, which send under
 * /qorv/ and keep the reply as raw bytes and UTF-8 text. Requests use the port Start sets, which
 * is 0 before it.
 */
#include "SimProcess.h"

#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/Hash.h"
#include "platform/TextCodec.h"

namespace dovl::sim::test {

namespace {

// Replaces the listed entities in order. &amp; comes last, so "&amp;lt;" becomes "&lt;" and not
// "<". p moves past each inserted text, so a produced "&" is not read again.
std::string Unescape(std::string s) {
    static const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#10;", "\n"}, {"&#13;", "\r"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += std::string_view(to).size())
            s.replace(p, std::string_view(from).size(), to);
    return s;
}

// A request that got no HTTP answer gives ok false and status 0. Otherwise the body is kept as
// received and also converted from GBK to UTF-8.
HttpReply ToReply(const httplib::Result& r) {
    HttpReply out;
    if (!r) return out;
    out.ok = true;
    out.status = r->status;
    out.bytes = r->body;
    out.text = GbkToUtf8Lenient(r->body);
    return out;
}

}  // namespace

SimProcess::SimProcess(std::string statePath) : m_statePath(std::move(statePath)) {
    // mkdtemp replaces the XXXXXX in place, which works because data() gives writable access to
    // the string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "dovl-sim-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_folder = tmpl;
    // The folder is created even when a state path is given. The destructor removes only the
    // folder.
    if (m_statePath.empty()) m_statePath = m_folder + "/state.json";
}

// Stop first so the child no longer uses the folder. The error_code form of remove_all keeps the
// destructor from throwing.
SimProcess::~SimProcess() {
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
}

// The child's stdout is redirected into a pipe, and the parent reads from it until the first line
// is complete, the pipe closes, or ten seconds pass with no data.
pid_t StartListening(const std::vector<std::string>& argv, int& port) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child ends with the test process, even when that one dies early: a stray child
        // would keep the test runner's output pipe open.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        // execv needs a null-terminated array of char*. The pointers refer into argv, which
        // outlives the call.
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string line;
    pollfd p{fds[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0) {
        char buf[256];
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    // When fork itself fails, pid is -1 and no process exists. The pid > 0 check skips kill and
    // waitpid then, and the error is still thrown.
    if (line.rfind("listening on ", 0) != 0) {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        throw std::runtime_error(argv[0] + " did not start: " + line);
    }
    // 13 is the length of "listening on ". For "listening on 40123\n", atoi reads 40123 and stops
    // at the newline.
    port = std::atoi(line.c_str() + 13);
    return pid;
}

void SimProcess::Start() {
    // Port 0 leaves the choice of a free port to the simulator, which reports it in its first
    // line.
    m_pid = StartListening({DOVL_SIM_PATH, "--port", "0", "--state", m_statePath, "--tick-ms", "50",
                            "--save-interval-ms", "100"},
                           m_port);
}

int SimProcess::Stop() {
    // m_pid is -1 before Start and after a previous Stop, so calling Stop twice signals nothing
    // the second time.
    if (m_pid <= 0) return -1;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    // A child ended by the signal itself, rather than by exit, also yields -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

HttpReply SimProcess::GetRaw(const std::string& page, const std::string& rawQuery) {
    // Each request opens a new client, so threads can send at once without sharing a connection.
    httplib::Client c("127.0.0.1", m_port);
    c.set_read_timeout(30, 0);
    c.set_url_encode(false);  // the query goes out exactly as given
    return ToReply(c.Get(("/qorv/" + page + (rawQuery.empty() ? "" : "?" + rawQuery)).c_str()));
}

HttpReply SimProcess::PostRaw(const std::string& page, const std::string& rawBody) {
    httplib::Client c("127.0.0.1", m_port);
    c.set_read_timeout(30, 0);
    // The body is posted as form data. An empty body is sent as an empty POST.
    return ToReply(c.Post(("/qorv/" + page).c_str(), rawBody, "application/x-www-form-urlencoded"));
}

HttpReply SimProcess::Get(const std::string& page, const Params& params) { return GetRaw(page, BuildQuery(params)); }
HttpReply SimProcess::Post(const std::string& page, const Params& params) { return PostRaw(page, BuildQuery(params)); }

Json SimProcess::Control(const std::string& method, const std::string& path, const Json& body, int* status) {
    httplib::Client c("127.0.0.1", m_port);
    // Any method other than "GET" is sent as a POST with the body as JSON. A GET ignores the body.
    auto r = method == "GET" ? c.Get(path.c_str()) : c.Post(path.c_str(), body.dump(), "application/json");
    // Only a failed connection throws. An HTTP error status still returns, with its code in
    // *status when asked for.
    if (!r) throw std::runtime_error("control request failed: " + path);
    if (status) *status = r->status;
    // A body that is not JSON yields a null Json instead of an exception.
    auto j = ParseJson(r->body);
    return j ? *j : Json();
}

std::string SimProcess::Login(const std::string& account, const std::string& user, const std::string& password) {
    HttpReply r = Get("Login.asp", {{"ProductName", "QORVSMS3"},
                                    {"UserID", account},
                                    {"Account", user},
                                    {"Password", PasswordHash(password)},
                                    {"UpdateTag", "1"}});
    // ActiveID is returned only when ErrorNum is "0". Any refusal, or a reply with no ErrorNum,
    // gives an empty string.
    return Field(r.text, "ErrorNum") == "0" ? Field(r.text, "ActiveID") : "";
}

std::string EncodeGbk(std::string_view utf8) {
    std::string gbk = Utf8ToGbk(utf8), out;
    static const std::string_view plain = "'!()*-./:_~";
    for (unsigned char b : gbk) {
        // The < 0x80 test keeps GBK lead and trail bytes out of isalnum, so every byte of a
        // multi-byte character is escaped.
        if (std::isalnum(b) && b < 0x80) out += static_cast<char>(b);
        else if (plain.find(static_cast<char>(b)) != std::string_view::npos) out += static_cast<char>(b);
        else {
            char buf[4];
            // Lowercase two-digit hex: a space becomes "%20", '&' becomes "%26" and '=' becomes
            // "%3d", so values cannot split the query. buf holds '%', two digits and the
            // terminator.
            std::snprintf(buf, sizeof buf, "%%%02x", b);
            out += buf;
        }
    }
    return out;
}

// Names are copied as they are and only values are encoded. Pairs keep their vector order, and an
// empty list gives an empty query.
std::string BuildQuery(const Params& params) {
    std::string q;
    for (const auto& [n, v] : params) {
        if (!q.empty()) q += '&';
        q += n + "=" + EncodeGbk(v);
    }
    return q;
}

// The password's GBK bytes are hashed, not its UTF-8, so ASCII and non-ASCII passwords alike match
// what the client sends.
std::string PasswordHash(const std::string& password) { return Sha1HexUpper(Utf8ToGbk(password)); }

std::string Field(const std::string& xml, const std::string& name) {
    size_t b = xml.find("<" + name + ">");
    if (b == std::string::npos) return "";
    // Skips "<name>", which is the name plus two bracket characters. A missing closing tag also
    // yields "", as does an element that is absent.
    b += name.size() + 2;
    size_t e = xml.find("</" + name + ">", b);
    return e == std::string::npos ? "" : Unescape(xml.substr(b, e - b));
}

bool HasElement(const std::string& xml, const std::string& name) {
    // Matches both a bare tag and a tag with attributes. Either form counts as present.
    return xml.find("<" + name + ">") != std::string::npos || xml.find("<" + name + " ") != std::string::npos;
}

// Only tags with a space after the name are taken, meaning items with attributes. Each attribute
// name runs from the space before its =" to the =". Its value ends at the next '"', so values rely
// on quotes being escaped.
std::vector<std::map<std::string, std::string>> Items(const std::string& xml, const std::string& name) {
    std::vector<std::map<std::string, std::string>> out;
    size_t pos = 0;
    while ((pos = xml.find("<" + name + " ", pos)) != std::string::npos) {
        size_t tagEnd = xml.find('>', pos);
        size_t close = xml.find("</" + name + ">", tagEnd);
        if (tagEnd == std::string::npos || close == std::string::npos) break;
        std::map<std::string, std::string> item;
        std::string attrs = xml.substr(pos + name.size() + 2, tagEnd - pos - name.size() - 2);
        size_t a = 0;
        while ((a = attrs.find("=\"", a)) != std::string::npos) {
            size_t nameStart = attrs.rfind(' ', a);
            nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
            size_t valueEnd = attrs.find('"', a + 2);
            item[attrs.substr(nameStart, a - nameStart)] = Unescape(attrs.substr(a + 2, valueEnd - a - 2));
            a = valueEnd + 1;
        }
        // The content between '>' and the closing tag, such as the phone of a report, is stored
        // under "#text".
        item["#text"] = Unescape(xml.substr(tagEnd + 1, close - tagEnd - 1));
        out.push_back(std::move(item));
        // The search resumes at the closing tag, so a later item is never matched inside an
        // earlier one.
        pos = close;
    }
    return out;
}

}  // namespace dovl::sim::test
