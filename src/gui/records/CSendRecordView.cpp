/*
 * Implements the send-records page. SendRecordModel exposes batch rows to a QTableView through a
 * QSortFilterProxyModel, and BatchBarDelegate paints each row's split into delivered, failed and
 * pending parts. CSendRecordView ties these to a bar chart of daily figures, the kind filter boxes
 * and the commands. Refresh reloads the rows for the ticked kinds, restores the selected batch by
 * id and rebuilds the chart. Because selection is tracked by batch id, read through kIdRole from
 * proxy indexes, it survives sorting and reloads. OnUpdate reacts to change hints and jumps to a
 * batch only when its id exceeds every id listed before the reload.
 */
#include "records/CSendRecordView.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCheckBox>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QDate>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

#include "CMainFrame.h"
#include "QtUiPort.h"
#include "app/AppContext.h"
#include "records/CSendDetailDialog.h"
#include "records/SendDetails.h"

namespace dovl {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// ---------------------------------------------------------------- model

void SendRecordModel::SetRows(std::vector<SendRecordRow> rows) {
    // A full reset rather than row inserts: the proxy and view drop all indexes and the selection,
    // which is why Refresh selects again afterwards.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int SendRecordModel::rowCount(const QModelIndex& parent) const {
    // The table is flat, so only the invalid root index has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SendRecordModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant SendRecordModel::data(const QModelIndex& index, int role) const {
    // rowCount() defaults to the root parent, so this checks the row against m_rows.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const SendRecordRow& r = m_rows[static_cast<std::size_t>(index.row())];
    // kIdRole and kFiguresRole answer for any column, so callers can read them from column 0 of a
    // selected row.
    if (role == kIdRole) return QVariant::fromValue<qlonglong>(r.id);
    if (role == kFiguresRole) {
        const BatchFigures f = FiguresOf(r);
        // Order is delivered, failed, pending; the delegate's colours and the tooltip rely on this
        // order.
        return QVariantList{QVariant::fromValue<qlonglong>(f.delivered), QVariant::fromValue<qlonglong>(f.failed),
                            QVariant::fromValue<qlonglong>(f.pending)};
    }
    if (role == Qt::ToolTipRole && index.column() == ColBar) {
        const BatchFigures f = FiguresOf(r);
        return QStringLiteral("成功 %1 条，失败 %2 条，未发送 %3 条").arg(f.delivered).arg(f.failed).arg(f.pending);
    }
    // Sorting compares numbers as numbers and the bar by its failed share.
    const bool sort = role == Qt::UserRole;
    if (role != Qt::DisplayRole && !sort) return {};
    switch (index.column()) {
    // Kind, time and text return the same QString for both roles, so sorting on them compares
    // strings.
    case ColKind: return Q(r.kind);
    case ColTime: return Q(r.time);
    // UserRole gives qlonglong so the proxy compares the values as numbers; the DisplayRole text
    // would sort "10" before "9".
    case ColSent: return sort ? QVariant::fromValue<qlonglong>(r.sent) : QVariant(QString::number(r.sent));
    case ColFailed: return sort ? QVariant::fromValue<qlonglong>(r.failed) : QVariant(QString::number(r.failed));
    case ColBar: {
        // The bar column has no display text; the delegate draws it from kFiguresRole instead.
        if (!sort) return {};
        const BatchFigures f = FiguresOf(r);
        const long total = f.delivered + f.failed + f.pending;
        // A batch with no parts sorts as a 0.0 failed share; 2 failed out of 8 parts sorts as
        // 0.25.
        return total ? double(f.failed) / double(total) : 0.0;
    }
    case ColText: return Q(r.text);
    default: return {};
    }
}

QVariant SendRecordModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kNames[] = {"发送模式", "时间", "已发送", "发送失败", "发送情况", "短信内容"};
    // Any section outside the six names returns an empty QVariant instead of indexing past kNames.
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(kNames[section]) : QVariant();
}

void BatchBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Passing an invalid index keeps the base class from drawing the model's text, so only the
    // style's background and selection highlight are drawn.
    QStyledItemDelegate::paint(painter, option, QModelIndex());  // background and selection only
    const QVariantList parts = index.data(SendRecordModel::kFiguresRole).toList();
    // Anything other than exactly three figures draws nothing beyond the background.
    if (parts.size() != 3) return;
    const qlonglong values[3] = {parts[0].toLongLong(), parts[1].toLongLong(), parts[2].toLongLong()};
    const qlonglong total = values[0] + values[1] + values[2];
    // Insets 4 pixels at each side and a quarter of the height at top and bottom, so the bar fills
    // the middle half of the cell.
    const QRect bar = option.rect.adjusted(4, option.rect.height() / 4, -4, -option.rect.height() / 4);
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(230, 230, 230));
    painter->drawRect(bar);
    if (total > 0) {
        static const QColor kColors[3] = {QColor(76, 175, 80), QColor(229, 57, 53), QColor(158, 158, 158)};
        int x = bar.left();
        qlonglong done = 0;
        for (int i = 0; i < 3; ++i) {
            done += values[i];
            // Edges from the running sum, so the pieces always fill the bar exactly.
            const int right = bar.left() + static_cast<int>(bar.width() * done / total);
            // With a width of 100 and values 1, 1 and 1, the edges land at 33, 66 and 100; a piece
            // that rounds to zero width is skipped.
            if (right > x) {
                painter->setBrush(kColors[i]);
                painter->drawRect(QRect(x, bar.top(), right - x, bar.height()));
            }
            x = right;
        }
    }
    // Restores the pen and brush so that later painting in the view is not affected.
    painter->restore();
}

// ---------------------------------------------------------------- view

