/*
 * Builds the "接收预览" dialog and checks its number: a number field capped at 12 characters and a
 * salutation field, both read back trimmed. OK runs through accept, which closes the dialog only
 * when the trimmed number passes IsValidPhoneNumber; otherwise it shows a notice through UiPort
 * and stays open for another try.
 */
#include "send/CPreviewMsg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "UiPort.h"
#include "send/MessageRules.h"

namespace dovl {

CPreviewMsg::CPreviewMsg(UiPort& ui, QWidget* parent) : QDialog(parent), m_ui(ui) {
    setWindowTitle(QStringLiteral("接收预览"));
    m_number = new QLineEdit(this);
    // 12 matches the longest form the notice below allows (a 12-digit number starting with 0), so
    // longer input cannot be typed at all.
    m_number->setMaxLength(12);
    m_salutation = new QLineEdit(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("预览号码"), m_number);
    form->addRow(QStringLiteral("称呼"), m_salutation);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // Enter sends the preview (after the number check), Escape cancels.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPreviewMsg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPreviewMsg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QString CPreviewMsg::Number() const { return m_number->text().trimmed(); }
QString CPreviewMsg::Salutation() const { return m_salutation->text().trimmed(); }

void CPreviewMsg::accept() {
    // Number() is trimmed, so leading or trailing spaces never fail the check; returning without
    // QDialog::accept leaves the dialog open.
    if (!IsValidPhoneNumber(Number().toStdString())) {
        m_ui.MessageBox("手机号码格式不正确(小灵通为11或12位0开头,手机为11位1开头)，请重新输入!", "提示", MsgIcon::Information);
        return;
    }
    QDialog::accept();
}

}  // namespace dovl
