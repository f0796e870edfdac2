#pragma once
// The UiPort of the desktop window: message boxes and questions with QMessageBox, the status
// bar, progress pane and tray of the main frame, view hints as a signal. Scripted hooks replace
// the modal boxes where no person answers (tests); a box shown through a hook still counts as
// modal, so timer ticks are skipped while it "runs".
#include <QObject>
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

    // How many message boxes or questions are open right now.
    int ModalDepth() const { return m_modalDepth; }

    void MessageBox(const std::string& text, const std::string& caption, MsgIcon icon) override;
    bool Question(const std::string& text, const std::string& caption, MsgIcon icon = MsgIcon::Question) override;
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

private:
    QWidget* DialogParent() const;
    bool Scripted(Kind kind, const std::string& text, const std::string& caption, MsgIcon icon);

    CMainFrame* m_frame = nullptr;
    MessageHook m_messageHook;
    QuestionHook m_questionHook;
    int m_modalDepth = 0;
};

}  // namespace dovl
