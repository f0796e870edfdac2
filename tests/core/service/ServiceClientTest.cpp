// The transport against small scripted HTTP peers on loopback ports. Each peer is a raw
// socket so it can also misbehave: never answer, close in the middle of a body, send
// megabytes, or speak no HTTP at all.
#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/IniFile.h"
#include "service/ServiceClient.h"

using namespace dovl;

namespace {

// A one-connection-at-a-time HTTP peer: reads a request (headers and Content-Length body),
// records it and lets the handler answer on the socket, then closes it.
class ScriptedPeer {
public:
    using Handler = std::function<void(int fd, const std::string& request)>;

    // Binds loopback with port 0, so the system picks a free port, then reads that port back with
    // getsockname. The accept thread starts last, after the port is known and every member already
    // exists. A failed bind or listen throws, so a test never runs against a peer that is not
    // listening.
    explicit ScriptedPeer(Handler handler) : m_handler(std::move(handler)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 8) != 0)
            throw std::runtime_error("cannot listen on loopback");
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    // The stop flag is seen by Run, ReadRequest and Hold at their next 20 ms poll, so join returns
    // soon after. The listening socket is closed only after the join, so Run never polls a closed
    // descriptor.
    ~ScriptedPeer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }

    std::string Address(const std::string& path) const { return "127.0.0.1:" + std::to_string(m_port) + path; }
    int Port() const { return m_port; }
    // Returns a copy taken under the mutex, because Run appends from the peer thread while the
    // test reads.
    std::vector<std::string> Requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Connections that ended because the client closed them while the peer waited.
    int ClientCloses() const { return m_clientCloses; }
    // Waits (an event, with a generous bound) until `count` such closes were seen.
    bool WaitForClientCloses(int count) {
        // The predicate stops the wait as soon as `count` closes were counted, and returns false
        // after 10 s. Hold increments under this same mutex before notifying, so no wake-up is
        // lost.
        std::unique_lock lock(m_mutex);
        return m_closed.wait_for(lock, std::chrono::seconds(10), [&] { return m_clientCloses >= count; });
    }
    bool Stopping() const { return m_stop; }

    // Answers: the handler writes these bytes.
    static void Send(int fd, const std::string& bytes) {
        // send may write only part of the bytes, so it is repeated until all are out. MSG_NOSIGNAL
        // keeps a write to a closed connection from raising SIGPIPE and ending the test process.
        // An error just ends the answer.
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;  // the client went away
            done += static_cast<std::size_t>(n);
        }
    }
    // Builds a complete response with a Content-Length and "Connection: close". For example,
    // status 200 with body "<R/>" gives a status line "HTTP/1.1 200 OK" and "Content-Length: 4".
    static std::string Http(int status, const std::string& body, const char* reason = "OK") {
        return "HTTP/1.1 " + std::to_string(status) + " " + reason +
               "\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }
    // Keeps the connection open without answering until the client closes it.
    void Hold(int fd) {
        // Polls in 20 ms slices so that the stop flag is also seen. Incoming bytes are read and
        // thrown away. recv returning 0 or an error means the client closed the connection, and
        // only that is counted.
        while (!m_stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buf[256];
            if (::recv(fd, buf, sizeof buf, 0) <= 0) {
                std::lock_guard lock(m_mutex);
                ++m_clientCloses;
                m_closed.notify_all();
                return;
            }
        }
    }

private:
    // Connections are served one at a time: a held connection keeps the next one waiting in the
    // listen queue. The request is recorded before the handler runs, so a test sees it even while
    // the handler is holding.
    void Run() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            // A failed accept is skipped, and the loop polls again.
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            const std::string request = ReadRequest(fd);
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
            }
            m_handler(fd, request);
            ::close(fd);
        }
    }
    // Collects bytes until the header end and the declared body length have arrived. Only a copy
    // of the head is lower-cased, so "Content-Length" is found in any case while the recorded
    // request keeps its own spelling. For example, with "Content-Length: 5" the loop stops once
    // the data reaches headEnd + 4 + 5 bytes. A close or the stop flag ends it early with what was
    // read.
    std::string ReadRequest(int fd) {
        std::string data;
        while (!m_stop) {
            const std::size_t headEnd = data.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                std::string head = data.substr(0, headEnd);
                std::transform(head.begin(), head.end(), head.begin(), ::tolower);
                std::size_t length = 0;
                if (const std::size_t at = head.find("content-length:"); at != std::string::npos)
                    length = std::stoul(head.substr(at + 15));
                if (data.size() >= headEnd + 4 + length) break;
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buf[65536];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            // The client closed or the read failed: the partial request is returned as it is.
            if (n <= 0) break;
            data.append(buf, static_cast<std::size_t>(n));
        }
        return data;
    }

    // m_stop and m_clientCloses are atomics because the peer thread and the test thread both touch
    // them. m_mutex guards m_requests and pairs with m_closed, and it is mutable so that the const
    // Requests can lock it.
    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_clientCloses{0};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_closed;
    std::vector<std::string> m_requests;
};

