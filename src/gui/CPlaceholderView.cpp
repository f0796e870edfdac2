/*
 * Shows one centred, wrapping, grey label naming the given screen inside a bordered panel, and
 * keeps that name for ScreenName.
 */
#include "CPlaceholderView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace dovl {

CPlaceholderView::CPlaceholderView(const QString& screenName, QWidget* parent) : QWidget(parent), m_name(screenName) {
    setObjectName(QStringLiteral("placeholder"));
    // Without this, the #placeholder background and border rules would not paint on a plain
    // QWidget.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#placeholder { background: #fbfdff; border: 1px solid #b7c9e6; }"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("“%1”功能在此版本中尚未提供。").arg(screenName), this);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #5a6a86;"));
    layout->addWidget(label);
}

}  // namespace dovl
