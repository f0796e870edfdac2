#pragma once
// The reminder display dialog: the reminders that have fallen due, one at a time, with its time,
// its place in the list and buttons to step back and forth.
#include <QDialog>
#include <vector>

#include "productivity/Reminders.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace dovl {

class TaskMsgShowDialog : public QDialog {
    Q_OBJECT
public:
    explicit TaskMsgShowDialog(std::vector<DueReminder> due, QWidget* parent = nullptr);

    void ShowPrevious();
    void ShowNext();
    int Current() const { return m_index; }

    QLabel* TimeLabel() const { return m_time; }
    QLabel* PositionLabel() const { return m_position; }
    QLabel* NumbersLabel() const { return m_numbers; }
    QPlainTextEdit* TextBox() const { return m_text; }
    QPushButton* PreviousButton() const { return m_previous; }
    QPushButton* NextButton() const { return m_next; }

private:
    void Show(int index);

    std::vector<DueReminder> m_due;
    int m_index = 0;
    QLabel* m_time = nullptr;
    QLabel* m_position = nullptr;
    QLabel* m_numbers = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
};

}  // namespace dovl
