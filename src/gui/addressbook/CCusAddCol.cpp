/*
 * Lays out the column editor once in Build, then each constructor sets its caption. The modify
 * constructor overwrites Build's defaults with the definition's name, width and hidden flag. OK
 * passes the values to CustomColumns, whose Add or Modify result decides whether the dialog
 * closes.
 */
#include "addressbook/CCusAddCol.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "addressbook/CustomColumns.h"

namespace dovl {

CCusAddCol::CCusAddCol(AppContext& ctx, UiPort& ui, QWidget* parent) : QDialog(parent), m_ctx(ctx), m_ui(ui) {
    Build();
    setWindowTitle(QStringLiteral("增加自定义列"));
}

CCusAddCol::CCusAddCol(AppContext& ctx, UiPort& ui, const ColumnDefinition& column, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_ui(ui), m_mode(kModify), m_oldName(column.name) {
    Build();
    setWindowTitle(column.IsSystem() ? QStringLiteral("修改系统默认列") : QStringLiteral("修改自定义列"));
    m_name->setText(QString::fromStdString(column.name));
    // A system column keeps its name; only its width and hidden flag can change.
    m_name->setReadOnly(column.IsSystem());
    // The spin box clamps a stored width outside 10 to 1000 into that range.
    m_width->setValue(column.width);
    m_hidden->setChecked(column.hidden);
}

void CCusAddCol::Build() {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_width = new QSpinBox(this);
    m_width->setRange(10, 1000);
    m_width->setValue(kDefaultWidth);
    m_hidden = new QCheckBox(QStringLiteral("隐藏列"), this);
    form->addRow(QStringLiteral("列显示名称"), m_name);
    form->addRow(QStringLiteral("列显示宽度"), m_width);
    form->addRow(QString(), m_hidden);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CCusAddCol::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CCusAddCol::OnOK() {
    CustomColumns columns(m_ctx, m_ui);
    const std::string name = m_name->text().toStdString();
    const bool done = m_mode == kAdd ? columns.Add(name, m_width->value(), m_hidden->isChecked())
                                     : columns.Modify(m_oldName, name, m_width->value(), m_hidden->isChecked());
    if (done) accept();
}

}  // namespace dovl
