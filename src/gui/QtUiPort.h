#pragma once
// The UiPort of the desktop window: message boxes and questions with QMessageBox, the status
// bar, progress pane and tray of the main frame, view hints as a signal. Scripted hooks replace
// the modal boxes where no person answers (tests); a box shown through a hook still counts as
// open while it "runs".
//
// Background work keeps running while a box is open. A message that a timer tick wants to show
// while another box is open waits, and shows once that box has closed, so the tick is never
// held up by a second box; balloons and the reply pop-up show at once.
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <string>

#include "UiPort.h"

class QWidget;

namespace dovl {

class CMainFrame;

class QtUiPort : public QObject, public UiPort {
    Q_OBJECT
public:
    enum class Kind { Message, Question, Urgent, Timed, Balloon };
    struct Shown {
        Kind kind;
        std::string text;
        std::string caption;  // the balloon's title for Kind::Balloon
        MsgIcon icon;
        bool destructive = false;  // a question whose default answer is Cancel
        int timeoutMs = 0;         // Kind::Timed
    };
    using MessageHook = std::function<void(const Shown&)>;
    using QuestionHook = std::function<bool(const Shown&)>;

    explicit QtUiPort(QObject* parent = nullptr);

    // The frame that holds the status bar, the progress pane and the tray; the parent of boxes.
    void SetFrame(CMainFrame* frame) { m_frame = frame; }
    // When set, messages (also urgent and timed notices and balloons) go to the hook instead
    // of a window, and questions are answered by the question hook (Cancel when it is unset).
    void SetMessageHook(MessageHook hook) { m_messageHook = std::move(hook); }
    void SetQuestionHook(QuestionHook hook) { m_questionHook = std::move(hook); }

    // How many message boxes or questions of this port are open right now.
    int ModalDepth() const { return m_modalDepth; }
    // True while a box of this port or any other modal window is open.
    bool BoxOpen() const;
    // Messages of background work waiting for an open box to close.
    size_t DeferredCount() const { return m_deferred.size(); }
    // A timer tick has ended: messages it left waiting show when nothing else is open.
    void TickEnded();

    void MessageBox(const std::string& text, const std::string& caption, MsgIcon icon) override;
    bool Question(const std::string& text, const std::string& caption, MsgIcon icon = MsgIcon::Question) override;
    bool DestructiveQuestion(const std::string& text, const std::string& caption,
                             MsgIcon icon = MsgIcon::Question) override;
    void SetStatusText(const std::string& text) override;
    void SetLoginState(const std::string& text, bool online) override;
    void ProgressStart(int range) override;
    void ProgressSet(int position) override;
    void ProgressHide() override;
    void UpdateViews(int hint) override;
    void Balloon(const std::string& title, const std::string& text, MsgIcon icon, int timeoutMs) override;
    void UrgentNotice(const std::string& text) override;
    void TimedNotice(const std::string& text, const std::string& caption, int timeoutMs) override;

signals:
    // Every open view refreshes on this (hints 122, 123, 125, 229, 2721).
    void viewsNeedUpdate(int hint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ModalScope;
    QWidget* DialogParent() const;
    // Shows a message-like notice now (box or hook).
    void Show(const Shown& s);
    // True when the notice was kept back until the open box closes.
    bool DeferIfBlocking(const Shown& s);
    bool Ask(const Shown& s);
    void BoxClosed();
    void WatchOpenBox();
    void ScheduleFlush(int delayMs = 0);
    void FlushDeferred();

    CMainFrame* m_frame = nullptr;
    MessageHook m_messageHook;
    QuestionHook m_questionHook;
    int m_modalDepth = 0;
    std::deque<Shown> m_deferred;
    QPointer<QWidget> m_watched;
    bool m_flushQueued = false;
};

}  // namespace dovl
