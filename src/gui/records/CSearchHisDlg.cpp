/*
 * Builds the advanced contact search form and turns its fields into a ContactSearchInput. The
 * dialog closes only once the core has accepted that input as a condition. Both scope buttons go
 * through Search, which stores the built condition and the scope flag before calling accept().
 * Callers should therefore read Condition() and CurrentFolderOnly() only after the dialog returns
 * Accepted. The status and custom-column choices are read from the context once, at construction,
 * and are not reloaded while the dialog is open.
 */
#include "records/CSearchHisDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "addressbook/AddressBookSql.h"
#include "app/AppContext.h"

namespace dovl {

CSearchHisDlg::CSearchHisDlg(AppContext& ctx, UiPort& ui, QWidget* parent) : QDialog(parent), m_ctx(ctx), m_ui(ui) {
    setWindowTitle(QStringLiteral("名片高级搜索"));
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_salutation = new QLineEdit(this);
    m_number = new QLineEdit(this);
    m_sex = new QComboBox(this);
    // The leading empty item means no sex filter: Input copies currentText, so index 0 yields an
    // empty string.
    m_sex->addItems({QString(), QStringLiteral("未知"), QStringLiteral("男"), QStringLiteral("女")});
    m_status = new QComboBox(this);
    // The same empty first entry means no status filter; the choices after it depend on
    // IsWhiteListAccount(ctx).
    m_status->addItem(QString());
    for (const std::string& s : ContactStatusChoices(IsWhiteListAccount(ctx))) m_status->addItem(QString::fromStdString(s));
    m_hasBirthday = new QCheckBox(this);
    // Starts at today's date but disabled; Input ignores the date unless the check box is ticked.
    m_birthday = new QDateEdit(QDate::currentDate(), this);
    m_birthday->setCalendarPopup(true);
    m_birthday->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_birthday->setEnabled(false);
    // The check box alone decides whether the date can be edited; it starts unchecked, which is
    // why the date edit starts disabled to match.
    connect(m_hasBirthday, &QCheckBox::toggled, m_birthday, &QWidget::setEnabled);
    auto* birthday = new QHBoxLayout;
    birthday->addWidget(m_hasBirthday);
    birthday->addWidget(m_birthday, 1);
    m_remark = new QLineEdit(this);
    m_customColumn = new QComboBox(this);
    m_customColumn->addItem(QString());
    std::vector<std::string> columns;
    // When SearchableCustomColumns returns false, the combo keeps only its empty entry, so no
    // custom column can be chosen.
    if (SearchableCustomColumns(ctx.db, columns))
        for (const std::string& c : columns) m_customColumn->addItem(QString::fromStdString(c));
    m_customText = new QLineEdit(this);
    auto* custom = new QHBoxLayout;
    custom->addWidget(m_customColumn);
    custom->addWidget(m_customText, 1);
    form->addRow(QStringLiteral("姓名："), m_name);
    form->addRow(QStringLiteral("称呼："), m_salutation);
    form->addRow(QStringLiteral("手机号码："), m_number);
    form->addRow(QStringLiteral("性别："), m_sex);
    form->addRow(QStringLiteral("状态："), m_status);
    form->addRow(QStringLiteral("生日："), birthday);
    form->addRow(QStringLiteral("备注："), m_remark);
    form->addRow(QStringLiteral("自定义列："), custom);

    m_all = new QRadioButton(QStringLiteral("满足所有条件"), this);
    m_any = new QRadioButton(QStringLiteral("满足任意条件"), this);
    // Both radio buttons share this parent, so Qt's auto-exclusivity keeps exactly one of them
    // checked, starting with the all-conditions one.
    m_all->setChecked(true);
    auto* match = new QHBoxLayout;
    match->addWidget(m_all);
    match->addWidget(m_any);
    match->addStretch(1);

    m_allFolders = new QPushButton(QStringLiteral("查找所有目录"), this);
    m_thisFolder = new QPushButton(QStringLiteral("查找当前目录"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    // Pressing Enter in the form runs the all-folders search.
    m_allFolders->setDefault(true);
    connect(m_allFolders, &QPushButton::clicked, this, [this] { Search(false); });
    connect(m_thisFolder, &QPushButton::clicked, this, [this] { Search(true); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_allFolders);
    buttons->addWidget(m_thisFolder);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(match);
    layout->addLayout(buttons);
}

ContactSearchInput CSearchHisDlg::Input() const {
    ContactSearchInput in;
    in.name = m_name->text().toStdString();
    in.salutation = m_salutation->text().toStdString();
    in.number = m_number->text().toStdString();
    in.sex = m_sex->currentText().toStdString();
    in.status = m_status->currentText().toStdString();
    in.remark = m_remark->text().toStdString();
    in.customColumn = m_customColumn->currentText().toStdString();
    in.customText = m_customText->text().toStdString();
    // Derived from m_any rather than m_all, so matchAll is true whenever the any button is
    // unchecked.
    in.matchAll = !m_any->isChecked();
    // Birthday stays unset unless the box is ticked; a picked date of year Y, month M, day D
    // becomes DateTime{Y, M, D, 0, 0, 0}, i.e. midnight.
    if (m_hasBirthday->isChecked()) {
        const QDate d = m_birthday->date();
        in.birthday = DateTime{d.year(), d.month(), d.day(), 0, 0, 0};
    }
    return in;
}

void CSearchHisDlg::Search(bool currentFolder) {
    // A refusal keeps the dialog open with the entered fields.
    if (!BuildContactCondition(m_ctx, m_ui, Input(), m_condition)) return;
    // Stored only after the condition was built, so a refused search leaves the earlier scope
    // untouched; accept() then closes the dialog with Accepted.
    m_currentFolder = currentFolder;
    accept();
}

}  // namespace dovl
