#include "QtUiPort.h"

#include <QApplication>
#include <QEvent>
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

// While a deferred message cannot show because an exchange runs, it tries again this often.
constexpr int kBusyRetryMs = 200;

}  // namespace

// Counts an open box for the length of its scope; the last one to close lets waiting
// messages show.
class ModalScope {
public:
    explicit ModalScope(QtUiPort& port) : m_port(port) { ++m_port.m_modalDepth; }
    ~ModalScope() {
        if (--m_port.m_modalDepth == 0) m_port.BoxClosed();
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    QtUiPort& m_port;
};

QtUiPort::QtUiPort(QObject* parent) : QObject(parent) {}

QWidget* QtUiPort::DialogParent() const { return m_frame; }

bool QtUiPort::BoxOpen() const { return m_modalDepth > 0 || QApplication::activeModalWidget() != nullptr; }

// ---------------------------------------------------------------- messages

void QtUiPort::Show(const Shown& s) {
    if (m_messageHook) {
        ModalScope scope(*this);
        m_messageHook(s);
        return;
    }
    ModalScope scope(*this);
    if (s.kind == Kind::Urgent) {
        CUrgentNoticeDialog dialog(QString::fromStdString(s.text), DialogParent());
        dialog.exec();
        return;
    }
    QMessageBox box(ToQtIcon(s.icon), QString::fromStdString(s.caption), QString::fromStdString(s.text),
                    QMessageBox::NoButton, DialogParent());
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    ok->setText(QStringLiteral("确定"));
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    // The notice closes itself; the person may close it earlier.
    if (s.kind == Kind::Timed) QTimer::singleShot(s.timeoutMs, &box, [&box] { box.done(QMessageBox::Ok); });
    box.exec();
}

bool QtUiPort::DeferIfBlocking(const Shown& s) {
    // Only background work waits: a message of the person's own operation belongs on top of
    // the box that led to it (a dialog's refusal, for example).
    if (!m_frame || !m_frame->InTick() || !BoxOpen()) return false;
    m_deferred.push_back(s);
    WatchOpenBox();
    return true;
}

void QtUiPort::MessageBox(const std::string& text, const std::string& caption, MsgIcon icon) {
    const Shown s{Kind::Message, text, caption, icon};
    if (!DeferIfBlocking(s)) Show(s);
}

void QtUiPort::UrgentNotice(const std::string& text) {
    const Shown s{Kind::Urgent, text, "", MsgIcon::None};
    if (!DeferIfBlocking(s)) Show(s);
}

void QtUiPort::TimedNotice(const std::string& text, const std::string& caption, int timeoutMs) {
    Shown s{Kind::Timed, text, caption, MsgIcon::Information};
    s.timeoutMs = timeoutMs;
    if (!DeferIfBlocking(s)) Show(s);
}

void QtUiPort::Balloon(const std::string& title, const std::string& text, MsgIcon icon, int timeoutMs) {
    // A balloon never blocks: it shows at once, whatever is open.
    if (m_messageHook) {
        m_messageHook(Shown{Kind::Balloon, text, title, icon});
        return;
    }
    if (m_frame) m_frame->ShowBalloonTip(QString::fromStdString(title), QString::fromStdString(text), icon, timeoutMs);
}

// ---------------------------------------------------------------- questions

bool QtUiPort::Ask(const Shown& s) {
    ModalScope scope(*this);
    if (m_messageHook || m_questionHook) return m_questionHook ? m_questionHook(s) : false;
    QMessageBox box(ToQtIcon(s.icon), QString::fromStdString(s.caption), QString::fromStdString(s.text),
                    QMessageBox::NoButton, DialogParent());
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    ok->setText(QStringLiteral("确定"));
    cancel->setText(QStringLiteral("取消"));
    // Enter answers with the default button and Escape always cancels. Before an action that
    // destroys data, or against a warning, the default is Cancel, and the focus starts there.
    QPushButton* preferred = (s.destructive || s.icon == MsgIcon::Warning) ? cancel : ok;
    box.setDefaultButton(preferred);
    box.setEscapeButton(cancel);
    preferred->setFocus();
    box.exec();
    return box.clickedButton() == ok;
}

bool QtUiPort::Question(const std::string& text, const std::string& caption, MsgIcon icon) {
    return Ask(Shown{Kind::Question, text, caption, icon});
}

bool QtUiPort::DestructiveQuestion(const std::string& text, const std::string& caption, MsgIcon icon) {
    Shown s{Kind::Question, text, caption, icon};
    s.destructive = true;
    return Ask(s);
}

// ---------------------------------------------------------------- waiting messages

void QtUiPort::WatchOpenBox() {
    // A window that is not a box of this port tells when it hides; boxes of this port tell
    // when their scope ends.
    QWidget* box = QApplication::activeModalWidget();
    if (!box || box == m_watched) return;
    if (m_watched) m_watched->removeEventFilter(this);
    m_watched = box;
    box->installEventFilter(this);
}

bool QtUiPort::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watched && event->type() == QEvent::Hide && !m_deferred.empty()) ScheduleFlush();
    return QObject::eventFilter(watched, event);
}

void QtUiPort::BoxClosed() {
    if (!m_deferred.empty()) ScheduleFlush();
}

void QtUiPort::TickEnded() {
    if (!m_deferred.empty()) ScheduleFlush();
}

void QtUiPort::ScheduleFlush(int delayMs) {
    if (m_flushQueued) return;
    m_flushQueued = true;
    QTimer::singleShot(delayMs, this, [this] {
        m_flushQueued = false;
        FlushDeferred();
    });
}

void QtUiPort::FlushDeferred() {
    while (!m_deferred.empty()) {
        if (BoxOpen()) {
            WatchOpenBox();  // another box is open now: wait for that one
            return;
        }
        // Not in the middle of an exchange or a tick: a box now would hold it up.
        if (m_frame && m_frame->IsBusy()) {
            ScheduleFlush(kBusyRetryMs);
            return;
        }
        const Shown s = m_deferred.front();
        m_deferred.pop_front();
        Show(s);
    }
}

// ---------------------------------------------------------------- status bar and views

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

}  // namespace dovl
