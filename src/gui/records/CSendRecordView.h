#pragma once
// The "发送记录" page: a chart of the parts sent and failed per day over the last 30 days, the
// kind boxes, the commands, and the list of batches that are not scheduled (sortable; each row
// with a bar of its delivered, failed and not yet sent parts).
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <vector>

#include "records/SendRecords.h"

class QCheckBox;
class QChart;
class QChartView;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace dovl {

class CMainFrame;

class SendRecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColKind, ColTime, ColSent, ColFailed, ColBar, ColText, ColumnCount };
    static constexpr int kFiguresRole = Qt::UserRole + 1;  // BatchFigures as three ints
    static constexpr int kIdRole = Qt::UserRole + 2;

    using QAbstractTableModel::QAbstractTableModel;
    void SetRows(std::vector<SendRecordRow> rows);
    const std::vector<SendRecordRow>& Rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<SendRecordRow> m_rows;
};

// Draws a batch's parts as one bar: delivered (green), failed (red), not yet sent (grey).
class BatchBarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class CSendRecordView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChartDays = 30;

    explicit CSendRecordView(CMainFrame& frame, QWidget* parent = nullptr);

    // Re-reads the list (keeping the sort) and the chart.
    void Refresh();
    // Selects the batch with this ID (when listed) and shows it.
    bool SelectBatch(long id);
    // The ID of the batch selected first, 0 without a selection.
    long SelectedBatch() const;

    // Commands.
    void ViewDetails();
    void DeleteRecords();
    void ClearRecords();
    void CopyText();
    // "导出记录": asks for a file, then ExportTo.
    void Export();
    bool ExportTo(const QString& path);

    QTableView* List() const { return m_list; }
    SendRecordModel* Model() const { return m_model; }
    QLabel* Counter() const { return m_counter; }
    QCheckBox* KindBox(int i) const { return m_kinds[i]; }
    QPushButton* ExportButton() const { return m_export; }
    QChart* Chart() const { return m_chart; }
    // The chart's figures, oldest day first.
    const std::vector<DayFigures>& Days() const { return m_days; }

    Q_INVOKABLE void OnUpdate(int hint);

private:
    std::vector<long> SelectedIds() const;
    void RefreshChart();

    CMainFrame& m_frame;
    QChartView* m_chartView = nullptr;
    QChart* m_chart = nullptr;
    QCheckBox* m_kinds[3] = {};
    QLabel* m_counter = nullptr;
    QPushButton* m_export = nullptr;
    QTableView* m_list = nullptr;
    SendRecordModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    std::vector<DayFigures> m_days;
};

}  // namespace dovl
