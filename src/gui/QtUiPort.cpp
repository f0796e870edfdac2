#include "QtUiPort.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "CMainFrame.h"
#include "CUrgentNoticeDialog.h"

namespace dovl {

namespace {

QMessageBox::Icon ToQtIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Counts an open box for the length of its scope.
struct ModalScope {
    explicit ModalScope(int& depth) : d(depth) { ++d; }
    ~ModalScope() { --d; }
    int& d;
};

}  // namespace

QtUiPort::QtUiPort(QObject* parent) : QObject(parent) {}

QWidget* QtUiPort::DialogParent() const { return m_frame; }

bool QtUiPort::Scripted(Kind kind, const std::string& text, const std::string& caption, MsgIcon icon) {
    if (!m_messageHook) return false;
    ModalScope scope(m_modalDepth);
    m_messageHook(Shown{kind, text, caption, icon});
    return true;
}

void QtUiPort::MessageBox(const std::string& text, const std::string& caption, MsgIcon icon) {
    if (Scripted(Kind::Message, text, caption, icon)) return;
    ModalScope scope(m_modalDepth);
    QMessageBox box(ToQtIcon(icon), QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok,
                    DialogParent());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

bool QtUiPort::Question(const std::string& text, const std::string& caption, MsgIcon icon) {
    ModalScope scope(m_modalDepth);
    if (m_messageHook || m_questionHook)
        return m_questionHook ? m_questionHook(Shown{Kind::Question, text, caption, icon}) : false;
    QMessageBox box(ToQtIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok | QMessageBox::Cancel, DialogParent());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    return box.exec() == QMessageBox::Ok;
}

void QtUiPort::SetStatusText(const std::string& text) {
    if (m_frame) m_frame->SetStatusText(QString::fromStdString(text));
}

void QtUiPort::SetLoginState(const std::string& text, bool online) {
    if (m_frame) m_frame->SetLoginState(QString::fromStdString(text), online);
}

void QtUiPort::ProgressStart(int range) {
    if (m_frame) m_frame->ProgressStart(range);
}

void QtUiPort::ProgressSet(int position) {
    if (m_frame) m_frame->ProgressSet(position);
}

void QtUiPort::ProgressHide() {
    if (m_frame) m_frame->ProgressHide();
}

void QtUiPort::UpdateViews(int hint) { emit viewsNeedUpdate(hint); }

void QtUiPort::Balloon(const std::string& title, const std::string& text, MsgIcon icon, int timeoutMs) {
    if (m_messageHook) {
        m_messageHook(Shown{Kind::Balloon, text, title, icon});
        return;
    }
    if (m_frame) m_frame->ShowBalloonTip(QString::fromStdString(title), QString::fromStdString(text), icon, timeoutMs);
}

void QtUiPort::UrgentNotice(const std::string& text) {
    if (Scripted(Kind::Urgent, text, "", MsgIcon::None)) return;
    ModalScope scope(m_modalDepth);
    CUrgentNoticeDialog dialog(QString::fromStdString(text), DialogParent());
    dialog.exec();
}

void QtUiPort::TimedNotice(const std::string& text, const std::string& caption, int timeoutMs) {
    if (Scripted(Kind::Timed, text, caption, MsgIcon::Information)) return;
    ModalScope scope(m_modalDepth);
    QMessageBox box(QMessageBox::Information, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, DialogParent());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    // The notice closes itself; the person may close it earlier.
    QTimer::singleShot(timeoutMs, &box, [&box] { box.done(QMessageBox::Ok); });
    box.exec();
}

}  // namespace dovl
