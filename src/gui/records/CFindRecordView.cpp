/*
 * Builds the record query page: a form for type, status, name, number and a start and end date,
 * placed above a record table. The type combo decides the status choices and clears the table.
 * Query gathers the form into a RecordQueryInput, runs it through m_queryCore and shows the rows
 * it returns. ExportResult exports only what the last successful query produced. m_resultShown
 * links the two: a query that ran sets it, and every type change clears it.
 */
#include "records/CFindRecordView.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "CMainFrame.h"
#include "QtUiPort.h"
#include "records/RecordTableHelpers.h"

namespace dovl {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QStringList Captions(RecordType type) {
    QStringList out;
    for (const std::string& c : RecordColumns(type)) out << Q(c);
    return out;
}

// Only the calendar date is kept, with hour, minute and second all set to zero.
DateTime ToDateTime(const QDate& d) { return DateTime{d.year(), d.month(), d.day(), 0, 0, 0}; }

}  // namespace

CFindRecordView::CFindRecordView(CMainFrame& frame, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_queryCore(frame.Context(), frame.Ui()) {
    m_type = new QComboBox(this);
    m_status = new QComboBox(this);
    m_name = new QLineEdit(this);
    m_number = new QLineEdit(this);
    m_start = new QDateEdit(QDate::currentDate(), this);
    m_end = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit* d : {m_start, m_end}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    m_query = new QPushButton(QStringLiteral("查询记录"), this);
    connect(m_query, &QPushButton::clicked, this, &CFindRecordView::Query);
    // The default chooser asks for the path with a file dialog; SetExportPathChooser can replace
    // it.
    m_choosePath = FileDialogPathChooser(this);
    m_export = new QPushButton(QStringLiteral("导出记录"), this);
    connect(m_export, &QPushButton::clicked, this, &CFindRecordView::ExportResult);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("类型："), this), 0, 0);
    grid->addWidget(m_type, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("状态："), this), 0, 2);
    grid->addWidget(m_status, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("姓    名："), this), 1, 0);
    grid->addWidget(m_name, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("手机号码："), this), 1, 2);
    grid->addWidget(m_number, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("开始时间："), this), 2, 0);
    grid->addWidget(m_start, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("结束时间："), this), 2, 2);
    grid->addWidget(m_end, 2, 3);
    grid->addWidget(m_query, 0, 4);
    grid->addWidget(m_export, 1, 4);
    grid->setColumnStretch(5, 1);

    m_model = new QStandardItemModel(this);
    m_table = MakeRecordTable(this, m_model);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(grid);
    layout->addWidget(m_table, 1);

    // This is connected before FillTypes, but FillTypes blocks signals and calls TypeChanged
    // itself, so the status list is filled once during construction.
    connect(m_type, &QComboBox::currentIndexChanged, this, &CFindRecordView::TypeChanged);
    FillTypes();
}

CFindRecordView::~CFindRecordView() = default;

void CFindRecordView::FillTypes() {
    // The current text is remembered so that a refill keeps the user's type when it is still
    // offered; otherwise the first type is selected.
    const QString current = m_type->currentText();
    // Signals stay blocked while the combo is cleared and refilled, so TypeChanged does not fire
    // on each intermediate index; it runs once at the end.
    m_type->blockSignals(true);
    m_type->clear();
    for (RecordType t : RecordTypesFor(m_frame.Context())) m_type->addItem(Q(RecordTypeName(t)));
    const int again = m_type->findText(current);
    m_type->setCurrentIndex(again >= 0 ? again : 0);
    m_type->blockSignals(false);
    TypeChanged();
}

void CFindRecordView::OnUpdate(int hint) {
    if (hint == kHintAddressBook) FillTypes();
}

RecordType CFindRecordView::CurrentType() const {
    // t starts as Sent and is handed to RecordTypeFromName, which may overwrite it from the combo
    // text; its return value is ignored.
    RecordType t = RecordType::Sent;
    RecordTypeFromName(m_type->currentText().toStdString(), t);
    return t;
}

void CFindRecordView::TypeChanged() {
    const RecordType type = CurrentType();
    m_status->clear();
    for (const std::string& s : RecordStatusChoices(type)) m_status->addItem(Q(s));
    // A type with no status choices disables the combo, and Query then sends kAllStatuses instead.
    m_status->setEnabled(m_status->count() > 0);
    // Switching type empties the table under the new type's captions and marks the result as
    // stale, so export refuses until the next query.
    FillRecordTable(m_table, m_model, Captions(type), {});
    m_resultShown = false;
}

void CFindRecordView::Query() {
    RecordQueryInput in;
    in.type = CurrentType();
    in.status = m_status->count() > 0 ? m_status->currentText().toStdString() : std::string(kAllStatuses);
    in.name = m_name->text().toStdString();
    in.number = m_number->text().toStdString();
    in.start = ToDateTime(m_start->date());
    in.end = ToDateTime(m_end->date());
    // A failed run leaves the table and m_resultShown as they were.
    if (!m_queryCore.Run(in)) return;
    std::vector<RecordTableRow> rows;
    for (const RecordRow& r : m_queryCore.Rows()) {
        RecordTableRow row{r.id, {}};
        for (const std::string& c : r.cells) row.cells << Q(c);
        rows.push_back(std::move(row));
    }
    FillRecordTable(m_table, m_model, Captions(in.type), rows);
    m_resultShown = true;
}

void CFindRecordView::ExportResult() {
    // Export needs both a shown result and at least one row; otherwise only a notice appears.
    if (!m_resultShown || m_queryCore.Rows().empty()) {
        m_frame.Ui().MessageBox("没有可导出的查询记录!", "提示", MsgIcon::Information);
        return;
    }
    const QString path = m_choosePath(QStringLiteral("查询记录.xlsx"));
    // An empty path exports nothing.
    if (!path.isEmpty()) m_queryCore.Export(path.toStdString());
}

}  // namespace dovl
