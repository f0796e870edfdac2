/*
 * Builds a self-contained client for one widget test: setup files in a temporary folder, and an
 * application context with the off-line database open. The QtUiPort's message and question hooks
 * record every box into shown. Questions take scripted answers front first, and whileShowing runs
 * inside a box so a test can act while it is open. The frame is built on the first Frame call and
 * reused after that.
 */
#include "GuiFixture.h"

#include <QtTest>

#include "platform/IniFile.h"

namespace dovl {

namespace {

void WriteIni(const std::string& path, const GuiFixture::IniLines& lines) {
    IniFile ini(path);
    for (const auto& [key, value] : lines) ini.WriteString("section", key, value);
}

bool Has(const GuiFixture::IniLines& lines, const std::string& key) {
    for (const auto& kv : lines)
        if (kv.first == key) return true;
    return false;
}

}  // namespace

GuiFixture::GuiFixture(IniLines setup, IniLines setupNew) {
    m_dir = m_tmp.path().toStdString() + "/";
    // Service hosts the test does not set point at kDeadHost, so no exchange leaves the machine.
    if (!Has(setup, "ServiceHost")) setup.emplace_back("ServiceHost", kDeadHost);
    if (!Has(setup, "ServiceDomain")) setup.emplace_back("ServiceDomain", kDeadHost);
    WriteIni(m_dir + "setup.ini", setup);
    if (!setupNew.empty()) WriteIni(m_dir + "setupNew.ini", setupNew);

    m_ui.SetMessageHook([this](const QtUiPort::Shown& s) {
        shown.push_back(s);
        // Balloons never run whileShowing; other messages and every question do.
        if (whileShowing && s.kind != QtUiPort::Kind::Balloon) whileShowing();
    });
    m_ui.SetQuestionHook([this](const QtUiPort::Shown& s) {
        shown.push_back(s);
        if (whileShowing) whileShowing();
        // When no scripted answer is left, the answer is false.
        if (answers.empty()) return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    });
    m_ctx = std::make_unique<AppContext>(m_dir);
    std::string error;
    if (!m_ctx->EnsureDatabases(&error)) qWarning("EnsureDatabases: %s", error.c_str());
    if (!m_ctx->OpenAppDatabase("OffLineDB.mdb", m_ui)) qWarning("cannot open the off-line database");
    m_ctx->session.DbFileName = "OffLineDB.mdb";
}

GuiFixture::~GuiFixture() {
    // The frame, built on the context, is destroyed before the context.
    m_frame.reset();
    m_ctx.reset();
}

FrameOptions GuiFixture::Quiet() {
    FrameOptions o;
    o.fetchSoftwareInfo = false;
    o.startTimers = false;
    o.trayAvailable = false;
    o.getLimitMs = 5000;
    o.postLimitMs = 5000;
    return o;
}

CMainFrame& GuiFixture::Frame(FrameOptions options) {
    // The options count only on the first call; later calls return the same frame.
    if (!m_frame) m_frame = std::make_unique<CMainFrame>(*m_ctx, m_ui, options);
    return *m_frame;
}

std::vector<std::string> GuiFixture::Texts(QtUiPort::Kind kind) const {
    std::vector<std::string> out;
    for (const auto& s : shown)
        if (s.kind == kind) out.push_back(s.text);
    return out;
}

}  // namespace dovl
