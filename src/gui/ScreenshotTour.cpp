#include "ScreenshotTour.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdio>

#include "CLoginView.h"
#include "CMainFrame.h"
#include "QtUiPort.h"
#include "app/AppContext.h"
#include "send/CMessageSendEx.h"
#include "send/CdovlView.h"

namespace dovl {

namespace {

// Time for layouts, fonts and the first paint to settle before a picture is taken.
constexpr int kSettleMs = 700;

const char* const kNumbers[] = {"13800000001", "13912345678"};
const char* const kMessage = "各位同事：明天上午九点在三楼会议室召开季度总结会，请准时参加。";

QString Env(const char* name) { return qEnvironmentVariable(name).trimmed(); }

}  // namespace

bool ScreenshotTour::Requested() { return !Env(kFolderVariable).isEmpty(); }

void ScreenshotTour::Start(CMainFrame& frame, QtUiPort& ui) {
    auto* tour = new ScreenshotTour(frame, ui);
    tour->Next(&ScreenshotTour::GrabLogin);
}

ScreenshotTour::ScreenshotTour(CMainFrame& frame, QtUiPort& ui)
    : QObject(&frame), m_frame(frame), m_ui(ui), m_folder(Env(kFolderVariable)) {
    // Nobody answers boxes during the tour: notices are written down, questions get Cancel.
    m_ui.SetMessageHook([this](const QtUiPort::Shown& shown) {
        m_messages << QString::fromStdString(shown.caption + ": " + shown.text);
    });
    m_ui.SetQuestionHook([this](const QtUiPort::Shown& shown) {
        m_messages << QString::fromStdString(shown.caption + ": " + shown.text + " (Cancel)");
        return false;
    });
}

void ScreenshotTour::Next(void (ScreenshotTour::*step)()) {
    QTimer::singleShot(kSettleMs, this, [this, step] { (this->*step)(); });
}

void ScreenshotTour::GrabLogin() {
    if (!m_frame.LoginView()) return Finish(false, QStringLiteral("the login view is not shown"));
    if (!Save(QStringLiteral("login.png"))) return;
    Next(&ScreenshotTour::LogIn);
}

void ScreenshotTour::LogIn() {
    CLoginView* login = m_frame.LoginView();
    auto* account = login->findChild<QLineEdit*>(QStringLiteral("account"));
    auto* user = login->findChild<QLineEdit*>(QStringLiteral("user"));
    auto* password = login->findChild<QLineEdit*>(QStringLiteral("password"));
    if (!account || !user || !password) return Finish(false, QStringLiteral("the login fields were not found"));
    account->setText(Env("DOVL_SCREENSHOT_ACCOUNT"));
    user->setText(Env("DOVL_SCREENSHOT_USER"));
    password->setText(qEnvironmentVariable("DOVL_PASSWORD"));
    login->OnLogin();  // the real exchange with the service; the frame switches views on success
    if (!m_frame.Context().session.Online || m_frame.CurrentView() != ViewKind::Send)
        return Finish(false, QStringLiteral("the login did not end online"));
    Next(&ScreenshotTour::GrabMain);
}

void ScreenshotTour::GrabMain() {
    if (!Save(QStringLiteral("main.png"))) return;
    Next(&ScreenshotTour::TypeMessage);
}

void ScreenshotTour::TypeMessage() {
    auto* view = qobject_cast<CdovlView*>(m_frame.WorkingView());
    CMessageSendEx* send = view ? view->SendScreen() : nullptr;
    if (!send) return Finish(false, QStringLiteral("the send screen is not shown"));
    for (const char* number : kNumbers) {
        send->NumberEdit()->setText(QString::fromLatin1(number));
        send->TakeTypedNumber();
    }
    QPlainTextEdit* content = send->ContentEdit();
    content->setFocus(Qt::OtherFocusReason);
    content->selectAll();
    content->insertPlainText(QString::fromUtf8(kMessage));
    Next(&ScreenshotTour::GrabSend);
}

void ScreenshotTour::GrabSend() {
    if (!Save(QStringLiteral("send.png"))) return;
    Finish(true);
}

bool ScreenshotTour::Save(const QString& name) {
    const QString path = QDir(m_folder).filePath(name);
    if (!QDir().mkpath(m_folder) || !m_frame.grab().save(path, "PNG")) {
        Finish(false, QStringLiteral("cannot write ") + path);
        return false;
    }
    std::fprintf(stderr, "dovl: wrote %s\n", qPrintable(QDir::toNativeSeparators(path)));
    return true;
}

void ScreenshotTour::Finish(bool ok, const QString& why) {
    if (!ok) {
        std::fprintf(stderr, "dovl: screenshots failed: %s\n", qPrintable(why));
        for (const QString& m : m_messages) std::fprintf(stderr, "  shown: %s\n", qPrintable(m));
    }
    m_frame.close();  // the exit sequence logs off
    QCoreApplication::exit(ok ? 0 : 1);
}

}  // namespace dovl
