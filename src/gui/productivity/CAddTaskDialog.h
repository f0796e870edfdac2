#pragma once
// The reminder dialog ("新增短信提醒" / "修改任务提醒"): date, time, numbers and text. Its OK hands
// the values to the page's operation (checks and submission); the dialog closes only when that
// accepts them, so a refusal keeps everything as typed.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "productivity/Reminders.h"

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

namespace dovl {

class AppContext;

class CAddTaskDialog : public QDialog {
    Q_OBJECT
public:
    CAddTaskDialog(AppContext& ctx, const QString& caption, QWidget* parent = nullptr);

    void SetValues(const ReminderInput& values);
    ReminderInput Values() const;

    // The operation run on OK; true closes the dialog.
    void SetAcceptor(std::function<bool(const ReminderInput&)> acceptor) { m_accept = std::move(acceptor); }
    // "提醒号码": returns the chosen numbers (empty when cancelled).
    // Until one is set the button stays disabled.
    void SetNumberPicker(std::function<std::vector<std::string>()> picker);

    // Adds numbers to the number box, ";"-separated, each once.
    void AddNumbers(const std::vector<std::string>& numbers);
    void PickNumbers();

    QDateEdit* DateEdit() const { return m_date; }
    QTimeEdit* TimeEdit() const { return m_time; }
    QLineEdit* NumberEdit() const { return m_numbers; }
    QPlainTextEdit* TextEdit() const { return m_text; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* PickButton() const { return m_pickButton; }

    void accept() override;

private:
    void LimitText();

    AppContext& m_ctx;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
    QLineEdit* m_numbers = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_pickButton = nullptr;
    std::function<bool(const ReminderInput&)> m_accept;
    std::function<std::vector<std::string>()> m_pick;
};

}  // namespace dovl
