#pragma once
// The data list of the personalised send screen: a table model over the core's CustomTable
// (first column "手机号码", then the data columns; one row per recipient).
#include <QAbstractTableModel>
#include <vector>

#include "send/CustomSend.h"

namespace dovl {

class CustomTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CustomTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    const CustomTable& Table() const { return m_table; }
    // Replaces the whole table (columns and rows).
    void SetTable(CustomTable table);
    void AddRow(std::vector<std::string> values);
    // Removes the given rows (any order, repeats allowed).
    void RemoveRows(std::vector<int> rows);
    void ClearRows();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    CustomTable m_table;
};

}  // namespace dovl
