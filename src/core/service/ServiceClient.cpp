/*
 * Sends HTTP GET and POST requests to the service with libcurl and reduces each answer to the text
 * its callers parse. Get, Post and ProbePost convert their UTF-8 text to GBK, split the address
 * into host and path, and pass a Request to Exchange. Exchange builds one easy handle and drives
 * it through the client's multi handle on the calling thread until it ends or its time limit
 * passes. It returns kOk, the HTTP status, or one of the class's own codes with m_lastError set.
 * Ordinary requests keep only the first line of a 200 reply; probes keep the whole body. SetProxy
 * stores the proxy every later Exchange uses.
 */
#include "service/ServiceClient.h"

#include <curl/curl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/TextCodec.h"
#include "service/SysLog.h"

namespace dovl {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kTimeoutReply = "服务器操作超时";
constexpr const char* kFormContentType = "Content-Type: application/x-www-form-urlencoded";
constexpr std::size_t kMaxErrorText = 1023;

void GlobalInit() {
    static std::once_flag once;
    // Runs at most once per process, however many clients are built, and before any handle is
    // made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A host as it may stand in an address: a name, an IPv4 or bracketed IPv6 address, an
// optional ":port". Anything else (user info, a query, blanks) could change where the
// request goes, so it is refused.
bool IsValidHost(const std::string& host) {
    // Only letters, digits and . - _ : [ ] pass, so an "@", "/", "?" or blank anywhere refuses the
    // host. How the brackets and colons are arranged is not checked.
    if (host.empty()) return false;
    for (unsigned char c : host) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ':' || c == '[' || c == ']') continue;
        return false;
    }
    return true;
}

// The request path as the peer receives it: bytes a URL cannot carry literally (controls,
// blanks, bytes above 0x7E, and the few that would end or split the path) as %XX escapes.
// Text built with EncodeParamValue passes unchanged.
std::string EscapeForUrl(const std::string& object) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(object.size());
    for (unsigned char c : object) {
        // Each such byte becomes "%" and two upper-case hex digits: a blank gives "%20", a GBK
        // byte 0xB0 gives "%B0". "%", "?", "&" and "=" pass unchanged, so escapes already made and
        // the query's structure stay as they are.
        if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}#", c) != nullptr) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool EndsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The pages whose requests and replies go to the log.
bool IsSendPage(const std::string& address) {
    return EndsWith(address, "SendMessSMS.asp") || EndsWith(address, "SendCustomSMS.asp") ||
           EndsWith(address, "MessSMSQuery.asp") || EndsWith(address, "SendSMS.asp");
}

bool IsConnectError(CURLcode code) {
    // These codes mean no connection was made, which Exchange reports as kCannotOpen rather than
    // kNoStatus.
    return code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
           code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_URL_MALFORMAT;
}

// What the write callback collects of one transfer.
struct Transfer {
    CURL* easy = nullptr;
    bool firstLineOnly = true;
    bool statusSeen = false;
    // Set when OnData refused the first chunk because of the status, so Exchange does not treat
    // the abort as a read failure.
    bool stoppedNon200 = false;  // the status is not 200: the body is not wanted
    bool lineDone = false;       // the first line is complete: the rest is not read
    bool tooLarge = false;
    std::string body;
};

// Runs for each chunk of the body. On the first chunk it reads the status; a status other than 200
// returns 0, which makes libcurl abort with a write error before any body is kept. In first-line
// mode it keeps the bytes before the first line feed and also returns 0 to end the transfer,
// marked by lineDone. The size limit counts only kept bytes.
size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t len = size * count;
    if (!t->statusSeen) {
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        t->statusSeen = true;
        if (status != 200) {
            t->stoppedNon200 = true;
            return 0;
        }
    }
    size_t take = len;
    const char* lf = nullptr;
    if (t->firstLineOnly) {
        lf = static_cast<const char*>(std::memchr(data, '\n', len));
        // The line feed is not kept. For "OK\r\nmore" take is 3, keeping "OK\r"; Exchange drops
        // the CR later.
        if (lf) take = static_cast<size_t>(lf - data);
    }
    if (t->body.size() + take > ServiceClient::kMaxReplyBytes) {
        t->tooLarge = true;
        return 0;
    }
    t->body.append(data, take);
    if (lf) {
        t->lineDone = true;
        return 0;  // stop: the rest of the body is not read
    }
    return len;
}

// Releases everything of one transfer, whatever way the exchange ends.
struct TransferGuard {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    bool added = false;
    // The handle leaves the multi handle before it is cleaned up. The header list is freed last
    // because the easy handle refers to it until then.
    ~TransferGuard() {
        if (added) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
};

// Loopback names never go through a proxy from the environment.
std::string NoProxyList() {
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* env = std::getenv(name); env && *env) {
            list += ',';
            list += env;
            break;
        }
    }
    return list;
}

}  // namespace

