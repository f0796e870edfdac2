/*
 * Builds a non-modal notice dialog that shows two caller-set text lines above two fixed lines and
 * closes with a single accept button. SetLines fills the two lines, and Line1 and Line2 read them
 * back.
 */
#include "records/CWhite.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dovl {

CWhite::CWhite(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("异常报告"));
    // Non-modal, so other windows keep taking input while this one is shown.
    setModal(false);
    m_line1 = new QLabel(this);
    m_line2 = new QLabel(this);
    auto* ok = new QPushButton(QStringLiteral("我知道了！"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_line1);
    layout->addWidget(m_line2);
    layout->addWidget(new QLabel(QStringLiteral("详情请查阅：短信记录=>异常记录"), this));
    layout->addWidget(new QLabel(QStringLiteral("异常原因：号码未上传至移动白名单！"), this));
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

// Replaces both lines at once; passing an empty string leaves that label blank.
void CWhite::SetLines(const QString& line1, const QString& line2) {
    m_line1->setText(line1);
    m_line2->setText(line2);
}

QString CWhite::Line1() const { return m_line1->text(); }
QString CWhite::Line2() const { return m_line2->text(); }

}  // namespace dovl
