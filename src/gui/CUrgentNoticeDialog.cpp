/*
 * Builds a modal notice with the given text in a selectable, top-left aligned plain-text label and
 * one default button that accepts the dialog; Text reads the label back.
 */
#include "CUrgentNoticeDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "GuiIcons.h"

namespace dovl {

CUrgentNoticeDialog::CUrgentNoticeDialog(const QString& text, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("鸥讯通"));
    setWindowIcon(AppIcon());
    // 244 x 150 dialog units.
    resize(370, 245);
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(text, this);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setTextFormat(Qt::PlainText);  // the text comes from the service; never rendered as markup
    // Selecting with the mouse lets the person copy the text, but not edit it.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A stretch of 1 gives the label all spare height, which keeps the button at the bottom
    // centre.
    layout->addWidget(m_text, 1);
    auto* ok = new QPushButton(QStringLiteral("我知道了！"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

QString CUrgentNoticeDialog::Text() const { return m_text->text(); }

}  // namespace dovl
