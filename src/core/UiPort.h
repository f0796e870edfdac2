#pragma once
// What the core asks of a user interface. The desktop window implements it with Qt, the
// command-line tool prints and answers from flags, tests record and answer as scripted.
#include <string>

namespace dovl {

enum class MsgIcon { None, Information, Question, Warning, Error };

// View refresh hints sent to every open view after data changed.
enum ViewHint : int {
    kHintAddressBook = 122,   // address book or login changed
    kHintSendRecords = 123,   // a send finished
    kHintSweep = 125,         // the scheduled sweeps changed rows
    kHintFailedNumbers = 229, // failed numbers changed
    kHintConversation = 2721, // new two-way messages
};

class UiPort {
public:
    virtual ~UiPort() = default;

    // A message box with one OK button.
    virtual void MessageBox(const std::string& text, const std::string& caption, MsgIcon icon) = 0;
    // An OK/Cancel question; true for OK.
    virtual bool Question(const std::string& text, const std::string& caption, MsgIcon icon = MsgIcon::Question) = 0;
    // An OK/Cancel question before an action that destroys data; a window makes Cancel its
    // default answer so that Enter does not confirm it. Others ask it as any question.
    virtual bool DestructiveQuestion(const std::string& text, const std::string& caption,
                                     MsgIcon icon = MsgIcon::Question) {
        return Question(text, caption, icon);
    }

    // Status bar: the message pane, and the login-state pane with its online/offline icon.
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetLoginState(const std::string& text, bool online) = 0;

    // The progress bar of the status bar: shown with a range, moved, hidden.
    virtual void ProgressStart(int range) = 0;
    virtual void ProgressSet(int position) = 0;
    virtual void ProgressHide() = 0;

    // Tells every open view that data changed.
    virtual void UpdateViews(int hint) = 0;

    // A balloon of the tray icon (silently dropped where there is no tray).
    virtual void Balloon(const std::string& title, const std::string& text, MsgIcon icon, int timeoutMs) = 0;

    // The urgent-notice window: the text and one button "我知道了！"; returns when closed.
    virtual void UrgentNotice(const std::string& text) { MessageBox(text, "提示", MsgIcon::Information); }
    // A notice that closes itself after `timeoutMs` (the update announcement).
    virtual void TimedNotice(const std::string& text, const std::string& caption, int /*timeoutMs*/) {
        MessageBox(text, caption, MsgIcon::Information);
    }
};

// A port that shows nothing and answers every question with Cancel; for background work
// with no person in front of it.
class NullUiPort : public UiPort {
public:
    void MessageBox(const std::string&, const std::string&, MsgIcon) override {}
    bool Question(const std::string&, const std::string&, MsgIcon) override { return false; }
    void SetStatusText(const std::string&) override {}
    void SetLoginState(const std::string&, bool) override {}
    void ProgressStart(int) override {}
    void ProgressSet(int) override {}
    void ProgressHide() override {}
    void UpdateViews(int) override {}
    void Balloon(const std::string&, const std::string&, MsgIcon, int) override {}
};

}  // namespace dovl
