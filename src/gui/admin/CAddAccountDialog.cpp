/*
 * Collects a new sub-user's name, chosen signature, password and confirmation, and passes them to
 * SubAccounts::Add on OK. The accept override closes the dialog only when Add returns true;
 * otherwise the dialog stays open with the entered values.
 */
#include "admin/CAddAccountDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "admin/SubAccounts.h"

namespace dovl {

CAddAccountDialog::CAddAccountDialog(SubAccounts& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setWindowTitle(QStringLiteral("添加子帐户"));
    auto* form = new QFormLayout(this);
    m_name = new QLineEdit(this);
    m_sign = new QComboBox(this);
    // Entries follow the order of model.Signs(), so the current index is a position in that list.
    // With no signatures, the index is -1.
    for (const SignNameEntry& s : model.Signs()) m_sign->addItem(QString::fromStdString(s.text));
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_confirm = new QLineEdit(this);
    m_confirm->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("用户名称："), m_name);
    form->addRow(QStringLiteral("短信落款："), m_sign);
    form->addRow(QStringLiteral("用户密码："), m_password);
    form->addRow(QStringLiteral("确认密码："), m_confirm);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAddAccountDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void CAddAccountDialog::accept() {
    AddUserInput in;
    in.name = m_name->text().toStdString();
    in.signIndex = m_sign->currentIndex();
    in.password = m_password->text().toStdString();
    in.confirm = m_confirm->text().toStdString();
    // Password and confirmation are passed as typed, together with the sign index.
    if (m_model.Add(in)) QDialog::accept();
}

}  // namespace dovl