CSendRecordView::CSendRecordView(CMainFrame& frame, QWidget* parent) : QWidget(parent), m_frame(frame) {
    auto* layout = new QVBoxLayout(this);

    // The chart is handed to QChartView, which takes ownership of it.
    m_chart = new QChart;
    m_chart->setTitle(QStringLiteral("近%1天短信发送情况").arg(kChartDays));
    m_chart->legend()->setAlignment(Qt::AlignRight);
    m_chartView = new QChartView(m_chart, this);
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumHeight(180);
    m_chartView->setMaximumHeight(240);
    layout->addWidget(m_chartView);

    auto* bar = new QHBoxLayout;
    // Box order 0 to 2 matches the three fields of f.kinds in Refresh.
    const char* const kinds[] = {kBatchNormal, kBatchCustom, kBatchBirthday};
    for (int i = 0; i < 3; ++i) {
        m_kinds[i] = new QCheckBox(Q(kinds[i]), this);
        m_kinds[i]->setChecked(true);
        connect(m_kinds[i], &QCheckBox::toggled, this, &CSendRecordView::Refresh);
        bar->addWidget(m_kinds[i]);
    }
    bar->addStretch();
    // Helper that creates a button, connects it to a slot and adds it to the bar; it captures bar
    // by reference and is used only inside the constructor.
    auto button = [&](const QString& text, void (CSendRecordView::*slot)()) {
        auto* b = new QPushButton(text, this);
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    button(QStringLiteral("查看明细"), &CSendRecordView::ViewDetails);
    button(QStringLiteral("复制短信内容"), &CSendRecordView::CopyText);
    button(QStringLiteral("删除记录"), &CSendRecordView::DeleteRecords);
    button(QStringLiteral("清除所有"), &CSendRecordView::ClearRecords);
    m_export = button(QStringLiteral("导出记录"), &CSendRecordView::Export);
    layout->addLayout(bar);

    m_model = new SendRecordModel(this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    // The proxy sorts on Qt::UserRole, which data() answers with numbers and, for the bar column,
    // the failed share.
    m_proxy->setSortRole(Qt::UserRole);
    m_list = new QTableView(this);
    m_list->setModel(m_proxy);
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(-1, Qt::AscendingOrder);  // the query's order until a header is clicked
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    // The delegate is parented to the view, which deletes it; it applies only to the bar column.
    m_list->setItemDelegateForColumn(SendRecordModel::ColBar, new BatchBarDelegate(m_list));
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setColumnWidth(SendRecordModel::ColTime, 130);
    m_list->setColumnWidth(SendRecordModel::ColBar, 120);
    // ViewDetails ignores the clicked index and uses SelectedBatch, which the double-click has
    // just set.
    connect(m_list, &QTableView::doubleClicked, this, &CSendRecordView::ViewDetails);
    layout->addWidget(m_list, 1);

    m_counter = new QLabel(this);
    layout->addWidget(m_counter);

    Refresh();
    // Shown after a send: the newest batch is selected.
    long newest = 0;
    // The largest id is taken as the newest batch; 0 means the list is empty, so no selection is
    // attempted.
    for (const SendRecordRow& r : m_model->Rows()) newest = std::max(newest, r.id);
    if (newest) SelectBatch(newest);
}

void CSendRecordView::Refresh() {
    SendRecordFilter f;
    f.kinds = {m_kinds[0]->isChecked(), m_kinds[1]->isChecked(), m_kinds[2]->isChecked()};
    // Read before SetRows, because the model reset clears the selection.
    const long selected = SelectedBatch();
    std::vector<SendRecordRow> rows;
    LoadSendRecords(m_frame.Context().db, f, rows);  // empty when it fails
    // With no kind ticked the list empties and the counter stays as it was.
    const bool count = f.kinds.Any();
    m_model->SetRows(std::move(rows));
    if (count) m_counter->setText(Q(RecordCounterText(m_model->Rows().size())));
    // If the batch is gone after the reload, SelectBatch finds nothing and the list stays
    // unselected.
    if (selected) SelectBatch(selected);
    RefreshChart();
}

void CSendRecordView::RefreshChart() {
    const QDate today = QDate::currentDate();
    // Passes today as the reference date and kChartDays as the span; m_days receives the per-day
    // figures the chart is built from.
    LoadDailyFigures(m_frame.Context().db, DateTime{today.year(), today.month(), today.day(), 12, 0, 0}, kChartDays, m_days);
    // removeAllSeries deletes the old series, but removed axes go back to the caller, so they are
    // deleted here; otherwise each refresh would add another pair of axes.
    m_chart->removeAllSeries();
    for (QAbstractAxis* axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }
    auto* sent = new QBarSet(QStringLiteral("发送"));
    auto* failed = new QBarSet(QStringLiteral("失败"));
    sent->setColor(QColor(66, 133, 244));
    failed->setColor(QColor(229, 57, 53));
    QStringList days;
    long top = 0;
    for (const DayFigures& d : m_days) {
        *sent << d.sent;
        *failed << d.failed;
        // The day of the month only: thirty "MM-DD" labels do not fit under the bars.
        days << (d.day.size() >= 10 ? QString::number(std::atoi(d.day.c_str() + 8)) : Q(d.day));
        top = std::max(top, std::max(d.sent, d.failed));
    }
    auto* series = new QBarSeries;
    series->append(sent);
    series->append(failed);
    m_chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(days);
    if (!m_days.empty())
        x->setTitleText(QStringLiteral("日期（%1 至 %2）").arg(Q(m_days.front().day.substr(5)), Q(m_days.back().day.substr(5))));
    x->setTruncateLabels(false);
    QFont small = x->labelsFont();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    x->setLabelsFont(small);
    auto* y = new QValueAxis;
    // The range is at least 0 to 10, so an empty or all-zero period still has a usable scale: a
    // peak of 4 shows 0 to 10, and a peak of 37 shows 0 to 37.
    y->setRange(0, std::max(10L, top));
    y->setLabelFormat(QStringLiteral("%d"));
    m_chart->addAxis(x, Qt::AlignBottom);
    m_chart->addAxis(y, Qt::AlignLeft);
    // The series is attached to its axes only after both axes have been added to the chart.
    series->attachAxis(x);
    series->attachAxis(y);
}

bool CSendRecordView::SelectBatch(long id) {
    const auto& rows = m_model->Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].id != id) continue;
        // Source row i is mapped through the proxy, because the view shows the sorted proxy rows.
        const QModelIndex at = m_proxy->mapFromSource(m_model->index(static_cast<int>(i), 0));
        // NoUpdate moves the current index without touching the selection; the next call then
        // replaces the whole selection with this row.
        m_list->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
        m_list->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_list->scrollTo(at);
        return true;
    }
    return false;
}

