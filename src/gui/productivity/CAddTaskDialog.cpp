/*
 * Collects a reminder's date, time, numbers and text. SetValues and Values convert between the
 * widgets and a ReminderInput. LimitText cuts the text on every edit. Numbers can be typed or
 * merged in from a picker without repeats. The overridden accept runs the acceptor and closes only
 * when it agrees.
 */
#include "productivity/CAddTaskDialog.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/AppContext.h"
#include "send/MessageRules.h"
#include "send/SendScreen.h"

namespace dovl {
namespace {

// Shorthand for the std::string to QString conversion used throughout.
QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CAddTaskDialog::CAddTaskDialog(AppContext& ctx, const QString& caption, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setWindowTitle(caption);
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("提醒日期"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    m_time = new QTimeEdit(this);
    m_time->setObjectName(QStringLiteral("提醒时间"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_numbers = new QLineEdit(this);
    m_numbers->setObjectName(QStringLiteral("手机号码"));
    m_numbers->setPlaceholderText(QString::fromUtf8(kReminderNumberHint));
    m_pickButton = new QPushButton(QStringLiteral("提醒号码"), this);
    // Stays disabled until SetNumberPicker supplies a non-empty picker.
    m_pickButton->setEnabled(false);
    connect(m_pickButton, &QPushButton::clicked, this, &CAddTaskDialog::PickNumbers);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("提醒内容"));
    connect(m_text, &QPlainTextEdit::textChanged, this, &CAddTaskDialog::LimitText);

    auto* when = new QHBoxLayout;
    when->addWidget(m_date);
    when->addWidget(m_time);
    when->addStretch(1);
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(m_numbers, 1);
    numbers->addWidget(m_pickButton);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("提醒日期"), when);
    form->addRow(QStringLiteral("手机号码"), numbers);
    form->addRow(QStringLiteral("提醒内容"), m_text);

    auto* buttons = new QDialogButtonBox(this);
    // The OK button is kept only for the OkButton accessor.
    m_ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // Routes through the overridden accept, so the acceptor runs before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &CAddTaskDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAddTaskDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(460, 300);
}

void CAddTaskDialog::SetValues(const ReminderInput& values) {
    m_date->setDate(QDate(values.at.year, values.at.month, values.at.day));
    m_time->setTime(QTime(values.at.hour, values.at.minute, values.at.second));
    m_numbers->setText(Q(values.numbers));
    m_text->setPlainText(Q(values.text));
}

ReminderInput CAddTaskDialog::Values() const {
    ReminderInput in;
    const QDate d = m_date->date();
    const QTime t = m_time->time();
    // Seconds are kept, matching the time editor's HH:mm:ss format.
    in.at = DateTime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
    in.numbers = m_numbers->text().toStdString();
    in.text = m_text->toPlainText().toStdString();
    return in;
}

void CAddTaskDialog::LimitText() {
    // The text and the signature together stay within one message's limit.
    const int limit = ContentLimit(false, m_ctx.RuleValues());
    const QString text = m_text->toPlainText();
    // The length is counted in UTF-16 units of the QString.
    if (text.size() <= limit) return;
    // Blocking signals stops the setPlainText below from firing textChanged and re-entering
    // LimitText.
    QSignalBlocker block(m_text);
    // Example: with a limit of 70 and 75 characters typed, the first 70 are kept.
    m_text->setPlainText(text.left(limit));
    // setPlainText puts the cursor at the start, so it is moved back to the end for further
    // typing.
    m_text->moveCursor(QTextCursor::End);
}

// Existing entries are split on ';', trimmed, and stripped of blanks; each new number is appended
// only if absent. Example: box "a; ;b" plus {b, c} gives "a;b;c".
void CAddTaskDialog::AddNumbers(const std::vector<std::string>& numbers) {
    QStringList have;
    for (const QString& n : m_numbers->text().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty()) have << n.trimmed();
    for (const std::string& n : numbers)
        if (!have.contains(Q(n))) have << Q(n);
    m_numbers->setText(have.join(QLatin1Char(';')));
}

void CAddTaskDialog::SetNumberPicker(std::function<std::vector<std::string>()> picker) {
    m_pick = std::move(picker);
    // The button's enabled state follows whether the picker is set.
    m_pickButton->setEnabled(static_cast<bool>(m_pick));
}

void CAddTaskDialog::PickNumbers() {
    // An empty pick still rewrites the box in its cleaned form through AddNumbers.
    if (m_pick) AddNumbers(m_pick());
}

void CAddTaskDialog::accept() {
    // With no acceptor set, OK closes at once.
    if (m_accept && !m_accept(Values())) return;
    QDialog::accept();
}

}  // namespace dovl
