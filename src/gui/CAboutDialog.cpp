#include "CAboutDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "GuiIcons.h"
#include "app/BrandingInfo.h"

namespace dovl {

CAboutDialog::CAboutDialog(const BrandingInfo& branding, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("关于鸥讯通"));
    // 199 x 107 dialog units.
    setFixedSize(300, 175);
    auto* grid = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon().pixmap(48, 48));
    // The icon spans the three text rows in column 0.
    grid->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    auto addText = [&](const QString& text, int row) {
        auto* label = new QLabel(text, this);
        // Plain text, so branding strings are shown literally and never read as rich text.
        label->setTextFormat(Qt::PlainText);
        grid->addWidget(label, row, 1);
        return label;
    };
    addText(QStringLiteral("鸥讯通 版本 7.0"), 0)->setObjectName(QStringLiteral("version"));
    addText(QString::fromStdString(branding.Software_Copyright), 1)->setObjectName(QStringLiteral("copyright"));
    addText(QString::fromStdString(branding.Software_Phone), 2)->setObjectName(QStringLiteral("phone"));
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(ok, 3, 1, Qt::AlignRight);
    // Column 1 takes any spare width, which keeps the icon column narrow.
    grid->setColumnStretch(1, 1);
}

}  // namespace dovl
