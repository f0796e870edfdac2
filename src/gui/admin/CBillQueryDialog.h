#pragma once
// "帐单查询": the month's bill of the account at the service, its totals, a bar chart of the
// month's use per day, and the export of its lines as "账单记录".
#include <QDialog>
#include <functional>

#include "admin/Billing.h"

class QChart;
class QDateEdit;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace dovl {

class CMainFrame;

class CBillQueryDialog : public QDialog {
    Q_OBJECT
public:
    explicit CBillQueryDialog(CMainFrame& frame, QWidget* parent = nullptr);

    // Asks the service for the chosen month and shows the outcome; a failure is shown as one,
    // never as an empty month.
    void Query();
    // Asks where the export goes; a file dialog unless a test puts its own in.
    std::function<QString(const QString& suggested)> choosePath;
    void Export();

    QDateEdit* MonthEdit() const { return m_month; }
    QTableView* Table() const { return m_table; }
    QStandardItemModel* Model() const { return m_model; }
    QLabel* TotalsLabel() const { return m_totals; }
    QPushButton* ExportButton() const { return m_export; }
    QChart* Chart() const { return m_chart; }
    const BillResult& Result() const { return m_bill; }

private:
    void ShowBill();
    void ShowChart();

    CMainFrame& m_frame;
    QDateEdit* m_month;
    QTableView* m_table;
    QStandardItemModel* m_model;
    QLabel* m_totals;
    QPushButton* m_export;
    QChart* m_chart;
    BillResult m_bill;
};

}  // namespace dovl
