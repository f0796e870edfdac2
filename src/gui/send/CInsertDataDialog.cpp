/*
 * Offers the given data column names, in their order and without the number column, in a combo;
 * Chosen returns its current text after the dialog closes. When the number column is the only one,
 * the combo is empty and OK is disabled, so the dialog can only be cancelled and Chosen would give
 * an empty string.
 */
#include "send/CInsertDataDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>

#include "send/CustomSend.h"

namespace dovl {

CInsertDataDialog::CInsertDataDialog(const std::vector<std::string>& columns, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("插入数据"));
    m_names = new QComboBox(this);
    for (const std::string& c : columns)
        if (c != kCustomNumberColumn) m_names->addItem(QString::fromStdString(c));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    buttons->button(QDialogButtonBox::Ok)->setEnabled(m_names->count() > 0);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("选择待插入内容的名称"), m_names);
    form->addRow(buttons);
}

QString CInsertDataDialog::Chosen() const { return m_names->currentText(); }

}  // namespace dovl
