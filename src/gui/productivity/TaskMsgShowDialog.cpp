/*
 * Shows a list of due reminders one at a time in a dialog. The constructor builds the labels, a
 * read-only text box and the step buttons, then displays the first entry. Show is the one place
 * that picks an entry and updates every widget. The previous and next slots only move the index by
 * one and call it.
 */
#include "productivity/TaskMsgShowDialog.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dovl {

TaskMsgShowDialog::TaskMsgShowDialog(std::vector<DueReminder> due, QWidget* parent) : QDialog(parent), m_due(std::move(due)) {
    setWindowTitle(QStringLiteral("任务提醒"));
    m_time = new QLabel(this);
    m_position = new QLabel(this);
    m_numbers = new QLabel(this);
    m_numbers->setWordWrap(true);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_previous = new QPushButton(QStringLiteral("上一条"), this);
    m_next = new QPushButton(QStringLiteral("下一条"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    connect(m_previous, &QPushButton::clicked, this, &TaskMsgShowDialog::ShowPrevious);
    connect(m_next, &QPushButton::clicked, this, &TaskMsgShowDialog::ShowNext);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_position);
    buttons->addStretch(1);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_next);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_time);
    layout->addWidget(m_numbers);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
    resize(420, 260);
    // Showing index 0 right away fills the widgets before the dialog appears; an empty list takes
    // Show's early branch.
    Show(0);
}

void TaskMsgShowDialog::Show(int index) {
    const int count = static_cast<int>(m_due.size());
    // With no reminders the position reads zero of zero, both step buttons are disabled and
    // m_index keeps its value.
    if (count == 0) {
        m_position->setText(QStringLiteral("当前为第%1条   共有%2条").arg(0).arg(0));
        m_previous->setEnabled(false);
        m_next->setEnabled(false);
        return;
    }
    // Clamping makes stepping past either end harmless: with three reminders, Show(3) stays on
    // index 2 and Show(-1) stays on index 0.
    m_index = std::clamp(index, 0, count - 1);
    const DueReminder& r = m_due[static_cast<size_t>(m_index)];
    m_time->setText(QStringLiteral("当前提醒的时间为：%1").arg(QString::fromStdString(r.time)));
    m_position->setText(QStringLiteral("当前为第%1条   共有%2条").arg(m_index + 1).arg(count));
    m_numbers->setText(QString::fromStdString(r.number));
    m_text->setPlainText(QString::fromStdString(r.content));
    m_previous->setEnabled(m_index > 0);
    // Next is enabled only while a later entry exists, so index 1 of 3 enables it and index 2 of 3
    // does not.
    m_next->setEnabled(m_index + 1 < count);
}

void TaskMsgShowDialog::ShowPrevious() { Show(m_index - 1); }
void TaskMsgShowDialog::ShowNext() { Show(m_index + 1); }

}  // namespace dovl
