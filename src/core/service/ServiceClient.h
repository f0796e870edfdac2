#pragma once
// The single HTTP transport to the service pages. An address is the host followed by the
// page path without scheme ("127.0.0.1:8080/qorv/HeartBeat.asp"); it is split at its first
// "/". Request text is UTF-8 in this interface and crosses the wire in GBK; reply text
// comes back as UTF-8 (bytes that are not GBK become U+FFFD).
//
// Every exchange is synchronous for its caller and bounded by a time limit; while it waits,
// the "while waiting" callback runs on the calling thread about every 50 ms so a window can
// keep painting. Nothing is retried. When an exchange ends, whether answered, failed or
// abandoned at its limit, no transfer, socket or thread of it is left behind.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace dovl {

class ServiceClient {
public:
    // Result codes of Get, Post and ProbePost; any other value is an HTTP status other than
    // 200, or kPlatformErrorBase + a transfer error number (reply then holds its message).
    static constexpr int kOk = 1;
    static constexpr int kTimedOut = 0;
    static constexpr int kCannotOpen = -20;
    static constexpr int kNoStatus = -21;
    static constexpr int kPlatformErrorBase = 12000;

    static constexpr int kDefaultGetLimitMs = 30000;
    static constexpr int kDefaultPostLimitMs = 60000;
    // A reply body larger than this is refused (a peer sending without end must not exhaust
    // memory).
    static constexpr std::size_t kMaxReplyBytes = 16u << 20;

    // `installDir`: the program folder with its trailing "/", where syslog.txt is written.
    explicit ServiceClient(std::string installDir, int getLimitMs = kDefaultGetLimitMs,
                           int postLimitMs = kDefaultPostLimitMs);
    ~ServiceClient();
    ServiceClient(const ServiceClient&) = delete;
    ServiceClient& operator=(const ServiceClient&) = delete;

    // Called on the calling thread about every 50 ms while an exchange waits.
    void SetWhileWaiting(std::function<void()> callback) { m_whileWaiting = std::move(callback); }

    // GET address?query. Result 1: reply is the first line of the body, cut to start at
    // "<?xml version=" when that occurs. Result 0 after the GET limit: reply is
    // "服务器操作超时" and the time-out is logged. The four send pages are logged with
    // request and reply.
    int Get(const std::string& address, const std::string& query, std::string& reply);
    // POST of `body` (form-encoded) to address; as Get with the POST limit.
    int Post(const std::string& address, const std::string& body, std::string& reply);
    // The proxy test's request: POST without header or body; on 200 the whole body is
    // appended to reply. Nothing is logged.
    int ProbePost(const std::string& address, std::string& reply);

    // Sends the requests made after it through the HTTP proxy "host:port" (port 80 when
    // none is given), authenticating with user and password when a user is given. False,
    // and no proxy, for a text that does not name a host and port.
    bool SetProxy(const std::string& proxy, const std::string& user, const std::string& password);
    bool ProxyOn() const { return m_proxyOn; }

    // True when this machine has a route to the host of `address` (a host, or an address as
    // the request operations take it); a loopback host counts. Nothing is sent. False is
    // logged as "InternetCheckConnection fail".
    bool IsInternetConnected(const std::string& address);

    // Why the last request failed without an HTTP answer (for diagnostics; empty after
    // success).
    const std::string& LastError() const { return m_lastError; }

    const std::string& InstallDir() const { return m_installDir; }

private:
    struct Request;
    int Exchange(const Request& request, std::string& reply);

    std::string m_installDir;
    int m_getLimitMs;
    int m_postLimitMs;
    std::function<void()> m_whileWaiting;
    bool m_proxyOn = false;
    std::string m_proxy;
    std::string m_proxyUser;
    std::string m_proxyPassword;
    std::string m_lastError;
    bool m_busy = false;      // an exchange is waiting (its callback must not start another)
    void* m_multi = nullptr;  // the transfer engine; keeps connections for reuse
};

// Splits an address at its first "/": the host before it, the request path from it on
// ("/" when the address has none).
void SplitAddress(const std::string& address, std::string& host, std::string& object);

}  // namespace dovl