std::vector<long> CSendRecordView::SelectedIds() const {
    std::vector<long> ids;
    for (const QModelIndex& i : m_list->selectionModel()->selectedRows())
        ids.push_back(static_cast<long>(i.data(SendRecordModel::kIdRole).toLongLong()));
    return ids;
}

long CSendRecordView::SelectedBatch() const {
    const auto ids = SelectedIds();
    // "First" means the first index selectedRows returns, which is not necessarily the topmost row
    // on screen.
    return ids.empty() ? 0 : ids.front();
}

void CSendRecordView::ViewDetails() {
    const long id = SelectedBatch();
    if (!id) {
        m_frame.Ui().MessageBox("请选择要查看明细记录的记录!", "提示", MsgIcon::Information);
        return;
    }
    BatchInfo batch;
    // If the batch cannot be loaded, nothing is shown and there is no message.
    if (!LoadBatchInfo(m_frame.Context().db, id, batch)) return;
    // Runs modally in Resend mode; the page stays as it was until the dialog closes.
    CSendDetailDialog dialog(m_frame, batch, CSendDetailDialog::Mode::Resend, this);
    dialog.exec();
    // Re-sent parts are already in the batch's count: show it.
    if (dialog.ResentParts() > 0) Refresh();
}

void CSendRecordView::DeleteRecords() {
    // The list reloads only when the core reports that records were deleted.
    if (DeleteSendRecords(m_frame.Context(), m_frame.Ui(), SelectedIds())) Refresh();
}

void CSendRecordView::ClearRecords() {
    if (ClearSendRecords(m_frame.Context(), m_frame.Ui())) Refresh();
}

void CSendRecordView::CopyText() {
    std::vector<const SendRecordRow*> selected;
    const long id = SelectedBatch();
    // Only the batch from SelectedBatch is collected, even when several rows are selected.
    for (const SendRecordRow& r : m_model->Rows())
        if (r.id == id) selected.push_back(&r);
    std::string text;
    // The clipboard is written only when SendRecordTextToCopy returns true.
    if (SendRecordTextToCopy(m_frame.Ui(), selected, text)) QApplication::clipboard()->setText(Q(text));
}

void CSendRecordView::Export() {
    // With an empty list the file prompt is skipped and ExportTo is called with an empty path.
    if (m_model->Rows().empty()) {
        ExportTo(QString());  // says there is nothing to export
        return;
    }
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出记录"), QStringLiteral("发送记录.xlsx"),
                                                      QStringLiteral("Excel 工作簿 (*.xlsx);;Excel 97-2003 工作簿 (*.xls);;CSV 文件 (*.csv)"));
    if (!path.isEmpty()) ExportTo(path);
}

bool CSendRecordView::ExportTo(const QString& path) {
    // Only the listed row count and the chosen path are passed; the core does the writing.
    return ExportSendRecords(m_frame.Context(), m_frame.Ui(), m_model->Rows().size(), path.toStdString());
}

void CSendRecordView::OnUpdate(int hint) {
    // Hints for send records, sweeps and the address book all reload the page; any other hint is
    // ignored.
    if (hint != kHintSendRecords && hint != kHintSweep && hint != kHintAddressBook) return;
    long before = 0;
    // The highest id is captured before Refresh, so that a batch added by the reload can be
    // detected afterwards.
    for (const SendRecordRow& r : m_model->Rows()) before = std::max(before, r.id);
    Refresh();
    if (hint == kHintSendRecords) {
        // A send just finished: its batch, the newest one, is selected. A re-send or a report
        // keeps the selection.
        long newest = 0;
        for (const SendRecordRow& r : m_model->Rows()) newest = std::max(newest, r.id);
        if (newest > before) SelectBatch(newest);
    }
}

}  // namespace dovl
