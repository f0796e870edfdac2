/*
 * Shows a small always-on-top notice built from a bold caption, three fixed wrapping text lines
 * and a rebuilt list of clickable items. SetContent fills it and stores the sender and link. Popup
 * sizes it and places it at the bottom right of a screen. Clicking an item's link, or calling
 * ChooseItem, hides the notice and emits itemChosen with that item's id.
 */
#include "CNewReplyPopup.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "Skin.h"

namespace dovl {

CNewReplyPopup::CNewReplyPopup(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // Together with the Qt::Tool flag, this lets the notice appear without taking focus from the
    // window the person is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("newReplyPopup"));
    // A plain QWidget paints its style-sheet background and border only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(260);
    setStyleSheet(QStringLiteral("#newReplyPopup { background: #f4f8ff; border: 1px solid #6f8fc8; }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 10);
    auto* top = new QHBoxLayout;
    m_caption = new QLabel(this);
    m_caption->setTextFormat(Qt::PlainText);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    top->addWidget(m_caption, 1);
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("×"));
    close->setAutoRaise(true);
    // This only hides the notice, and the widget is kept for the next SetContent.
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
    top->addWidget(close);
    layout->addLayout(top);
    for (QLabel*& line : m_lines) {
        line = new QLabel(this);
        line->setTextFormat(Qt::PlainText);  // reply texts come from outside: never markup
        line->setWordWrap(true);
        layout->addWidget(line);
    }
    m_itemBox = new QWidget(this);
    m_itemLayout = new QVBoxLayout(m_itemBox);
    m_itemLayout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(m_itemBox);
}

void CNewReplyPopup::SetContent(const QString& caption, const QStringList& lines, const QList<Item>& items,
                                const QString& sender, const QString& link) {
    m_caption->setText(caption);
    // Entries past the third are ignored, and missing ones blank their label, so two lines leave
    // the third label empty.
    for (int i = 0; i < 3; ++i) m_lines[i]->setText(i < lines.size() ? lines[i] : QString());
    // Deletes the previous item labels along with their layout entries; takeAt returns null once
    // the layout is empty, which ends the loop.
    while (QLayoutItem* old = m_itemLayout->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    for (const Item& item : items) {
        auto* label = new QLabel(m_itemBox);
        label->setTextFormat(Qt::RichText);
        // The label is rich text, so the item text is escaped, while the id is carried by the
        // lambda below rather than read back from the href.
        label->setText(QStringLiteral("<a href=\"item:%1\">%2</a>").arg(item.id).arg(item.text.toHtmlEscaped()));
        const int id = item.id;
        // The id is captured by value, because `item` refers into the list only for the length of
        // the loop.
        connect(label, &QLabel::linkActivated, this, [this, id] { ChooseItem(id); });
        m_itemLayout->addWidget(label);
    }
    m_sender = sender;
    m_link = link;
    adjustSize();
}

void CNewReplyPopup::Popup(QWidget* anchor) {
    // With no anchor, or an anchor without a screen, this falls back to the primary screen; if
    // that is null too, the notice shows wherever it last was.
    QScreen* screen = anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    adjustSize();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Leaves 8 px to the available area's right and bottom edges, so with right 1919 and width
        // 260 the left edge is at x = 1651.
        move(area.right() - width() - 8, area.bottom() - height() - 8);
    }
    show();
    raise();
}

void CNewReplyPopup::ChooseItem(int id) {
    // The notice is already hidden when receivers of itemChosen act on the id.
    hide();
    emit itemChosen(id);
}

QStringList CNewReplyPopup::Lines() const {
    QStringList out;
    // Always returns three entries, empty ones included, read back from the labels.
    for (QLabel* line : m_lines) out << line->text();
    return out;
}

}  // namespace dovl