// Each test passes its own tag, so the log files of different tests never mix.
std::string FreshDir(const std::string& tag) { return dovl::test::FreshDir("dovl_client", tag); }

std::string ReadLog(const std::string& dir) { return dovl::test::ReadSysLogFile(dir); }

// The declaration the client starts a reply at. It has no line end, so the tests can build
// expected replies by appending to it.
const std::string kXml = "<?xml version=\"1.0\" encoding=\"GBK\"?>";

// Short limits: the time-out tests wait a fraction of a second, never the real 30/60 s.
constexpr int kShortGetMs = 300;
// These are passed to ServiceClient as its GET and POST time limits.
constexpr int kShortPostMs = 400;

}  // namespace

// The byte-order mark and blanks before the declaration are dropped. The reply runs from the
// declaration to the first line feed, so "second line" is lost. The GBK body bytes come back as
// UTF-8 text. An HTTP 200 gives the result 1.
TEST(ServiceClient, GetReadsTheFirstLineFromTheXmlDeclaration) {
    // A GBK body with a byte-order mark and blanks before the declaration, over two lines.
    const std::string body = "\xEF\xBB\xBF  " + kXml + "<R><ErrorNum>0</ErrorNum><Name>\xBA\xC3</Name></R>\nsecond line";
    ScriptedPeer peer([&](int fd, const std::string&) { ScriptedPeer::Send(fd, ScriptedPeer::Http(200, body)); });
    const std::string dir = FreshDir("get");
    ServiceClient client(dir, kShortGetMs, kShortPostMs);
    // Seeded with "old" to show that a successful call replaces the reply rather than appending to
    // it.
    std::string reply = "old";
    ASSERT_EQ(client.Get(peer.Address("/qorv/GetSMSStock.asp"), "ActiveID=S1&Name=%ba%c3", reply), 1);
    EXPECT_EQ(reply, kXml + "<R><ErrorNum>0</ErrorNum><Name>好</Name></R>");

    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // rfind(..., 0) == 0 tests that the request starts with the expected request line. The query
    // is passed on exactly as given, so its escapes are not encoded a second time.
    EXPECT_EQ(requests[0].rfind("GET /qorv/GetSMSStock.asp?ActiveID=S1&Name=%ba%c3 HTTP/1.1\r\n", 0), 0u) << requests[0];
    EXPECT_NE(requests[0].find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    // GetSMSStock is not one of the logged send pages, so the log stays empty.
    EXPECT_EQ(ReadLog(dir), "");  // not a send page
}

// Without a declaration the whole first line is kept, and a CR before the LF is dropped while a
// lone CR stays. A body that starts with a line feed gives an empty reply even though a
// declaration follows. The reply starts at the first declaration in the line. Each byte that is
// not GBK becomes the same three-byte sequence, as the last case shows.
TEST(ServiceClient, RepliesWithoutDeclarationAndEmptyBodies) {
    struct Case {
        const char* name;
        std::string body;
        std::string reply;
    };
    const Case cases[] = {
        {"no declaration: the line stays whole", "  plain <R/> text\r\nnext", "  plain <R/> text"},
        {"a lone CR is text", "a\rb", "a\rb"},
        {"empty body", "", ""},
        {"line feed first", "\n" + kXml + "<R/>", ""},
        {"declaration later in the line", "abc" + kXml + "<R/>" + kXml, kXml + "<R/>" + kXml},
        {"bytes that are not GBK", "<R>\xFF\xBA</R>", "<R>\xEF\xBF\xBD\xEF\xBF\xBD</R>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh peer and client per case keep each case's connection and log apart. The handler
        // refers to `c`, which lives as long as this iteration's peer.
        ScriptedPeer peer([&](int fd, const std::string&) { ScriptedPeer::Send(fd, ScriptedPeer::Http(200, c.body)); });
        ServiceClient client(FreshDir("bodies"), kShortGetMs, kShortPostMs);
        std::string reply = "old";
        EXPECT_EQ(client.Get(peer.Address("/qorv/A.asp"), "x=1", reply), 1);
        EXPECT_EQ(reply, c.reply);
    }
}

// Post sends a form body converted to GBK, and keeps only the reply's first line, cut before
// "\r\n". ProbePost appends the whole body, line ends included, to the text already in `probe`. It
// sends no Content-Type and an empty body.
TEST(ServiceClient, PostSendsGbkBodyAndProbeReadsWholeBody) {
    const std::string body = kXml + "<R><ErrorNum>0</ErrorNum></R>\r\n<!-- line two -->\r\n";
    ScriptedPeer peer([&](int fd, const std::string&) { ScriptedPeer::Send(fd, ScriptedPeer::Http(200, body)); });
    const std::string dir = FreshDir("post");
    ServiceClient client(dir, kShortGetMs, kShortPostMs);

    std::string reply;
    ASSERT_EQ(client.Post(peer.Address("/qorv/FetchSMS.asp"), "ActiveID=S1&Note=好", reply), 1);
    EXPECT_EQ(reply, kXml + "<R><ErrorNum>0</ErrorNum></R>");

    std::string probe = "prefix:";
    ASSERT_EQ(client.ProbePost(peer.Address("/qorv/UpdateFileList.asp"), probe), 1);
    EXPECT_EQ(probe, "prefix:" + body);

    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].rfind("POST /qorv/FetchSMS.asp HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(requests[0].find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    EXPECT_NE(requests[0].find("\r\n\r\nActiveID=S1&Note=\xBA\xC3"), std::string::npos);  // GBK on the wire
    EXPECT_EQ(requests[1].rfind("POST /qorv/UpdateFileList.asp HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(requests[1].find("Content-Type"), std::string::npos);
    EXPECT_NE(requests[1].find("Content-Length: 0\r\n"), std::string::npos);
    EXPECT_EQ(ReadLog(dir), "");  // the probe is never logged
}

// Any status other than 200 is returned as the result, and every method leaves the reply
// untouched. The 300000-byte POST shows that a large form body is sent in full even when the
// status is an error.
TEST(ServiceClient, OtherStatusesLeaveTheReplyUntouched) {
    int status = 404;
    ScriptedPeer peer([&](int fd, const std::string&) {
        ScriptedPeer::Send(fd, ScriptedPeer::Http(status, kXml + "<R><ErrorNum>2001</ErrorNum></R>\n", "Err"));
    });
    const std::string dir = FreshDir("status");
    ServiceClient client(dir, kShortGetMs, kShortPostMs);
    std::string reply = "untouched";
    EXPECT_EQ(client.Get(peer.Address("/qorv/SendSMS.asp"), "ActiveID=S1", reply), 404);
    EXPECT_EQ(reply, "untouched");
    status = 500;
    EXPECT_EQ(client.Post(peer.Address("/qorv/SendMessSMS.asp"), std::string(300000, 'x'), reply), 500);
    EXPECT_EQ(reply, "untouched");
    status = 302;
    EXPECT_EQ(client.ProbePost(peer.Address("/qorv/UpdateFileList.asp"), reply), 302);
    EXPECT_EQ(reply, "untouched");
    // SendSMS.asp and SendMessSMS.asp are logged pages, but a failed exchange writes no entry.
    EXPECT_EQ(ReadLog(dir), "");  // no log entry for a failed send page
}

// Only these exact page names are logged, for GET and POST alike. "sendsms.asp" in lower case, an
// ".aspx" page and other query pages are not. One peer serves every case, while each case writes
// to its own log directory.
TEST(ServiceClient, SendPagesAreLoggedWithRequestAndReply) {
    const std::string answer = kXml + "<R><ErrorNum>2001</ErrorNum><ActiveID>S-9</ActiveID></R>";
    ScriptedPeer peer([&](int fd, const std::string&) { ScriptedPeer::Send(fd, ScriptedPeer::Http(200, answer)); });
    struct Case {
        const char* page;
        bool post;
        bool logged;
    };
    const Case cases[] = {
        {"SendSMS.asp", false, true},         {"SendMessSMS.asp", true, true},
        {"SendCustomSMS.asp", false, true},   {"MessSMSQuery.asp", true, true},
        {"HeartBeat.asp", false, false},      {"sendsms.asp", false, false},
        {"SendSMS.aspx", true, false},        {"CustomSMSQuery.asp", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const std::string dir = FreshDir("sendlog");
        ServiceClient client(dir, kShortGetMs, kShortPostMs);
        const std::string address = peer.Address(std::string("/qorv/") + c.page);
        std::string reply;
        const int code = c.post ? client.Post(address, "ActiveID=abc123&Phone=139", reply)
                                : client.Get(address, "ActiveID=abc123&Phone=139", reply);
        ASSERT_EQ(code, 1);
        const std::string log = ReadLog(dir);
        if (!c.logged) {
            EXPECT_EQ(log, "");
            continue;
        }
        // The entry opens with a dash line that carries a time stamp, so only the tail of the log
        // is compared.
        ASSERT_EQ(log.rfind("-----------", 0), 0u);
        // ActiveID is masked both in the request data and in the reply XML, and the raw value
        // appears nowhere in the log.
        const std::string entry = "\r\n请求URL：" + address + "\r\n请求数据：ActiveID=***&Phone=139\r\n返回数据：" + kXml +
                                  "<R><ErrorNum>2001</ErrorNum><ActiveID>***</ActiveID></R>\r\n\r\n";
        // std::min keeps substr valid when the log is shorter than the expected entry, so the
        // comparison fails instead of throwing.
        EXPECT_EQ(log.substr(log.size() - std::min(log.size(), entry.size())), entry);
        EXPECT_EQ(log.find("abc123"), std::string::npos);
    }
}

// The peer never answers, so every method returns 0 with the time-out text once its short limit
// passes. Only the GET and POST time-outs write a log entry, naming the 30 s and 60 s limits, and
// HeartBeat.asp is logged here although it is not logged on success. The probe's time-out writes
// none.
TEST(ServiceClient, SilentPeerTimesOutAndIsAbandoned) {
    // The handler is built before the peer exists, so it reaches the peer through this pointer.
    // The pointer is set before the first Get connects.
    std::atomic<ScriptedPeer*> self{nullptr};
    ScriptedPeer peer([&](int fd, const std::string&) { self.load()->Hold(fd); });
    self = &peer;
    const std::string dir = FreshDir("timeout");
    ServiceClient client(dir, kShortGetMs, kShortPostMs);
    int waits = 0;
    // Starts at 99 so the check below proves that the callback really ran the nested Get.
    int nested = 99;
    // The callback runs repeatedly while an exchange waits. A Get started from inside it is
    // refused with kCannotOpen instead of nesting.
    client.SetWhileWaiting([&] {
        ++waits;
        std::string inner;
        nested = client.Get(peer.Address("/qorv/HeartBeat.asp"), "", inner);  // exchanges never nest
    });

    std::string reply = "old";
    EXPECT_EQ(client.Get(peer.Address("/qorv/HeartBeat.asp"), "ActiveID=abc123", reply), 0);
    EXPECT_EQ(reply, "服务器操作超时");
    EXPECT_GE(waits, 2);
    EXPECT_EQ(nested, ServiceClient::kCannotOpen);

    reply = "old";
    EXPECT_EQ(client.Post(peer.Address("/qorv/SendMessSMS.asp"), "ActiveID=abc123&Msg=hi", reply), 0);
    EXPECT_EQ(reply, "服务器操作超时");

    reply = "old";
    EXPECT_EQ(client.ProbePost(peer.Address("/qorv/UpdateFileList.asp"), reply), 0);
    EXPECT_EQ(reply, "服务器操作超时");

    const std::string log = ReadLog(dir);
    const std::string get = "\r\n" + peer.Address("/qorv/HeartBeat.asp") +
                            " GET请求数据 ActiveID=***----------服务器无反应超时30秒退出---------------\r\n\r\n";
    const std::string post = "\r\n" + peer.Address("/qorv/SendMessSMS.asp") +
                             " POST请求数据 ActiveID=***&Msg=hi ----------服务器无反应超时60秒退出---------------\r\n\r\n";
    const std::size_t at = log.find(get);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find(post, at), std::string::npos) << log;
    // A third dash line after the POST entry would come from the probe's time-out. Finding none
    // shows that only two entries were written.
    EXPECT_EQ(log.find("-----------", log.find(post) + post.size()), std::string::npos);  // two entries only

    // Each abandoned exchange closed its connection.
    EXPECT_TRUE(peer.WaitForClientCloses(3));
    EXPECT_EQ(peer.ClientCloses(), 3);
}

// A body that ends before its Content-Length, with no complete first line, gives a code above
// kPlatformErrorBase and a non-empty error text in the reply. If the first line is complete before
// the close, the Post still succeeds with that line. No response at all, or bytes that are not
// HTTP, give kNoStatus and leave the reply untouched. None of this is logged, not even for
// SendSMS.asp.
TEST(ServiceClient, BrokenPeersGiveTheirResultCodes) {
    enum Mode { CloseMidBody, CloseAfterLine, CloseSilently, NotHttp };
    Mode mode = CloseMidBody;
    ScriptedPeer peer([&](int fd, const std::string&) {
        switch (mode) {
        case CloseMidBody:
            ScriptedPeer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + kXml + "<R>");
            break;
        case CloseAfterLine:
            ScriptedPeer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + kXml + "<R/>\nrest");
            break;
        case CloseSilently:
            break;
        case NotHttp:
            ScriptedPeer::Send(fd, "hello there\r\n\r\n");
            break;
        }
    });
    const std::string dir = FreshDir("broken");
    ServiceClient client(dir, kShortGetMs, kShortPostMs);

    std::string reply = "old";
    const int code = client.Get(peer.Address("/qorv/SendSMS.asp"), "a=1", reply);
    EXPECT_GT(code, ServiceClient::kPlatformErrorBase);  // the body could not be read whole
    EXPECT_NE(reply, "old");
    EXPECT_FALSE(reply.empty());
    // The error text put into the reply is held to at most 1023 bytes.
    EXPECT_LE(reply.size(), 1023u);

    mode = CloseAfterLine;
    reply = "old";
    EXPECT_EQ(client.Post(peer.Address("/qorv/A.asp"), "a=1", reply), 1);
    EXPECT_EQ(reply, kXml + "<R/>");

    mode = CloseSilently;
    reply = "old";
    EXPECT_EQ(client.Get(peer.Address("/qorv/A.asp"), "a=1", reply), ServiceClient::kNoStatus);
    EXPECT_EQ(reply, "old");

    mode = NotHttp;
    EXPECT_EQ(client.Post(peer.Address("/qorv/A.asp"), "a=1", reply), ServiceClient::kNoStatus);
    EXPECT_EQ(reply, "old");
    EXPECT_EQ(ReadLog(dir), "");
}

// The 5000 ms limits keep megabyte transfers from hitting a short time-out. 3 << 20 is 3145728
// bytes.
TEST(ServiceClient, LargeReplies) {
    std::string body;
    ScriptedPeer peer([&](int fd, const std::string&) { ScriptedPeer::Send(fd, ScriptedPeer::Http(200, body)); });
    ServiceClient client(FreshDir("large"), 5000, 5000);

    body = kXml + "<R>" + std::string(3 << 20, 'x') + "</R>";  // megabytes on one line
    std::string reply;
    ASSERT_EQ(client.Get(peer.Address("/qorv/A.asp"), "", reply), 1);
    EXPECT_EQ(reply, body);

    body = kXml + "<R/>\n" + std::string(3 << 20, 'y');  // megabytes after the first line
    ASSERT_EQ(client.Get(peer.Address("/qorv/A.asp"), "", reply), 1);
    // After the first line feed the rest is read and dropped, and only the first line is returned.
    EXPECT_EQ(reply, kXml + "<R/>");

    // One byte over kMaxReplyBytes with no line end: ProbePost, which keeps the whole body,
    // refuses it with an error code and a "larger than" text.
    body = std::string(ServiceClient::kMaxReplyBytes + 1, 'z');  // no end in sight: refused
    reply.clear();
    const int code = client.ProbePost(peer.Address("/qorv/A.asp"), reply);
    EXPECT_GT(code, ServiceClient::kPlatformErrorBase);
    EXPECT_NE(reply.find("larger than"), std::string::npos);
}

// A peer built and destroyed inside the block leaves a port that just had a listener and now has
// none. Every method then gives kCannotOpen, the reply stays "old", and nothing is logged.
TEST(ServiceClient, RequestsThatCannotBeOpened) {
    // A port that nobody listens on.
    int port;
    {
        ScriptedPeer closed([](int, const std::string&) {});
        port = closed.Port();
    }
    const std::string dir = FreshDir("cannot");
    ServiceClient client(dir, kShortGetMs, kShortPostMs);
    std::string reply = "old";
    const std::string refused = "127.0.0.1:" + std::to_string(port) + "/qorv/SendSMS.asp";
    EXPECT_EQ(client.Get(refused, "a=1", reply), ServiceClient::kCannotOpen);
    EXPECT_EQ(client.Post(refused, "a=1", reply), ServiceClient::kCannotOpen);
    EXPECT_EQ(client.ProbePost(refused, reply), ServiceClient::kCannotOpen);
    // Hosts that would change where the request goes, and text GBK cannot carry.
    EXPECT_EQ(client.Get("user@127.0.0.1/qorv/A.asp", "a=1", reply), ServiceClient::kCannotOpen);
    // With no "/" in the address, the "?a=" of the query lands in the host part, which is refused.
    EXPECT_EQ(client.Get("127.0.0.1", "a=/x", reply), ServiceClient::kCannotOpen);  // host "127.0.0.1?a="
    EXPECT_EQ(client.Post("", "a=1", reply), ServiceClient::kCannotOpen);
    // Request data that GBK cannot carry is refused before any connection, and LastError says so.
    EXPECT_EQ(client.Get(refused, "smile=\xF0\x9F\x98\x80", reply), ServiceClient::kCannotOpen);
    EXPECT_NE(client.LastError().find("GBK"), std::string::npos);
    EXPECT_EQ(reply, "old");
    EXPECT_EQ(ReadLog(dir), "");
}

// A space, CR, LF and "#" in the query are escaped as shown, so the request line cannot be split
// into an extra header. ":" is left as it is.
TEST(ServiceClient, UnsafeBytesInTheRequestPathAreEscaped) {
    ScriptedPeer peer([](int fd, const std::string&) { ScriptedPeer::Send(fd, ScriptedPeer::Http(200, "<R/>")); });
    ServiceClient client(FreshDir("escape"), kShortGetMs, kShortPostMs);
    std::string reply;
    ASSERT_EQ(client.Get(peer.Address("/qorv/A.asp"), "n=a b\r\nX-Injected: 1#frag", reply), 1);
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /qorv/A.asp?n=a%20b%0D%0AX-Injected:%201%23frag HTTP/1.1\r\n", 0), 0u)
        << requests[0];
    EXPECT_EQ(requests[0].find("\r\nX-Injected"), std::string::npos);
}

TEST(ServiceClient, UnwritableLogDoesNotStopTheExchange) {
    ScriptedPeer peer([](int fd, const std::string&) {
        ScriptedPeer::Send(fd, ScriptedPeer::Http(200, "<R><ErrorNum>0</ErrorNum></R>"));
    });
    const std::string dir = FreshDir("rolog");
    // A directory in the log file's place cannot be opened as a file.
    std::filesystem::create_directory(dir + "syslog.txt");  // cannot be opened as a file, even by root
    ServiceClient client(dir, kShortGetMs, kShortPostMs);
    std::string reply;
    // SendSMS.asp is a logged page, yet the failed log write changes neither the result nor the
    // reply.
    EXPECT_EQ(client.Get(peer.Address("/qorv/SendSMS.asp"), "a=1", reply), 1);
    EXPECT_EQ(reply, "<R><ErrorNum>0</ErrorNum></R>");
}

TEST(ServiceClient, ProxyCarriesRequestsAfterSetProxy) {
    ScriptedPeer proxy([](int fd, const std::string&) { ScriptedPeer::Send(fd, ScriptedPeer::Http(200, "proxied\n")); });
    ServiceClient client(FreshDir("proxy"), kShortGetMs, kShortPostMs);
    EXPECT_FALSE(client.ProxyOn());
    ASSERT_TRUE(client.SetProxy("127.0.0.1:" + std::to_string(proxy.Port()), "puser", "ppass"));
    EXPECT_TRUE(client.ProxyOn());
    std::string reply;
    // The proxy resolves the service host; this test never leaves the machine.
    ASSERT_EQ(client.ProbePost("service.example/qorv/UpdateFileList.asp", reply), 1);
    EXPECT_EQ(reply, "proxied\n");
    const auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("POST http://service.example/qorv/UpdateFileList.asp HTTP/1.1\r\n", 0), 0u)
        << requests[0];
    EXPECT_NE(requests[0].find("Proxy-Authorization: Basic cHVzZXI6cHBhc3M="), std::string::npos);

    // Refused: an empty text, an empty host, an empty port, port 0, a port above 65535, a blank in
    // the host, a non-digit in the port and a user part. The proxy is off after each failed call.
    for (const char* bad : {"", ":80", "host:", "host:0", "host:70000", "a b:80", "host:8x", "u@host:80"}) {
        EXPECT_FALSE(client.SetProxy(bad, "u", "p")) << bad;
        EXPECT_FALSE(client.ProxyOn()) << bad;
    }
    // A host without a port is accepted, with port 80.
    EXPECT_TRUE(client.SetProxy("proxy.example", "", ""));  // port 80 when none is given
}

// The check passes for any address with a host part, even one where nothing listens, and it writes
// nothing. An empty address or a path alone fails, and each failure appends an
// "InternetCheckConnection fail" entry. The one-argument constructor leaves the time limits at
// their defaults.
TEST(ServiceClient, InternetCheck) {
    const std::string dir = FreshDir("online");
    ServiceClient client(dir);
    EXPECT_TRUE(client.IsInternetConnected("127.0.0.1:8080/qorv/"));
    EXPECT_TRUE(client.IsInternetConnected("localhost"));
    EXPECT_EQ(ReadLog(dir), "");
    EXPECT_FALSE(client.IsInternetConnected(""));
    EXPECT_FALSE(client.IsInternetConnected("/qorv/"));
    const std::string log = ReadLog(dir);
    const std::string line = "\r\nInternetCheckConnection fail\r\n\r\n";
    ASSERT_GE(log.size(), line.size());
    EXPECT_EQ(log.substr(log.size() - line.size()), line);
}
