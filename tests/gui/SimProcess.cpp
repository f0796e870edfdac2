#include "SimProcess.h"

#include <QFileInfo>

#include "service/ServiceClient.h"

namespace dovl {

SimProcess::SimProcess() = default;

SimProcess::~SimProcess() {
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
    m_process.start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--state"),
                              m_tmp.filePath(QStringLiteral("sim-state.json"))});
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("dovl-sim did not start");
        return false;
    }
    // The first line names the port.
    QByteArray line;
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
    m_port = first.mid(13).toInt();
    return m_port > 0;
#endif
}

bool SimProcess::Control(const std::string& path, const std::string& json) {
    ServiceClient client(m_tmp.path().toStdString() + "/", 5000, 5000);
    std::string reply;
    return client.Post(Host() + path, json, reply) == ServiceClient::kOk;
}

}  // namespace dovl