struct ServiceClient::Request {
    std::string host;    // GBK
    std::string object;  // GBK, from the leading "/"
    bool post = false;
    bool probe = false;  // ProbePost: no header, whole body, no logging
    std::string body;    // GBK
    // Milliseconds until Exchange gives up; a negative value counts as 0.
    int limitMs = 0;
};

void SplitAddress(const std::string& address, std::string& host, std::string& object) {
    // The host is everything before the first "/", the object everything from it on. "h/a.asp?x=1"
    // gives host "h" and object "/a.asp?x=1"; with no "/" the object is "/".
    const std::size_t slash = address.find('/');
    if (slash == std::string::npos) {
        host = address;
        object = "/";
    } else {
        host = address.substr(0, slash);
        object = address.substr(slash);
    }
}

ServiceClient::ServiceClient(std::string installDir, int getLimitMs, int postLimitMs)
    : m_installDir(std::move(installDir)), m_getLimitMs(getLimitMs), m_postLimitMs(postLimitMs) {
    GlobalInit();
    // When curl_multi_init fails, m_multi stays null and Exchange refuses every request.
    m_multi = curl_multi_init();
}

ServiceClient::~ServiceClient() {
    if (m_multi) curl_multi_cleanup(static_cast<CURLM*>(m_multi));
}

