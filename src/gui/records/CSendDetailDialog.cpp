/*
 * Shows the recipient rows of one batch in a table, filtered by three status check boxes. The user
 * can delete or export them, and, depending on Mode, resend failed ones or cancel scheduled ones.
 * Refresh is the single reload path: it reads the DetailList from the database with the current
 * filters and rebuilds every table item with the row id under Qt::UserRole. It also updates the
 * counter and enables the action button. Each command collects the selected rows and passes them
 * to core functions with the frame's context, client and UI, reloading only when those report that
 * something was done. m_batch is a local copy that can be marked cancelled here.
 */
#include "records/CSendDetailDialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "CMainFrame.h"
#include "QtUiPort.h"
#include "app/AppContext.h"

namespace dovl {
namespace {

// Short helper that converts std::string to QString with QString::fromStdString, which reads the
// bytes as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CSendDetailDialog::CSendDetailDialog(CMainFrame& frame, BatchInfo batch, Mode mode, QWidget* parent)
    : QDialog(parent), m_frame(frame), m_batch(std::move(batch)), m_mode(mode) {
    setWindowTitle(Q(mode == Mode::Resend ? kDetailCaptionResend : kDetailCaptionCancel));
    resize(760, 460);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    // Order matters: boxes 0, 1 and 2 become the three DetailFilter fields in Refresh and
    // ExportTo.
    const char* const names[] = {"已发记录", "待发记录", "失败记录"};
    for (int i = 0; i < 3; ++i) {
        m_filters[i] = new QCheckBox(QString::fromUtf8(names[i]), this);
        m_filters[i]->setChecked(true);
        // Each toggle reloads from the database rather than hiding rows already shown.
        connect(m_filters[i], &QCheckBox::toggled, this, &CSendDetailDialog::Refresh);
        bar->addWidget(m_filters[i]);
    }
    bar->addStretch();
    auto* remove = new QPushButton(QStringLiteral("删除明细"), this);
    connect(remove, &QPushButton::clicked, this, &CSendDetailDialog::DeleteDetails);
    bar->addWidget(remove);
    m_action = new QPushButton(mode == Mode::Resend ? QStringLiteral("短信重发") : QStringLiteral("取消定时"), this);
    connect(m_action, &QPushButton::clicked, this, &CSendDetailDialog::ResendOrCancel);
    bar->addWidget(m_action);
    m_export = new QPushButton(QStringLiteral("导出明细"), this);
    connect(m_export, &QPushButton::clicked, this, &CSendDetailDialog::Export);
    bar->addWidget(m_export);
    layout->addLayout(bar);

    // The column count is the Column enum's last value, so the seven header labels and the cells
    // array in Refresh must keep the same order.
    m_list = new QTableWidget(0, ColumnCount, this);
    m_list->setHorizontalHeaderLabels({QStringLiteral("状态"), QStringLiteral("时间"), QStringLiteral("姓名"),
                                       QStringLiteral("拆分条数"), QStringLiteral("失败条数"), QStringLiteral("接收号码"),
                                       QStringLiteral("短信内容")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_list, 1);
    m_counter = new QLabel(this);
    layout->addWidget(m_counter);
    Refresh();
}

void CSendDetailDialog::Refresh() {
    const DetailFilter f{m_filters[0]->isChecked(), m_filters[1]->isChecked(), m_filters[2]->isChecked()};
    LoadSendDetails(m_frame.Context().db, m_batch, f, m_details);
    // Setting the count to zero first drops every old item and the selection before the new count
    // creates empty rows.
    m_list->setRowCount(0);
    m_list->setRowCount(static_cast<int>(m_details.rows.size()));
    for (int i = 0; i < m_list->rowCount(); ++i) {
        const DetailRow& r = m_details.rows[static_cast<std::size_t>(i)];
        const QString cells[] = {Q(r.status), Q(r.time), Q(r.name), QString::number(r.parts), QString::number(r.failedParts),
                                 Q(r.number), Q(r.text)};
        for (int c = 0; c < ColumnCount; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Every cell carries the row's id, so ResendOrCancel can find rows by id after a
            // reload, whatever their position.
            item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(r.id));
            m_list->setItem(i, c, item);
        }
    }
    m_counter->setText(Q(DetailCounterText(m_details.rows.size())));
    // Re-sending needs a recipient that failed in all its parts; cancelling is always offered.
    m_action->setEnabled(m_mode == Mode::Cancel || m_details.resendEnabled);
}

std::vector<DetailRow> CSendDetailDialog::SelectedRows() const {
    std::set<int> rows;
    // selectedRows gives one index per fully selected row; the set removes duplicates and sorts
    // them, and since Refresh fills table rows one-to-one from m_details.rows, each index
    // addresses the matching DetailRow.
    for (const QModelIndex& i : m_list->selectionModel()->selectedRows()) rows.insert(i.row());
    std::vector<DetailRow> out;
    for (int r : rows) out.push_back(m_details.rows[static_cast<std::size_t>(r)]);
    return out;  // in list order
}

void CSendDetailDialog::DeleteDetails() {
    std::vector<long> ids;
    // With nothing selected the ids vector is empty and is still passed to DeleteSendDetails; the
    // table reloads only when that call returns true.
    for (const DetailRow& r : SelectedRows()) ids.push_back(r.id);
    if (DeleteSendDetails(m_frame.Context(), m_frame.Ui(), ids)) Refresh();
}

void CSendDetailDialog::ResendOrCancel() {
    const std::vector<DetailRow> selected = SelectedRows();
    if (m_mode == Mode::Resend) {
        const ResendOutcome out = ResendSendDetails(m_frame.Context(), m_frame.Client(), m_frame.Ui(), m_batch, selected);
        // asked false means nothing was done, so there is no reload; otherwise the resent parts
        // accumulate for the caller to read through ResentParts.
        if (!out.asked) return;
        m_resentParts += out.parts;
        Refresh();
        // The balance hook is optional and is invoked only when set.
        if (m_frame.Hooks().showBalance) m_frame.Hooks().showBalance();
        return;
    }
    const CancelOutcome out = CancelScheduledDetails(m_frame.Context(), m_frame.Client(), m_frame.Ui(), m_batch, selected);
    if (!out.asked) return;
    // Only the local copy changes; later reloads and exports see the cancelled status through
    // m_batch.
    if (out.batchCancelled) m_batch.status = kBatchCancelled;
    Refresh();
    // The rows beyond this run's limit stay selected for the next one.
    for (int i = 0; i < m_list->rowCount(); ++i) {
        const long id = static_cast<long>(m_list->item(i, 0)->data(Qt::UserRole).toLongLong());
        if (std::find(out.notTaken.begin(), out.notTaken.end(), id) != out.notTaken.end())
            m_list->selectionModel()->select(m_list->model()->index(i, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (m_frame.Hooks().showBalance) m_frame.Hooks().showBalance();
}

void CSendDetailDialog::Export() {
    // With no rows loaded, the file prompt is skipped and ExportTo is called with an empty path.
    if (m_details.rows.empty()) {
        ExportTo(QString());  // says there is nothing to export
        return;
    }
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出明细"), QStringLiteral("发送明细记录.xlsx"),
                                                      QStringLiteral("Excel 工作簿 (*.xlsx);;Excel 97-2003 工作簿 (*.xls);;CSV 文件 (*.csv)"));
    // An empty path means the save dialog was cancelled, so nothing is exported.
    if (!path.isEmpty()) ExportTo(path);
}

bool CSendDetailDialog::ExportTo(const QString& path) {
    // The filter is rebuilt from the boxes so that the export matches what Refresh last loaded
    // into m_details.
    const DetailFilter f{m_filters[0]->isChecked(), m_filters[1]->isChecked(), m_filters[2]->isChecked()};
    return ExportSendDetails(m_frame.Context(), m_frame.Ui(), m_batch, f, m_details, path.toStdString());
}

void CSendDetailDialog::OnUpdate(int hint) {
    // Any other hint is ignored; only send-record changes reload this dialog.
    if (hint == kHintSendRecords) Refresh();
}

}  // namespace dovl
