/*
 * A modal choice among three radio buttons, none checked at first; the caller reads Choice after
 * exec returns Accepted.
 */
#include "records/CWiteTypePort.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace dovl {

CWiteTypePort::CWiteTypePort(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("生成白名单上传文件"));
    auto* prompt = new QLabel(QStringLiteral("请选择需要上传白名单的类型"), this);
    m_notWhite = new QRadioButton(QStringLiteral("非白名单号码"), this);
    m_made = new QRadioButton(QStringLiteral("已上传过白名单的号码"), this);
    m_all = new QRadioButton(QStringLiteral("所有状态号码"), this);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    // Object names let the buttons be found by caption.
    ok->setObjectName(QStringLiteral("确定"));
    cancel->setObjectName(QStringLiteral("取消"));
    // Enter presses OK.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    // Radio buttons that share a parent are exclusive by default, so at most one source can be
    // checked.
    for (QRadioButton* r : {m_notWhite, m_made, m_all}) layout->addWidget(r);
    layout->addLayout(buttons);
}

WhiteListSource::Kind CWiteTypePort::Choice() const {
    // Checked in order, with the first choice as the fallback when neither of the other two is
    // checked.
    if (m_made->isChecked()) return WhiteListSource::Kind::FailedFileMade;
    if (m_all->isChecked()) return WhiteListSource::Kind::FailedAll;
    return WhiteListSource::Kind::FailedNotWhiteListed;
}

}  // namespace dovl