int ServiceClient::Exchange(const Request& req, std::string& reply) {
    m_lastError.clear();
    // Each refusal before the handle is built sets m_lastError and returns kCannotOpen, with reply
    // untouched.
    if (m_busy) {
        // A callback of a waiting exchange asked for another one: exchanges never nest.
        m_lastError = "another exchange is running";
        return kCannotOpen;
    }
    if (!m_multi) {
        m_lastError = "transfer engine not available";
        return kCannotOpen;
    }
    if (!IsValidHost(req.host)) {
        m_lastError = "invalid host in address";
        return kCannotOpen;
    }
    CURLM* multi = static_cast<CURLM*>(m_multi);
    // Declared before the guard: the transfer may touch them until the guard releases it.
    Transfer transfer;
    // Probes collect the whole body; every other request keeps only its first line.
    transfer.firstLineOnly = !req.probe;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    TransferGuard guard;
    guard.multi = multi;
    guard.easy = curl_easy_init();
    if (!guard.easy) {
        m_lastError = "cannot create a request";
        return kCannotOpen;
    }
    CURL* easy = guard.easy;

    transfer.easy = easy;

    // The handle is also limited to plain http below. PATH_AS_IS sends "../" segments as written
    // instead of resolving them.
    const std::string url = "http://" + req.host + EscapeForUrl(req.object);
    if (req.probe) {
        // An empty "Content-Type:" removes that header from a probe. Every other request declares
        // a form body.
        guard.headers = curl_slist_append(guard.headers, "Content-Type:");
    } else {
        guard.headers = curl_slist_append(guard.headers, kFormContentType);
    }
    // An empty Expect header stops libcurl from waiting for "100-continue" before it sends a POST
    // body.
    if (guard.headers && req.post) guard.headers = curl_slist_append(guard.headers, "Expect:");
    std::string proxyUrl;
    std::string noProxy;
    // ok starts false when a header append failed. From there, each setopt runs only while every
    // earlier one succeeded.
    bool ok = guard.headers != nullptr;
    ok = ok && curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_USERAGENT, "dovl") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HTTPHEADER, guard.headers) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnData) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer) == CURLE_OK;
    if (ok && req.post) {
        // POSTFIELDS points at req.body rather than copying it. req outlives the transfer because
        // Exchange waits for the transfer or abandons it before returning.
        ok = curl_easy_setopt(easy, CURLOPT_POST, 1L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size())) ==
                 CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_POSTFIELDS, req.body.data()) == CURLE_OK;
    }
    // With a proxy set, an empty NOPROXY sends every host, loopback included, through it. Without
    // one, a proxy from the environment may still apply, but never to loopback names or the
    // no_proxy hosts.
    if (ok && m_proxyOn) {
        proxyUrl = "http://" + m_proxy;
        ok = curl_easy_setopt(easy, CURLOPT_PROXY, proxyUrl.c_str()) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_NOPROXY, "") == CURLE_OK;
        if (ok && !m_proxyUser.empty()) {
            ok = curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, m_proxyUser.c_str()) == CURLE_OK &&
                 curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, m_proxyPassword.c_str()) == CURLE_OK;
        }
    } else if (ok) {
        noProxy = NoProxyList();
        ok = curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.c_str()) == CURLE_OK;
    }
    if (!ok || curl_multi_add_handle(multi, easy) != CURLM_OK) {
        m_lastError = "cannot open the request";
        return kCannotOpen;
    }
    guard.added = true;

    // Drive the transfer on this thread until it ends or the limit passes.
    struct BusyFlag {
        // m_busy stays set for the whole wait and is cleared on every return by the destructor. A
        // m_whileWaiting callback that calls Get or Post is therefore refused instead of
        // re-entering the multi handle.
        bool& flag;
        explicit BusyFlag(bool& f) : flag(f) { flag = true; }
        ~BusyFlag() { flag = false; }
    } busy(m_busy);
    const auto start = SteadyClock::now();
    const auto deadline = start + std::chrono::milliseconds(std::max(0, req.limitMs));
    auto lastCallback = start;
    bool done = false;
    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        const CURLMcode mc = curl_multi_perform(multi, &running);
        int left = 0;
        // Every pending message is drained, but only the DONE message of this handle ends the
        // wait.
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                done = true;
                result = msg->data.result;
            }
        }
        if (done) break;
        // A failure of the multi handle itself is reported as a send error, with the multi code's
        // text as the message.
        if (mc != CURLM_OK) {
            done = true;
            result = CURLE_SEND_ERROR;
            std::snprintf(errorBuffer, sizeof errorBuffer, "%s", curl_multi_strerror(mc));
            break;
        }
        const auto now = SteadyClock::now();
        if (now >= deadline) break;
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // Sleeps at most 50 ms, or the time left plus one. The added millisecond keeps the poll
        // from being zero-length when under a millisecond remains, so the deadline check is
        // reached.
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min<long long>(50, remaining + 1)), nullptr);
        // The callback runs at most once per 50 ms, however often the poll wakes early.
        if (m_whileWaiting && SteadyClock::now() - lastCallback >= std::chrono::milliseconds(50)) {
            m_whileWaiting();
            lastCallback = SteadyClock::now();
        }
    }

    if (!done) {
        // The reply becomes a fixed text the caller can show, while the code says time-out.
        reply = kTimeoutReply;
        m_lastError = "no answer within the time limit";
        return kTimedOut;  // the guard abandons the transfer and closes its connection
    }

    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // A transfer that OnData stopped after the first line counts as read, even though libcurl
    // reports a write error for it. A stop for a non-200 status falls through to the status checks
    // below.
    const bool bodyRead = result == CURLE_OK || transfer.lineDone;
    if (!bodyRead && !transfer.stoppedNon200) {
        std::string message = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
        if (transfer.tooLarge) message = "reply larger than " + std::to_string(kMaxReplyBytes) + " bytes";
        if (status == 0) {
            // No answer at all: the connection or the send failed, or what came back was no
            // HTTP answer whose status could be read.
            m_lastError = message;
            // Probes and connection failures give kCannotOpen; any other failure with no status
            // gives kNoStatus.
            return req.probe || IsConnectError(result) ? kCannotOpen : kNoStatus;
        }
        if (status == 200) {
            // The answer is 200 but its text could not be read whole.
            m_lastError = message;
            if (message.size() > kMaxErrorText) message.resize(kMaxErrorText);
            reply = message;
            // The libcurl code is offset by kPlatformErrorBase so it cannot be confused with an
            // HTTP status. A reply over the limit, for example, returns the base plus
            // CURLE_WRITE_ERROR, with the size message as reply.
            return kPlatformErrorBase + static_cast<int>(result);
        }
    }
    if (status == 0) {
        m_lastError = "no HTTP status in the answer";
        return kNoStatus;
    }
    // Any other status is returned as the code itself, with reply left as the caller passed it.
    if (status != 200) return static_cast<int>(status);

    std::string text = GbkToUtf8Lenient(transfer.body);
    if (req.probe) {
        // A probe appends to the caller's reply instead of replacing it.
        reply += text;
        return kOk;
    }
    // One text line: a CR LF line end is dropped whole.
    if (transfer.lineDone && !text.empty() && text.back() == '\r') text.pop_back();
    const std::size_t xml = text.find("<?xml version=");
    // Text before an XML declaration is dropped so the reply starts at "<?xml". A declaration at
    // position 0, or none at all, leaves the text unchanged.
    if (xml != std::string::npos && xml > 0) text.erase(0, xml);
    reply = std::move(text);
    return kOk;
}

int ServiceClient::Get(const std::string& address, const std::string& query, std::string& reply) {
    Request req;
    std::string gbk, why;
    // Address and query are joined with "?" and converted as one text. A character GBK cannot hold
    // refuses the request before any connection.
    if (!TryUtf8ToGbk(address + "?" + query, gbk, &why)) {
        m_lastError = "request text cannot be sent in GBK: " + why;
        return kCannotOpen;
    }
    SplitAddress(gbk, req.host, req.object);
    req.limitMs = m_getLimitMs;
    const int code = Exchange(req, reply);
    // Only a time-out, or a successful exchange with one of the send pages, is written to the log.
    if (code == kTimedOut) {
        WriteSysLog(m_installDir,
                    address + " GET请求数据 " + query + "----------服务器无反应超时30秒退出---------------");
    } else if (code == kOk && IsSendPage(address)) {
        WriteSysLog(m_installDir, "请求URL：" + address + "\n请求数据：" + query + "\n返回数据：" + reply);
    }
    return code;
}

