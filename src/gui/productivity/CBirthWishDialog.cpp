/*
 * Offers to send this weekend's birthday greetings. It shows a disabled calendar on today's date,
 * the question text from WeekendGreetings, and send and cancel buttons. accept submits through
 * SubmitWeekendGreetings, adds up the amount charged, and stays open when the result is TooCostly.
 * reject marks the weekend done unless a submission already went through.
 */
#include "CBirthWishDialog.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Skin.h"

namespace dovl {

CBirthWishDialog::CBirthWishDialog(AppContext& ctx, ServiceClient& client, UiPort& ui, WeekendGreetings greetings,
                                   const DateTime& today, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_client(client), m_ui(ui), m_greetings(std::move(greetings)) {
    setWindowTitle(QStringLiteral("周末生日祝福提示"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Skin::DialogColor());
    setPalette(pal);
    setAutoFillBackground(true);

    // The month calendar is only shown: today, the weekend ahead.
    m_calendar = new QCalendarWidget(this);
    m_calendar->setSelectedDate(QDate(today.year, today.month, today.day));
    // Disabled so the calendar only displays the date and cannot be changed.
    m_calendar->setEnabled(false);
    m_question = new QLabel(QString::fromStdString(m_greetings.QuestionText()), this);
    m_question->setWordWrap(true);
    m_send = new QPushButton(QStringLiteral("确定发送"), this);
    m_cancel = new QPushButton(QStringLiteral("取消发送"), this);
    // The default button, so Enter sends.
    m_send->setDefault(true);
    connect(m_send, &QPushButton::clicked, this, &CBirthWishDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CBirthWishDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_send);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_calendar);
    layout->addWidget(m_question);
    layout->addLayout(buttons);
}

void CBirthWishDialog::accept() {
    // Reset for each attempt; m_charged keeps the total over every press of "确定发送".
    long long charged = 0;
    m_result = SubmitWeekendGreetings(m_ctx, m_client, m_ui, m_greetings, &charged);
    m_charged += charged;
    // Too small a balance keeps the dialog open with its message.
    if (m_result == WeekendSubmitResult::TooCostly) return;
    // Recorded so a later reject skips MarkWeekendDone.
    m_submitted = true;
    QDialog::accept();
}

void CBirthWishDialog::reject() {
    // Declining counts as handled: the weekend is not offered again.
    if (!m_submitted) MarkWeekendDone(m_ctx, m_greetings);
    QDialog::reject();
}

}  // namespace dovl
