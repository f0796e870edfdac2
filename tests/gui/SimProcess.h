#pragma once
// dovl-sim started for one test on a free loopback port, with its state in a folder of its own.
#include <QProcess>
#include <QTemporaryDir>
#include <string>

namespace dovl {

class SimProcess {
public:
    SimProcess();
    ~SimProcess();

    // False (with the reason in Error()) when the simulator is not built or did not start.
    bool Start();
    // "127.0.0.1:PORT".
    std::string Host() const { return "127.0.0.1:" + std::to_string(m_port); }
    // POSTs a JSON body to a control path ("/control/branding"); true on HTTP 200.
    bool Control(const std::string& path, const std::string& json);
    // GETs a control path ("/control/journal") and hands back the whole body; true on HTTP 200.
    bool Get(const std::string& path, std::string& body);
    const QString& Error() const { return m_error; }

private:
    QTemporaryDir m_tmp;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};

}  // namespace dovl
