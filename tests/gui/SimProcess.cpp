/*
 * Runs dovl-sim as a child process for one test and talks to it over loopback HTTP. Start launches
 * it with port 0 and a state file in a temporary folder, then reads the chosen port from its first
 * output line. Host, Control and Get use that port, so they mean something only after Start
 * returned true. The destructor stops a simulator that is still running.
 */
#include "SimProcess.h"

#include <QFileInfo>
#include <curl/curl.h>

#include "service/ServiceClient.h"

namespace dovl {

SimProcess::SimProcess() = default;

SimProcess::~SimProcess() {
    // Asks the simulator to stop and waits up to 5 s; if it is still running, kills it and waits
    // up to 2 s more.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool SimProcess::Start() {
#ifndef DOVL_SIM_PATH
    m_error = QStringLiteral("dovl-sim is not built");
    return false;
#else
    const QString program = QStringLiteral(DOVL_SIM_PATH);
    if (!QFileInfo(program).isExecutable()) {
        m_error = QStringLiteral("dovl-sim not found at ") + program;
        return false;
    }
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 lets the simulator choose a free port, which it then prints.
    m_process.start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--state"),
                              m_tmp.filePath(QStringLiteral("sim-state.json"))});
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("dovl-sim did not start");
        return false;
    }
    // The first line names the port.
    QByteArray line;
    // Output can arrive in pieces, so reading goes on until a whole line is there, with each wait
    // up to 10 s.
    while (!line.contains('\n')) {
        if (!m_process.waitForReadyRead(10000)) {
            m_error = QStringLiteral("dovl-sim printed no port");
            return false;
        }
        line += m_process.readAllStandardOutput();
    }
    const QByteArray first = line.left(line.indexOf('\n')).trimmed();
    if (!first.startsWith("listening on ")) {
        m_error = QStringLiteral("unexpected first line: ") + QString::fromUtf8(first);
        return false;
    }
    // 13 is the length of "listening on ", so "listening on 40123" gives 40123. A non-number gives
    // 0, and Start then returns false.
    m_port = first.mid(13).toInt();
    return m_port > 0;
#endif
}

bool SimProcess::Control(const std::string& path, const std::string& json) {
    ServiceClient client(m_tmp.path().toStdString() + "/", 5000, 5000);
    std::string reply;
    // The reply body is thrown away; only the kOk result counts.
    return client.Post(Host() + path, json, reply) == ServiceClient::kOk;
}

bool SimProcess::Get(const std::string& path, std::string& body) {
    // Straight through libcurl: the service client keeps only the XML part of a reply, and a
    // JSON body holding journaled replies would be cut.
    body.clear();
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    const std::string url = "http://" + Host() + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // The unary plus turns the captureless lambda into a plain function pointer, which curl's
    // variadic setopt needs. Returning size*n tells curl that every byte was taken.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* out) {
        static_cast<std::string*>(out)->append(data, size * n);
        return size * n;
    });
    long status = 0;
    // False on a transfer error or on any status but 200; the handle is freed in both cases.
    const bool ok = curl_easy_perform(curl) == CURLE_OK &&
                    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
    curl_easy_cleanup(curl);
    return ok;
}

}  // namespace dovl
