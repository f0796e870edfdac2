/*
 * A one-field dialog whose OK and Cancel only accept or reject. Name returns the raw text,
 * untrimmed and unchecked.
 */
#include "addressbook/CAddFolder.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace dovl {

CAddFolder::CAddFolder(const QString& caption, const QString& name, QWidget* parent) : QDialog(parent) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(name, this);
    m_name->setMinimumWidth(220);
    form->addRow(QStringLiteral("输入名称"), m_name);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The given name is preselected, so in the rename case typing replaces it at once.
    m_name->selectAll();
}

QString CAddFolder::Name() const { return m_name->text(); }

}  // namespace dovl
