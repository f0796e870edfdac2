#pragma once
// A data folder of its own, an application context on it, a QtUiPort whose boxes are recorded
// (questions answered as scripted) and a main frame, for one widget test.
#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CMainFrame.h"
#include "QtUiPort.h"
#include "app/AppContext.h"

namespace dovl {

class GuiFixture {
public:
    using IniLines = std::vector<std::pair<std::string, std::string>>;
    // A host where nothing listens: an exchange fails at once without leaving the machine.
    static constexpr const char* kDeadHost = "127.0.0.1:1";

    // Writes setup.ini (ServiceHost/ServiceDomain default to kDeadHost) and setupNew.ini,
    // then builds the context and opens the off-line database.
    explicit GuiFixture(IniLines setup = {}, IniLines setupNew = {});
    ~GuiFixture();

    // Builds the frame (no software-information exchange and no running timers unless asked).
    CMainFrame& Frame(FrameOptions options = Quiet());
    static FrameOptions Quiet();

    AppContext& Ctx() { return *m_ctx; }
    QtUiPort& Ui() { return m_ui; }
    const std::string& Dir() const { return m_dir; }

    // Everything the port showed, in order; Texts() keeps those of one kind.
    std::vector<QtUiPort::Shown> shown;
    std::vector<std::string> Texts(QtUiPort::Kind kind = QtUiPort::Kind::Message) const;
    // Answers of the next questions (Cancel when empty).
    std::deque<bool> answers;
    // Run inside a message or question, while it is "open" (for the busy rule).
    std::function<void()> whileShowing;

private:
    QTemporaryDir m_tmp;
    std::string m_dir;
    QtUiPort m_ui;
    std::unique_ptr<AppContext> m_ctx;
    std::unique_ptr<CMainFrame> m_frame;
};

}  // namespace dovl
