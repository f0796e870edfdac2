/*
 * Serves the simulated service over HTTP on the loopback address. Page requests under "/qorv/" go
 * through HandlePage, which applies any fault the FaultTable gives for the page, asks SimService
 * for the reply, converts it to GBK and records the request in the Journal. "/control/" requests
 * about the journal, faults and saving are answered here; all others go to
 * SimService::HandleControl. Bind must precede Run, which starts the Background thread and blocks
 * in the library's listen loop. When that loop returns, Run stops and joins the thread, which it
 * shares with Stop through m_bgMutex, m_bgWake and m_stopping.
 */
#include "SimServer.h"

#include <httplib.h>

#include <chrono>

#include "ReplyXml.h"

namespace dovl::sim {

namespace {

// Every control answer goes through here, so control replies are always UTF-8 JSON, unlike the GBK
// page replies.
void SendJson(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(DumpJson(body), "application/json; charset=utf-8");
}

// A reply whose top element is never closed, so no XML reader accepts it.
std::string Malformed(const std::string& gbk) {
    // Cuts the text at its last "</" and adds a lone "<". For example, "<a><b>1</b></a>" becomes
    // "<a><b>1</b><". A text without any "</" just gets "<" appended.
    size_t lastClose = gbk.rfind("</");
    std::string cut = lastClose == std::string::npos ? gbk : gbk.substr(0, lastClose);
    return cut + "<";
}

// Removes everything from "<ErrorNum>" through the end of "</ErrorNum>" (11 characters). Only the
// first occurrence is removed. A reply missing either tag is returned unchanged.
std::string WithoutErrorNum(const std::string& gbk) {
    size_t b = gbk.find("<ErrorNum>");
    size_t e = gbk.find("</ErrorNum>");
    if (b == std::string::npos || e == std::string::npos) return gbk;
    return gbk.substr(0, b) + gbk.substr(e + 11);
}

}  // namespace

// Routes are registered before any bind. The page regex captures the page name as matches[1],
// which HandlePage uses as the journal's page and as the key for the service lookup.
SimServer::SimServer(SimService& service, int tickMs, int saveIntervalMs)
    : m_service(service), m_http(std::make_unique<httplib::Server>()), m_tickMs(tickMs), m_saveIntervalMs(saveIntervalMs) {
    m_http->Get(R"(/qorv/([^/]*))", [this](const httplib::Request& q, httplib::Response& r) { HandlePage(q, r, "GET", nullptr); });
    // Page bodies are read through a content reader: the library's own form parsing refuses
    // form bodies over 8 KiB, and a batch of 1000 numbers is about 12 KiB.
    m_http->Post(R"(/qorv/([^/]*))",
                 [this](const httplib::Request& q, httplib::Response& r, const httplib::ContentReader& read) {
                     std::string body;
                     read([&](const char* data, size_t len) {
                         body.append(data, len);
                         return true;
                     });
                     // The body read here is passed by pointer, because req.body stays empty when
                     // a content reader is used; HandlePage falls back to req.body only when no
                     // pointer is given.
                     HandlePage(q, r, "POST", &body);
                 });
    // The database copies that "DownloadDB.asp" names.
    m_http->Get(R"(/files/backup/([0-9A-F]+))", [this](const httplib::Request& q, httplib::Response& r) {
        std::string bytes;
        // The token captured by the regex is only upper-case hex; SimService::BackupFile checks
        // again that it belongs to an account before any file is read.
        if (!m_service.BackupFile(q.matches[1], bytes)) {
            r.status = 404;
            r.set_content("not found", "text/plain");
            return;
        }
        r.set_content(bytes, "application/octet-stream");
    });
    m_http->Get(R"(/control/.*)", [this](const httplib::Request& q, httplib::Response& r) { HandleControl(q, r, "GET"); });
    m_http->Post(R"(/control/.*)", [this](const httplib::Request& q, httplib::Response& r) { HandleControl(q, r, "POST"); });
    // Caps an uploaded body at 8 MiB; this bounds, among others, the base64 database copy that
    // "UploadDB.asp" receives.
    m_http->set_payload_max_length(8 * 1024 * 1024);
    // A reply goes out as two writes (header, body); without this the body waits for the
    // client's delayed acknowledgement (about 40 ms per request on loopback).
    m_http->set_tcp_nodelay(true);
}

SimServer::~SimServer() {
    // Stop signals both the listen loop and the background thread. The join covers the case where
    // Run never got past starting the thread, so no joinable thread is destroyed.
    Stop();
    if (m_bg.joinable()) m_bg.join();
}

int SimServer::Bind(int port) {
    if (port == 0) return m_http->bind_to_any_port("127.0.0.1");
    return m_http->bind_to_port("127.0.0.1", port) ? port : -1;
}

bool SimServer::Run() {
    // The scheduler thread starts before listening so scheduled batches run while pages are
    // served. It must exist before listen_after_bind blocks.
    m_bg = std::thread([this] { Background(); });
    bool ok = m_http->listen_after_bind();
    {
        std::lock_guard lock(m_bgMutex);
        m_stopping = true;
    }
    m_bgWake.notify_all();
    if (m_bg.joinable()) m_bg.join();
    return ok;
}

void SimServer::Stop() {
    {
        // Sets the flag under m_bgMutex for the same reason as in Run, then wakes Background at
        // once instead of letting it finish its tick.
        std::lock_guard lock(m_bgMutex);
        m_stopping = true;
    }
    m_bgWake.notify_all();
    m_http->stop();
}

// Runs scheduled batches when their time comes and writes the state when it changed.
void SimServer::Background() {
    // The first periodic save happens no earlier than one save interval after the thread starts.
    auto lastSave = std::chrono::steady_clock::now();
    std::unique_lock lock(m_bgMutex);
    while (!m_stopping) {
        // Sleeps one tick at most. A notify from Stop or Run ends the wait early; a spurious
        // wake-up only makes the tick shorter.
        m_bgWake.wait_for(lock, std::chrono::milliseconds(m_tickMs));
        if (m_stopping) break;
        // The mutex is released while the service works, so Stop and Run can set the stop flag
        // without waiting for a batch run or a file write. The service takes its own locks.
        lock.unlock();
        m_service.RunDueBatches();
        auto now = std::chrono::steady_clock::now();
        // Example: with a tick of 100 ms and a save interval of 1000 ms, SaveIfDirty is tried on
        // about every tenth tick. It writes only when a change was made since the last save.
        if (now - lastSave >= std::chrono::milliseconds(m_saveIntervalMs)) {
            m_service.SaveIfDirty();
            lastSave = now;
        }
        lock.lock();
    }
}

void SimServer::HandlePage(const httplib::Request& req, httplib::Response& res, const std::string& verb,
                           const std::string* body) {
    // Elapsed time is measured from here, so an injected delay and the service's work both count
    // in the journal entry.
    auto started = std::chrono::steady_clock::now();
    JournalEntry e;
    e.page = req.matches[1];
    e.verb = verb;
    if (verb == "GET") {
        // For GET, the journal's raw text is the query string after "?", or empty when there is
        // none; for POST, it is the whole body.
        size_t q = req.target.find('?');
        if (q != std::string::npos) e.raw = req.target.substr(q + 1);
    } else {
        e.raw = body ? *body : req.body;
    }
    // Captures e by reference and moves it into the journal. Each return path below calls it
    // exactly once, after e.status and any reply fields are filled.
    auto finish = [&] {
        e.time = m_service.NowText();
        e.elapsedUs = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
        m_journal.Add(std::move(e));
    };

    // Unknown pages are refused before a fault is taken, so a fault set for a page name the
    // service lacks is never used.
    if (!m_service.HasPage(e.page)) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        e.status = 404;
        finish();
        return;
    }
    // An injected delay always comes first, so a fault can combine a delay with a status, or with
    // a kind that alters the reply.
    std::optional<Fault> fault = m_faults.Take(e.page);
    if (fault && fault->delayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
        e.fault = "delay " + std::to_string(fault->delayMs) + "ms";
    }
    // A status fault answers without calling the service, so the request changes no simulated
    // state and the journal entry has no reply or parameters.
    if (fault && fault->status != 0) {
        res.status = fault->status;
        res.set_content("simulated failure", "text/plain");
        e.status = fault->status;
        e.fault += (e.fault.empty() ? "" : ", ") + std::string("status ") + std::to_string(fault->status);
        finish();
        return;
    }

