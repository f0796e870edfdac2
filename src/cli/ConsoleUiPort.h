/*
 * ConsoleUiPort puts the UiPort calls on a terminal without ever waiting for input. Messages and
 * urgent notices always go to standard error. Questions get the answer fixed at construction.
 * Status, login state, progress and balloons are printed only when verbose. Every message text and
 * the last status text are also kept in public members for callers to read afterwards.
 */
#pragma once
// The command-line face of UiPort: messages go to standard error as "caption: text",
// questions are answered from a flag, status text is printed when verbose.
#include <iostream>
#include <string>
#include <vector>

#include "UiPort.h"

namespace dovl {

class ConsoleUiPort : public UiPort {
public:
    ConsoleUiPort(bool answerYes, bool verbose) : m_yes(answerYes), m_verbose(verbose) {}

    void MessageBox(const std::string& text, const std::string& caption, MsgIcon) override {
        // Every message text is also appended to `messages`, quiet or not, so a command can
        // inspect what the core reported after a call returns.
        std::cerr << (caption.empty() ? "" : caption + ": ") << text << "\n";
        messages.push_back(text);
    }
    bool Question(const std::string& text, const std::string& caption, MsgIcon) override {
        // The answer is fixed at construction: without --yes every confirmation is refused and the
        // operation that asked is expected to stop.
        std::cerr << caption << ": " << text << (m_yes ? " [--yes: OK]" : " [cancelled; pass --yes to confirm]") << "\n";
        return m_yes;
    }
    void SetStatusText(const std::string& text) override {
        if (m_verbose && !text.empty()) std::cerr << "… " << text << "\n";
        // `status` keeps the last text even when it is empty or nothing was printed.
        status = text;
    }
    void SetLoginState(const std::string& text, bool online) override {
        if (m_verbose) std::cerr << "… " << text << (online ? " (在线)" : " (离线)") << "\n";
    }
    void ProgressStart(int range) override { m_range = range; }
    // Progress is printed only when verbose and ProgressStart gave a positive range; the carriage
    // return rewrites one line, e.g. "3/10".
    void ProgressSet(int position) override {
        if (m_verbose && m_range > 0) std::cerr << "\r" << position << "/" << m_range << std::flush;
    }
    void ProgressHide() override {
        // Ends the progress line and resets the range, so ProgressSet prints nothing until the
        // next ProgressStart.
        if (m_verbose && m_range > 0) std::cerr << "\n";
        m_range = 0;
    }
    void UpdateViews(int) override {}
    void Balloon(const std::string& title, const std::string& text, MsgIcon, int) override {
        if (m_verbose) std::cerr << title << ": " << text << "\n";
    }
    // Printed whether or not verbose is set.
    void UrgentNotice(const std::string& text) override { std::cerr << "紧急通知: " << text << "\n"; }

    std::vector<std::string> messages;
    std::string status;

private:
    bool m_yes;
    bool m_verbose;
    int m_range = 0;
};

}  // namespace dovl
