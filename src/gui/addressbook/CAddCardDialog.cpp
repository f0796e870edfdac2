/*
 * Builds the contact dialog's fields and custom-column grid, fills them from the stored contact in
 * modify mode, and on OK gathers them into a ContactInput for the core's ContactEditor. The mode
 * chosen at construction sets the caption. It also decides whether OK adds to m_folder or modifies
 * the contact named by m_oldNumber. Each step creates its own short-lived ContactEditor from the
 * same context and UI port. The dialog itself checks nothing beyond field lengths.
 */
#include "addressbook/CAddCardDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "addressbook/AddressBookSql.h"
#include "addressbook/ContactEditor.h"

namespace dovl {

namespace {

// Used both to show the birthday and to read it back from storage, so a stored birthday must use
// this year-month-day form.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

}  // namespace

CAddCardDialog::CAddCardDialog(AppContext& ctx, UiPort& ui, Mode mode, int folder, const std::string& number,
                               QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_ui(ui), m_mode(mode), m_folder(folder), m_oldNumber(number) {
    setWindowTitle(mode == kAdd ? QStringLiteral("新增名片") : QStringLiteral("修改名片"));

    m_name = new QLineEdit(this);
    m_name->setMaxLength(kNameMax);
    m_salutation = new QLineEdit(this);
    m_salutation->setMaxLength(kSalutationMax);
    m_number = new QLineEdit(this);
    m_number->setMaxLength(kNumberMax);
    m_sex = new QComboBox(this);
    m_sex->addItems({QStringLiteral("未知"), QStringLiteral("男"), QStringLiteral("女")});
    m_status = new QComboBox(this);
    // The status choices depend on whether the account is a white-list account.
    for (const std::string& s : ContactStatusChoices(IsWhiteListAccount(ctx))) m_status->addItem(QString::fromStdString(s));
    m_hasBirthday = new QCheckBox(QStringLiteral("生日"), this);
    m_birthday = new QDateEdit(QDate(1980, 1, 1), this);
    m_birthday->setDisplayFormat(kDateFormat);
    m_birthday->setCalendarPopup(true);
    // The date stays disabled until 生日 is ticked. An unticked box means no birthday at all, not
    // 1980-01-01.
    m_birthday->setEnabled(false);
    connect(m_hasBirthday, &QCheckBox::toggled, m_birthday, &QWidget::setEnabled);
    m_remark = new QPlainTextEdit(this);
    m_remark->setFixedHeight(70);
    // 备注 holds at most 400 characters: longer input is cut as it is typed or pasted.
    connect(m_remark, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_remark->toPlainText();
        if (text.size() <= kRemarkMax) return;
        // Blocks the signal while the text is cut, so setPlainText does not re-enter this handler.
        // The cursor is then put back at the end.
        QSignalBlocker block(m_remark);
        m_remark->setPlainText(text.left(kRemarkMax));
        m_remark->moveCursor(QTextCursor::End);
    });

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("姓名"), this), 0, 0);
    fields->addWidget(m_name, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("称呼"), this), 0, 2);
    fields->addWidget(m_salutation, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("手机号码"), this), 1, 0);
    fields->addWidget(m_number, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("性别"), this), 1, 2);
    fields->addWidget(m_sex, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("状态"), this), 2, 0);
    fields->addWidget(m_status, 2, 1);
    fields->addWidget(m_hasBirthday, 2, 2);
    fields->addWidget(m_birthday, 2, 3);
    fields->addWidget(new QLabel(QStringLiteral("备注"), this), 3, 0, Qt::AlignTop);
    fields->addWidget(m_remark, 3, 1, 1, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    // "自定义信息": one editable text row per custom column.
    auto* customBox = new QGroupBox(QStringLiteral("自定义信息"), this);
    auto* customLayout = new QVBoxLayout(customBox);
    m_custom = new QTableWidget(0, 2, customBox);
    m_custom->setHorizontalHeaderLabels({QStringLiteral("列名称"), QStringLiteral("内容")});
    m_custom->horizontalHeader()->setStretchLastSection(true);
    m_custom->verticalHeader()->hide();
    m_custom->setMinimumHeight(110);
    customLayout->addWidget(m_custom);
    ContactEditor editor(ctx, ui);
    std::vector<std::string> columns;
    // If the columns cannot be read, the grid keeps zero rows and Input sends no custom values.
    if (editor.CustomColumns(columns)) {
        m_custom->setRowCount(static_cast<int>(columns.size()));
        for (int r = 0; r < static_cast<int>(columns.size()); ++r) {
            auto* caption = new QTableWidgetItem(QString::fromStdString(columns[static_cast<size_t>(r)]));
            // Only ItemIsEnabled is set, so the column name can be neither edited nor selected.
            // Only the content cell in column 1 is editable.
            caption->setFlags(Qt::ItemIsEnabled);
            m_custom->setItem(r, 0, caption);
            m_custom->setItem(r, 1, new QTableWidgetItem);
        }
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAddCardDialog::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(customBox, 1);
    layout->addWidget(buttons);
    resize(520, 420);

    // Load runs last, after the status list and the custom grid exist, because it matches stored
    // values against them.
    if (mode == kModify) Load();
}

void CAddCardDialog::Load() {
    ContactEditor editor(m_ctx, m_ui);
    ContactRecord record;
    // When the contact cannot be loaded, the dialog stays open with empty fields.
    if (!editor.Load(m_oldNumber, record)) return;
    const ContactInput& f = record.fields;
    m_name->setText(QString::fromStdString(f.name));
    m_salutation->setText(QString::fromStdString(f.salutation));
    m_number->setText(QString::fromStdString(f.number));
    m_remark->setPlainText(QString::fromStdString(f.remark));
    const int sex = m_sex->findText(QString::fromStdString(f.sex));
    // A stored text that is not among the choices (findText gives -1) falls back to the first
    // entry, 未知 for sex.
    m_sex->setCurrentIndex(sex < 0 ? 0 : sex);
    const int status = m_status->findText(QString::fromStdString(f.status));
    m_status->setCurrentIndex(status < 0 ? 0 : status);
    const QDate birthday = QDate::fromString(QString::fromStdString(f.birthday), kDateFormat);
    m_hasBirthday->setChecked(birthday.isValid());
    if (birthday.isValid()) m_birthday->setDate(birthday);
    for (int r = 0; r < m_custom->rowCount(); ++r) {
        const std::string column = m_custom->item(r, 0)->text().toStdString();
        // Each grid row takes the value of the stored pair with the same column name. A name
        // stored twice leaves the later value, and stored names with no grid row are dropped.
        for (const auto& [name, value] : f.custom)
            if (name == column) m_custom->item(r, 1)->setText(QString::fromStdString(value));
    }
}

ContactInput CAddCardDialog::Input() const {
    ContactInput in;
    in.name = m_name->text().toStdString();
    in.salutation = m_salutation->text().toStdString();
    in.number = m_number->text().toStdString();
    in.sex = m_sex->currentText().toStdString();
    in.status = m_status->currentText().toStdString();
    // With the box unticked the birthday stays empty.
    if (m_hasBirthday->isChecked()) in.birthday = m_birthday->date().toString(kDateFormat).toStdString();
    in.remark = m_remark->toPlainText().toStdString();
    // Every grid row is sent in grid order, empty contents included.
    for (int r = 0; r < m_custom->rowCount(); ++r)
        in.custom.emplace_back(m_custom->item(r, 0)->text().toStdString(), m_custom->item(r, 1)->text().toStdString());
    return in;
}

void CAddCardDialog::OnOK() {
    ContactEditor editor(m_ctx, m_ui);
    const ContactInput in = Input();
    // Modify is keyed by the number the dialog opened with, so the number field itself may change.
    // After a refusal the dialog stays open with the input kept.
    const bool written = m_mode == kAdd ? editor.Add(m_folder, in) : editor.Modify(m_oldNumber, in);
    if (written) accept();
}

}  // namespace dovl