    // The service fills e.params with the decoded form pairs. The journal keeps reply.body in
    // UTF-8, while the client receives the GBK conversion made on the next line.
    PageReply reply = m_service.HandlePage(e.page, verb, e.raw, e.params);
    std::string gbk = ToGbkLossy(reply.body);
    e.status = reply.status;
    e.reply = reply.body;
    e.notes = std::move(reply.notes);
    std::string kind = fault ? fault->kind : "";
    if (!kind.empty()) e.fault += (e.fault.empty() ? "" : ", ") + kind;
    // Only one of these two kinds can apply. Both alter the GBK bytes sent, while the journal
    // still shows the intact reply.
    if (kind == "malformed") gbk = Malformed(gbk);
    if (kind == "noErrorNum") gbk = WithoutErrorNum(gbk);
    res.status = reply.status;
    if (kind == "drop") {
        // Announce the whole reply, send half of it, then give up: the connection closes mid-reply.
        auto body = std::make_shared<std::string>(gbk);
        res.set_content_provider(body->size(), reply.contentType,
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     // The library asks for data at offset 0 first; the provider
                                     // writes half the bytes and returns true. On the next
                                     // request, the offset is past zero, and returning false ends
                                     // the response short of its announced length. A body under 2
                                     // bytes fails at once.
                                     if (offset > 0 || body->size() < 2) return false;
                                     sink.write(body->data(), body->size() / 2);
                                     return true;
                                 });
    } else {
        res.set_content(gbk, reply.contentType);
    }
    finish();
}

