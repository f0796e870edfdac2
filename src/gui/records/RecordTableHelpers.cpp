/*
 * Builds and fills the record tables. MakeRecordTable sets up a row-selecting, read-only table
 * with a custom context menu and header sorting that starts with no sort column. FillRecordTable
 * clears the model and appends new rows with sorting switched off. It then sorts again by the
 * column and direction the header showed. Each row's ID sits in the Qt::UserRole data of its first
 * cell, where RecordIdAt and SelectedRecordIds read it, so the ID stays with its row through any
 * sort.
 */
#include "records/RecordTableHelpers.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>

namespace dovl {

QTableView* MakeRecordTable(QWidget* parent, QStandardItemModel* model) {
    auto* table = new QTableView(parent);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // Sort indicator -1: turning sorting on sorts nothing, and rows keep the order they were given
    // until a header is clicked.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table->setSortingEnabled(true);
    return table;
}

void FillRecordTable(QTableView* table, QStandardItemModel* model, const QStringList& captions,
                     const std::vector<RecordTableRow>& rows) {
    // The header's sort state is read before sorting is switched off and the model cleared, so it
    // can be restored afterwards.
    const int sortColumn = table->horizontalHeader()->sortIndicatorSection();
    const Qt::SortOrder order = table->horizontalHeader()->sortIndicatorOrder();
    // With sorting off, the appended rows are not sorted one by one.
    table->setSortingEnabled(false);
    model->clear();
    model->setHorizontalHeaderLabels(captions);
    for (const RecordTableRow& r : rows) {
        QList<QStandardItem*> items;
        // Rows with fewer cells than captions are padded with empty items below, so every column
        // has an item.
        for (const QString& c : r.cells) items.append(new QStandardItem(c));
        while (items.size() < captions.size()) items.append(new QStandardItem);
        if (!items.isEmpty()) items.front()->setData(r.id, Qt::UserRole);
        model->appendRow(items);
    }
    // The rows come in the database's order; a header the person clicked sorts them again.
    if (sortColumn >= 0 && sortColumn < captions.size()) table->sortByColumn(sortColumn, order);
    // Restores the indicator even when it was -1, so an unsorted table stays unsorted.
    table->horizontalHeader()->setSortIndicator(sortColumn, order);
    table->setSortingEnabled(true);
}

int RecordIdAt(const QTableView* table, int row) {
    // The view sorts the QStandardItemModel itself, with no proxy in between, so a view row is a
    // model row.
    return table->model()->index(row, 0).data(Qt::UserRole).toInt();
}

std::vector<int> SelectedRecordIds(const QTableView* table) {
    QModelIndexList rows = table->selectionModel()->selectedRows();
    // Sorted by row because the selection keeps the order of the clicks.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<int> ids;
    for (const QModelIndex& i : rows) ids.push_back(RecordIdAt(table, i.row()));
    return ids;
}

ExportPathChooser FileDialogPathChooser(QWidget* parent) {
    // The captured parent must outlive the chooser; the suggested name becomes the dialog's
    // starting file name.
    return [parent](const QString& suggested) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("导出记录"), suggested,
                                            QStringLiteral("Excel 工作簿 (*.xlsx);;Excel 97-2003 工作簿 (*.xls);;文本文件 (*.csv)"));
    };
}

}  // namespace dovl