int ServiceClient::Post(const std::string& address, const std::string& body, std::string& reply) {
    Request req;
    std::string gbkAddress, why;
    // The address and body are converted separately; why holds the reason from whichever
    // conversion failed.
    if (!TryUtf8ToGbk(address, gbkAddress, &why) || !TryUtf8ToGbk(body, req.body, &why)) {
        m_lastError = "request text cannot be sent in GBK: " + why;
        return kCannotOpen;
    }
    SplitAddress(gbkAddress, req.host, req.object);
    req.post = true;
    req.limitMs = m_postLimitMs;
    const int code = Exchange(req, reply);
    if (code == kTimedOut) {
        WriteSysLog(m_installDir,
                    address + " POST请求数据 " + body + " ----------服务器无反应超时60秒退出---------------");
    } else if (code == kOk && IsSendPage(address)) {
        WriteSysLog(m_installDir, "请求URL：" + address + "\n请求数据：" + body + "\n返回数据：" + reply);
    }
    return code;
}

int ServiceClient::ProbePost(const std::string& address, std::string& reply) {
    Request req;
    std::string gbk, why;
    if (!TryUtf8ToGbk(address, gbk, &why)) {
        m_lastError = "request text cannot be sent in GBK: " + why;
        return kCannotOpen;
    }
    SplitAddress(gbk, req.host, req.object);
    req.post = true;
    req.probe = true;
    // Bounded like any POST: a proxy that never answers must not hang the settings screen.
    req.limitMs = m_postLimitMs;
    // A probe sends no body and is never logged, whatever the outcome.
    return Exchange(req, reply);
}

bool ServiceClient::SetProxy(const std::string& proxy, const std::string& user, const std::string& password) {
    // The old proxy is cleared first, so a refused value leaves no proxy at all rather than the
    // previous one.
    m_proxyOn = false;
    m_proxy.clear();
    m_proxyUser.clear();
    m_proxyPassword.clear();
    std::string hostPort = proxy;
    std::string host = proxy;
    std::string port;
    const std::size_t colon = proxy.rfind(':');
    // The last colon splits host and port unless a "]" follows it, which keeps a bracketed IPv6
    // address whole. "proxy:8080" gives host "proxy" and port "8080"; "[::1]" gets no port and
    // becomes "[::1]:80".
    if (colon != std::string::npos && proxy.find(']', colon) == std::string::npos) {
        host = proxy.substr(0, colon);
        port = proxy.substr(colon + 1);
    }
    if (host.empty() || !IsValidHost(host)) return false;
    if (port.empty()) {
        if (colon != std::string::npos && proxy.find(']', colon) == std::string::npos) return false;  // "host:"
        hostPort = host + ":80";
    } else {
        // At most five digits, then a range check: "host:0" and "host:70000" are both refused.
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
        const int value = std::atoi(port.c_str());
        if (value < 1 || value > 65535) return false;
    }
    m_proxy = hostPort;
    m_proxyUser = user;
    m_proxyPassword = password;
    m_proxyOn = true;
    return true;
}

bool ServiceClient::IsInternetConnected(const std::string& address) {
    std::string host, object;
    SplitAddress(address, host, object);
    // Brackets are stripped, or a single ":port" is cut off. A host with two or more colons is
    // taken as a bare IPv6 address and left whole; an unclosed "[" gives an empty host and so
    // false.
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        host = close == std::string::npos ? std::string() : host.substr(1, close - 1);
    } else if (const std::size_t colon = host.find(':');
               colon != std::string::npos && host.find(':', colon + 1) == std::string::npos) {
        host.resize(colon);
    }
    bool connected = false;
    if (!host.empty()) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* list = nullptr;
        // Each resolved address gets a datagram socket. true means some address has a route, not
        // that the service answers.
        if (getaddrinfo(host.c_str(), "80", &hints, &list) == 0) {
            // Connecting a datagram socket sends nothing; it succeeds when a route exists.
            for (addrinfo* ai = list; ai && !connected; ai = ai->ai_next) {
                const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
                if (fd < 0) continue;
                connected = ::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0;
                ::close(fd);
            }
            freeaddrinfo(list);
        }
    }
    if (!connected) WriteSysLog(m_installDir, "InternetCheckConnection fail");
    return connected;
}

}  // namespace dovl
