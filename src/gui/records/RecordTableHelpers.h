#pragma once
// What the record pages' lists share: a sortable, read-only table over a QStandardItemModel
// whose first column carries the row's ID, filled again after every change with the current
// sort column and direction kept.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QStandardItemModel;
class QTableView;
class QWidget;

namespace dovl {

struct RecordTableRow {
    int id = 0;
    QStringList cells;
};

QTableView* MakeRecordTable(QWidget* parent, QStandardItemModel* model);
// Replaces the rows (and the captions), then sorts as the header shows.
void FillRecordTable(QTableView* table, QStandardItemModel* model, const QStringList& captions,
                     const std::vector<RecordTableRow>& rows);
// The IDs of the selected rows, top to bottom as shown.
std::vector<int> SelectedRecordIds(const QTableView* table);
// The ID of a shown row.
int RecordIdAt(const QTableView* table, int row);

// Asks where an export goes (a suggested file name in; empty out when cancelled). The pages
// use a file dialog unless a test puts its own in.
using ExportPathChooser = std::function<QString(const QString& suggestedName)>;
ExportPathChooser FileDialogPathChooser(QWidget* parent);

}  // namespace dovl
