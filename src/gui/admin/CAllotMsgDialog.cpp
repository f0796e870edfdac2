/*
 * Lets the administrator move messages between the own balance and a chosen user. The user comes
 * from the model's AllotUsers list, the count is free text, and two radio buttons set the
 * direction. accept hands the user name, the raw count text and the increase flag to
 * SubAccounts::Allot, and closes only when Allot returns true.
 */
#include "admin/CAllotMsgDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "admin/SubAccounts.h"

namespace dovl {

CAllotMsgDialog::CAllotMsgDialog(SubAccounts& model, long long available, QWidget* parent) : QDialog(parent), m_model(model) {
    setWindowTitle(QStringLiteral("短信分配"));
    auto* form = new QFormLayout(this);
    m_user = new QComboBox(this);
    for (const std::string& name : model.AllotUsers()) m_user->addItem(QString::fromStdString(name));
    // The available figure is fixed at construction from the passed value and does not refresh.
    m_available = new QLabel(QStringLiteral("可分配数量：%1").arg(available), this);
    m_count = new QLineEdit(this);
    // The count text is limited to ten characters and passed to Allot unparsed.
    m_count->setMaxLength(10);
    m_increase = new QRadioButton(QStringLiteral("增加"), this);
    m_decrease = new QRadioButton(QStringLiteral("减少"), this);
    // Increasing the user's balance is the preselected direction.
    m_increase->setChecked(true);
    auto* radios = new QHBoxLayout;
    radios->addWidget(m_increase);
    radios->addWidget(m_decrease);
    form->addRow(QStringLiteral("用户名称："), m_user);
    form->addRow(m_available);
    form->addRow(QStringLiteral("分配数量："), m_count);
    form->addRow(radios);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("分配"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    // OK goes to the overridden accept, so a refused allotment keeps the dialog open.
    connect(ok, &QPushButton::clicked, this, &CAllotMsgDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CAllotMsgDialog::accept() {
    if (m_model.Allot(m_user->currentText().toStdString(), m_count->text().toStdString(), m_increase->isChecked()))
        QDialog::accept();
}

}  // namespace dovl
