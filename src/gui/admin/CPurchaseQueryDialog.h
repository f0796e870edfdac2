#pragma once
// "短信充值记录查询": the recharges of the account between two days (mode 1), or the messages the
// service gave back to it (mode 2), with their totals.
#include <QDialog>

#include "admin/Billing.h"

class QDateEdit;
class QLabel;
class QStandardItemModel;
class QTableView;

namespace dovl {

class CMainFrame;

class CPurchaseQueryDialog : public QDialog {
    Q_OBJECT
public:
    CPurchaseQueryDialog(CMainFrame& frame, int mode, QWidget* parent = nullptr);

    void Query();

    QDateEdit* FromEdit() const { return m_from; }
    QDateEdit* ToEdit() const { return m_to; }
    QStandardItemModel* Model() const { return m_model; }
    QLabel* TotalsLabel() const { return m_totals; }
    const PurchaseResult& Result() const { return m_result; }

private:
    CMainFrame& m_frame;
    int m_mode;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QTableView* m_table;
    QStandardItemModel* m_model;
    QLabel* m_totals;
    PurchaseResult m_result;
};

}  // namespace dovl