void SimServer::HandleControl(const httplib::Request& req, httplib::Response& res, const std::string& method) {
    const std::string& path = req.path;
    std::string why;
    if (path == "/control/journal" && method == "GET") {
        // A missing or non-numeric "since" reads as 0 and a missing "max" as 100000. A "max" of
        // zero or less is raised to 1, so at least one entry can come back.
        long long since = req.has_param("since") ? std::atoll(req.get_param_value("since").c_str()) : 0;
        long long max = req.has_param("max") ? std::atoll(req.get_param_value("max").c_str()) : 100000;
        SendJson(res, 200, m_journal.Since(since, max > 0 ? static_cast<size_t>(max) : 1));
        return;
    }
    if (path == "/control/journal/clear" && method == "POST") {
        m_journal.Clear();
        SendJson(res, 200, Json{{"ok", true}});
        return;
    }
    if (path == "/control/faults") {
        if (method == "POST") {
            // The body must be a JSON object; its "page" member names the page that the fault is
            // attached to. Set reports its own reason for a refusal, which is sent back with
            // status 400.
            auto in = ParseJson(req.body, &why);
            if (!in || !in->is_object()) return SendJson(res, 400, Json{{"error", "bad JSON: " + why}});
            if (!m_faults.Set(AsString(Member(*in, "page")), *in, &why))
                return SendJson(res, 400, Json{{"error", why}});
        }
        SendJson(res, 200, m_faults.ToJson());
        return;
    }
    if (path == "/control/faults/clear" && method == "POST") {
        // An empty body counts as "{}". A body that fails to parse is treated like one without a
        // page, so Clear receives an empty name.
        auto in = ParseJson(req.body.empty() ? "{}" : req.body, &why);
        m_faults.Clear(in ? AsString(Member(*in, "page")) : "");
        SendJson(res, 200, m_faults.ToJson());
        return;
    }
    if (path == "/control/save" && method == "POST") {
        SendJson(res, 200, Json{{"saved", m_service.Save()}});
        return;
    }
    // A reset also clears every injected fault, using the same empty page name as an unqualified
    // clear, and then falls through so the service resets its state.
    if (path == "/control/reset" && method == "POST") m_faults.Clear("");
    ControlReply r = m_service.HandleControl(method, path, req.body);
    SendJson(res, r.status, r.body);
}

}  // namespace dovl::sim
