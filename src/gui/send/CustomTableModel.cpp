/*
 * Keeps the personalised send table behind the view and tells attached views about each change.
 * Swapping the whole table and clearing it go through a model reset. Single appends and removals
 * use row insert and remove notices, so selections on untouched rows survive. Reads come straight
 * from the held table.
 */
#include "send/CustomTableModel.h"

#include <algorithm>

namespace dovl {

void CustomTableModel::SetTable(CustomTable table) {
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

// The new row's index is the current row count, announced before the table grows: with 3 rows, the
// view is told of row 3.
void CustomTableModel::AddRow(std::vector<std::string> values) {
    const int at = static_cast<int>(m_table.rows.size());
    beginInsertRows({}, at, at);
    m_table.AddRow(std::move(values));
    endInsertRows();
}

void CustomTableModel::RemoveRows(std::vector<int> rows) {
    // Sorting and then dropping adjacent repeats turns {4,1,4} into {1,4}, so no row is removed
    // twice.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the last to the first, so the indexes still to go stay valid.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        // Indexes outside the table are skipped rather than refused, so the other rows are still
        // removed.
        if (*it < 0 || *it >= rowCount()) continue;
        beginRemoveRows({}, *it, *it);
        m_table.rows.erase(m_table.rows.begin() + *it);
        endRemoveRows();
    }
}

void CustomTableModel::ClearRows() {
    beginResetModel();
    m_table.rows.clear();
    endResetModel();
}

int CustomTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_table.rows.size());
}

int CustomTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_table.columns.size());
}

QVariant CustomTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const auto& row = m_table.rows[static_cast<std::size_t>(index.row())];
    const auto col = static_cast<std::size_t>(index.column());
    // A row shorter than the column list shows empty cells in its missing columns.
    return col < row.size() ? QString::fromStdString(row[col]) : QString();
}

QVariant CustomTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // The vertical header numbers rows from 1.
    if (orientation == Qt::Vertical) return section + 1;
    return section < columnCount() ? QString::fromStdString(m_table.columns[static_cast<std::size_t>(section)]) : QVariant();
}

}  // namespace dovl
