/*
 * The personalised send page, built on a CustomTableModel of custom rows and a template text box.
 * Each command first asks Refused and stops with a message when the account may not use this page.
 * Statistics and Preview run the template and the table through PrepareCustom. Send collects a
 * CustomSendInput and calls CustomSend. It then exports rows that missed the template if the
 * person asks, removes the rows that went out, tells the abnormal-number check, resets the
 * schedule on success and emits balanceChanged. m_statsPrompt, m_previewShow and SetClock replace
 * the dialogs and the clock.
 */
#include "send/CCustomSend.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "UiPort.h"
#include "app/AppContext.h"
#include "platform/DateTime.h"
#include "productivity/CInsertMessageDialog.h"
#include "productivity/CSMSTmpte.h"
#include "productivity/Phrases.h"
#include "send/CAddCusDataDialog.h"
#include "send/CCustomSetupDialog.h"
#include "send/CCusCountDialog.h"
#include "send/CInsertDataDialog.h"
#include "send/CPreviewMsgDialog.h"
#include "send/CustomTableModel.h"
#include "send/CustomWorkbook.h"
#include "send/SendScreen.h"
#include "workbook/Exports.h"

namespace dovl {
namespace {

// Shared by the table export and the template-mismatch export.
const QString kWorkbookFilter = QStringLiteral("Excel Files (*.xlsx *.xls)");

// Every notice on this page uses the same title and icon.
void Inform(UiPort& ui, const std::string& text) { ui.MessageBox(text, "提示", MsgIcon::Information); }

}  // namespace

// The owned system clock is used whenever no other clock has been set.
CCustomSend::CCustomSend(AppContext& ctx, ServiceClient& client, UiPort& ui, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_client(client), m_ui(ui), m_systemClock(std::make_unique<SystemClock>()) {
    BuildControls();
}

CCustomSend::~CCustomSend() = default;

// The clock is not owned and must outlive its use; null goes back to the system clock.
void CCustomSend::SetClock(const Clock* clock) { m_clock = clock; }

const Clock& CCustomSend::Now() const { return m_clock ? *m_clock : *m_systemClock; }

void CCustomSend::BuildControls() {
    m_model = new CustomTableModel(this);
    m_view = new QTableView(this);
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The rows are read-only in the view; rows change only through the commands below.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->horizontalHeader()->setStretchLastSection(true);

    m_template = new QPlainTextEdit(this);
    m_template->setPlaceholderText(QStringLiteral("短信模板：用 {列名} 插入每一行的数据"));

    // Every button is kept in m_buttons so Button(caption) can find it by its text.
    auto button = [this](const char* caption, void (CCustomSend::*command)()) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        connect(b, &QPushButton::clicked, this, command);
        m_buttons.push_back(b);
        return b;
    };
    auto* load = button("加载数据", &CCustomSend::LoadData);
    auto* add = button("手动添加", &CCustomSend::AddRow);
    auto* del = button("删除", &CCustomSend::DeleteSelected);
    auto* clear = button("清空", &CCustomSend::ClearAll);
    auto* exportButton = button("导出", &CCustomSend::Export);
    auto* demo = button("加载演示数据", &CCustomSend::LoadDemo);
    auto* insert = button("插入数据", &CCustomSend::InsertData);
    auto* phrase = button("插入短语", &CCustomSend::InsertPhrase);
    auto* tmpl = button("加载模版", &CCustomSend::LoadTemplate);
    auto* stats = button("发送统计", &CCustomSend::Statistics);
    auto* preview = button("发送预览", &CCustomSend::Preview);
    auto* send = button("发送", &CCustomSend::Send);

    m_scheduled = new QCheckBox(QStringLiteral("定时发送"), this);
    m_twice = new QCheckBox(QStringLiteral("连发两次"), this);
    m_date = new QDateEdit(this);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_time = new QTimeEdit(this);
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    // Date and time start at the current minute, with seconds dropped.
    const QDateTime now = QDateTime::currentDateTime();
    m_date->setDate(now.date());
    m_time->setTime(QTime(now.time().hour(), now.time().minute()));
    // Called before the connection, so the date and time start disabled, as the unchecked box
    // shows.
    OnScheduledToggled(false);
    connect(m_scheduled, &QCheckBox::toggled, this, &CCustomSend::OnScheduledToggled);

    auto* listButtons = new QHBoxLayout;
    for (QPushButton* b : {load, add, del, clear, exportButton, demo}) listButtons->addWidget(b);
    listButtons->addStretch();
    auto* contentButtons = new QHBoxLayout;
    for (QPushButton* b : {insert, phrase, tmpl}) contentButtons->addWidget(b);
    contentButtons->addStretch();
    auto* sendRow = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{m_scheduled, m_date, m_time, m_twice}) sendRow->addWidget(w);
    sendRow->addStretch();
    for (QPushButton* b : {stats, preview, send}) sendRow->addWidget(b);
    auto* hint = new QLabel(QString::fromUtf8(kCustomHint), this);
    hint->setStyleSheet(QStringLiteral("color: #c00000"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(listButtons);
    layout->addWidget(m_view, 3);
    layout->addLayout(contentButtons);
    layout->addWidget(m_template, 1);
    layout->addLayout(sendRow);
    layout->addWidget(hint);
}

// First button whose text matches; null when none does.
QPushButton* CCustomSend::Button(const QString& caption) const {
    for (QPushButton* b : m_buttons)
        if (b->text() == caption) return b;
    return nullptr;
}

// An empty reason lets the command run; otherwise the reason is shown and true stops the caller.
bool CCustomSend::Refused() {
    const std::string why = CustomCommandRefusal(m_ctx);
    if (why.empty()) return false;
    Inform(m_ui, why);
    return true;
}

void CCustomSend::OnScheduledToggled(bool on) {
    m_date->setEnabled(on);
    m_time->setEnabled(on);
}

std::string CCustomSend::TemplateText() const { return m_template->toPlainText().toStdString(); }

// ---------------------------------------------------------------- the data list

void CCustomSend::LoadData() {
    // The reminder about matching columns comes before each setup dialog.
    if (Refused()) return;
    Inform(m_ui, "导入的数据列一定要和模板数据一一对应，以免导致没必要的发送失败或者出错！");
    CCustomSetupDialog dialog(m_ctx, m_ui, this);
    if (dialog.exec() != QDialog::Accepted) return;
    LoadTable(dialog.Result());
}

// The loaded table replaces the whole current table, rows and columns.
void CCustomSend::LoadTable(CustomTable table) {
    m_ui.SetStatusText("开始导入自定义数据.....");
    m_model->SetTable(std::move(table));
    m_ui.SetStatusText("导入自定义数据完成");
}

void CCustomSend::AddRow() {
    if (Refused()) return;
    // Without columns the add dialog would have no fields.
    if (m_model->Table().columns.empty()) {
        Inform(m_ui, "请先设置自定义列!");
        return;
    }
    CAddCusDataDialog dialog(m_ui, m_model->Table().columns, this);
    // Values stay in column order, the number trimmed.
    if (dialog.exec() == QDialog::Accepted) AddRowValues(dialog.Values());
}

void CCustomSend::AddRowValues(const std::vector<std::string>& values) { m_model->AddRow(values); }

void CCustomSend::DeleteSelected() {
    if (Refused()) return;
    const QModelIndexList picked = m_view->selectionModel()->selectedRows();
    // Nothing is asked when no row is selected.
    if (picked.isEmpty()) {
        Inform(m_ui, "请选择要删除的自定义记录!");
        return;
    }
    if (!m_ui.DestructiveQuestion("您确认要删除选中的所有自定义数据？", "询问")) return;
    std::vector<int> rows;
    for (const QModelIndex& i : picked) rows.push_back(i.row());
    m_model->RemoveRows(rows);
}

void CCustomSend::ClearAll() {
    if (Refused()) return;
    if (!m_ui.DestructiveQuestion("您确认要否清空所有自定义数据？", "询问")) return;
    m_model->ClearRows();
}

void CCustomSend::Export() {
    if (Refused()) return;
    // Inform returns void, so its call can stand as the return value.
    if (m_model->rowCount() == 0) return Inform(m_ui, "没有可导出的自定义数据!");
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出"), QString(), kWorkbookFilter);
    if (!path.isEmpty()) ExportTo(path);
}

// Writes the whole table; a failure shows the error text and returns false.
bool CCustomSend::ExportTo(const QString& path) {
    std::string error;
    const CustomTableExportSource source(m_model->Table());
    if (!ExportList(source, path.toStdString(), "自定义记录", error)) {
        Inform(m_ui, "导出自定义数据失败，原因[" + error + "]");
        return false;
    }
    Inform(m_ui, "导出自定义数据到[" + path.toStdString() + "]完成！");
    return true;
}

// Writes only the given model rows, under the sheet name "模板错误记录".
bool CCustomSend::ExportMismatchTo(const QString& path, const std::vector<int>& rows) {
    std::string error;
    std::vector<int> written;
    const CustomTableExportSource source(m_model->Table());
    if (!ExportSelectedRows(source, rows, path.toStdString(), "模板错误记录", written, error)) {
        Inform(m_ui, "导出模板错误数据失败，原因[" + error + "]");
        return false;
    }
    Inform(m_ui, "导出模板错误数据到[" + path.toStdString() + "]完成！");
    return true;
}

void CCustomSend::LoadDemo() {
    if (Refused()) return;
    CustomTable table;
    std::string tpl;
    // The demo replaces both the table and the template text.
    LoadCustomDemo(table, tpl);
    m_model->SetTable(std::move(table));
    m_template->setPlainText(QString::fromStdString(tpl));
}

void CCustomSend::InsertData() {
    if (Refused()) return;
    CInsertDataDialog dialog(m_model->Table().columns, this);
    // A dialog accepted without a chosen column inserts nothing.
    if (dialog.exec() == QDialog::Accepted && !dialog.Chosen().isEmpty()) InsertColumn(dialog.Chosen());
}

void CCustomSend::InsertColumn(const QString& column) {
    // Inserted at the cursor, and focus returns to the template for typing.
    m_template->insertPlainText(QString::fromStdString(CustomInsertText(column.toStdString())));
    m_template->setFocus();
}

void CCustomSend::InsertPhrase() {
    if (Refused()) return;
    CInsertMessageDialog dialog(m_ctx, m_ui, this);
    if (dialog.exec() == QDialog::Accepted) UsePhrase(dialog.Chosen());
}

// A phrase replaces the whole template, while InsertColumn inserts at the cursor.
void CCustomSend::UsePhrase(const QString& text) { m_template->setPlainText(text); }

void CCustomSend::LoadTemplate() {
    if (Refused()) return;
    // The picker can be refused from the session's templates and the number of rows.
    const std::string why = TemplatePickerRefusal(m_ctx.session.Template, m_model->Table().rows.size());
    if (!why.empty()) return Inform(m_ui, why);
    CSMSTmpte dialog(m_ctx.session.Template, m_ui, this);
    if (dialog.exec() == QDialog::Accepted) UseTemplate(dialog.Chosen());
}

void CCustomSend::UseTemplate(const QString& text) {
    // The chosen template is what the messages of a template account must match; it also
    // becomes the message to fill in.
    m_chosenTemplate = text.toStdString();
    // The template text itself is replaced as well.
    m_template->setPlainText(text);
}

// ---------------------------------------------------------------- counting and sending

bool CCustomSend::ShowStats(const CustomStats& stats) {
    // A set m_statsPrompt answers instead of the dialog.
    if (m_statsPrompt) return m_statsPrompt(stats);
    CCusCountDialog dialog(stats, this);
    return dialog.exec() == QDialog::Accepted;
}

void CCustomSend::Statistics() {
    if (Refused()) return;
    // PrepareCustom reports a problem in message; an empty message means the stats are ready.
    const CustomPrepared prep = PrepareCustom(m_ctx, TrimBlanks(TemplateText()), m_model->Table());
    if (!prep.message.empty()) return Inform(m_ui, prep.message);
    // Too long a message is refused before the stats dialog opens.
    if (prep.stats.maxLength > kMessageLimit) return Inform(m_ui, kCustomTooLongMessage);
    m_agreed = ShowStats(prep.stats);
}

void CCustomSend::Preview() {
    if (Refused()) return;
    const CustomPrepared prep = PrepareCustom(m_ctx, TrimBlanks(TemplateText()), m_model->Table());
    if (!prep.message.empty()) return Inform(m_ui, prep.message);
    // The preview rows are built with the context's rule values.
    const std::vector<CustomPreviewRow> rows = BuildCustomPreview(prep.recipients, m_ctx.RuleValues());
    if (m_previewShow) return m_previewShow(rows);
    CPreviewMsgDialog dialog(rows, this);
    dialog.exec();
}

void CCustomSend::Send() {
    // Blocks a second Send started while CustomSend is still running.
    if (m_sending) return;
    CustomSendInput in;
    in.tpl = TemplateText();
    in.chosenTemplate = m_chosenTemplate;
    in.table = m_model->Table();
    in.scheduled = m_scheduled->isChecked();
    in.twice = m_twice->isChecked();
    const QDate d = m_date->date();
    const QTime t = m_time->time();
    // The minute shown, seconds 0: the time checked and sent is the one the person sees.
    in.at = DateTime{d.year(), d.month(), d.day(), t.hour(), t.minute(), 0};
    // CustomSend decides when to ask; the answer is kept in m_agreed and returned.
    in.confirm = [this](const CustomStats& stats) {
        m_agreed = ShowStats(stats);
        return m_agreed;
    };

    // The window keeps painting while the service is asked; the button stays off meanwhile.
    m_sending = true;
    // The "发送" button always exists, since BuildControls creates it.
    QPushButton* send = Button(QStringLiteral("发送"));
    send->setEnabled(false);
    // The clock is the one set with SetClock, or the system clock.
    const CustomSendOutcome out = CustomSend(m_ctx, m_client, m_ui, in, Now());
    send->setEnabled(true);
    m_sending = false;

    // A template account's rows off its templates can be kept in a workbook to correct them.
    if (!out.mismatchRows.empty() && m_ui.Question("是否导出模板错误数据？", "询问")) {
        // Cancelling the save dialog skips the mismatch export; the sent rows are still removed
        // below.
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("模板错误记录"), QString(), kWorkbookFilter);
        if (!path.isEmpty()) ExportMismatchTo(path, out.mismatchRows);
    }
    // What went out leaves the list: everything after a success, the accepted rows after a
    // failure part-way, so that sending again does not repeat them.
    m_model->RemoveRows(out.sentRows);
    // The abnormal-number check asks the service again after every send that put numbers out
    // (also one that failed part-way: those numbers may still be refused).
    if (out.acceptedNumbers > 0) m_ctx.abnormalCheck.OnSendCompleted(static_cast<long>(out.chargedParts + out.refundedParts));
    // The schedule and the double-send settings are cleared only after a full success, so a failed
    // send keeps them for another try.
    if (out.result == CustomSendResult::Sent) {
        m_scheduled->setChecked(false);
        m_twice->setChecked(false);
        OnScheduledToggled(false);
    }
    // The balance signal is sent only when the send returned group IDs.
    if (!out.groupIds.empty()) emit balanceChanged();
}

}  // namespace dovl
