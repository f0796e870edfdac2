#pragma once
// The application object: the start sequence (skin, single instance, data folder, databases,
// main window) and the end (skin detached, lock released).
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

class QApplication;
class QLockFile;

namespace dovl {

class AppContext;
class CMainFrame;
class QtUiPort;
class SessionServices;
class SweepServices;

class CdovlApp {
public:
    // The lock that keeps a second process from running on the same data folder.
    static constexpr const char* kLockFileName = "dovl.lock";
    static constexpr const char* kOfflineDatabase = "OffLineDB.mdb";

    explicit CdovlApp(QApplication& app);
    ~CdovlApp();

    // The start sequence. True when the main window is shown and the event loop should run;
    // false when the process ends now with ExitCode() (0 for a second instance, which ends
    // silently).
    bool InitInstance(const QStringList& arguments);
    // The end: detaches the skin and returns the process's exit code.
    int ExitInstance(int loopCode);
    int ExitCode() const { return m_exitCode; }

    AppContext* Context() const { return m_ctx.get(); }
    CMainFrame* Frame() const { return m_frame.get(); }

private:
    QApplication& m_app;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<AppContext> m_ctx;
    std::unique_ptr<QtUiPort> m_ui;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<SessionServices> m_session;
    std::unique_ptr<SweepServices> m_sweeps;
    int m_exitCode = 0;
};

}  // namespace dovl
