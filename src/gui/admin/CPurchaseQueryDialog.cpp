/*
 * Queries the account's purchase records for a date range and lists them in a five-column table
 * with a totals line beneath. The mode fixed at construction picks the title and is passed on with
 * every query. Query reads both date edits and calls QueryPurchases while waiting for it. It keeps
 * the result for Result() and rebuilds the table from scratch, so rows never pile up across
 * queries.
 */
#include "admin/CPurchaseQueryDialog.h"

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "CMainFrame.h"
#include "QtUiPort.h"
#include "records/RecordTableHelpers.h"

namespace dovl {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The numeric columns (count and amount) are right-aligned so their digits line up.
QStandardItem* Number(const QString& text) {
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

CPurchaseQueryDialog::CPurchaseQueryDialog(CMainFrame& frame, int mode, QWidget* parent)
    : QDialog(parent), m_frame(frame), m_mode(mode == 2 ? 2 : 1) {
    setWindowTitle(m_mode == 2 ? QStringLiteral("短信充值记录查询 - 返还记录") : QStringLiteral("短信充值记录查询"));
    resize(680, 440);
    auto* v = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    const QDate today = QDate::currentDate();
    // The range starts one year before today and ends today.
    m_from = new QDateEdit(today.addYears(-1), this);
    m_to = new QDateEdit(today, this);
    for (QDateEdit* e : {m_from, m_to}) {
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
    }
    bar->addWidget(new QLabel(QStringLiteral("从"), this));
    bar->addWidget(m_from);
    bar->addWidget(new QLabel(QStringLiteral("到"), this));
    bar->addWidget(m_to);
    auto* query = new QPushButton(QStringLiteral("查询"), this);
    query->setDefault(true);
    connect(query, &QPushButton::clicked, this, &CPurchaseQueryDialog::Query);
    bar->addWidget(query);
    bar->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(close);
    v->addLayout(bar);

    m_model = new QStandardItemModel(0, 5, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("日期"), QStringLiteral("条数"), QStringLiteral("金额(元)"),
                                        QStringLiteral("经办"), QStringLiteral("备注")});
    m_table = MakeRecordTable(this, m_model);
    m_table->setColumnWidth(0, 160);
    v->addWidget(m_table, 1);
    m_totals = new QLabel(this);
    v->addWidget(m_totals);
}

void CPurchaseQueryDialog::Query() {
    const std::string from = m_from->date().toString(Qt::ISODate).toStdString();
    const std::string to = m_to->date().toString(Qt::ISODate).toStdString();
    // The wait cursor shows while the query blocks, and it is restored before any message box
    // opens.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_result = QueryPurchases(m_frame.Context(), m_frame.Client(), m_mode, from, to);
    QApplication::restoreOverrideCursor();
    // Rows are cleared before the outcome is checked. A failure therefore leaves an empty table
    // and the error in the totals label, not the last successful list.
    m_model->removeRows(0, m_model->rowCount());
    if (!m_result.Ok()) {
        m_totals->setText(QStringLiteral("查询失败：%1").arg(Q(m_result.error)));
        m_frame.Ui().MessageBox("查询充值记录失败，原因[" + m_result.error + "]!", "提示", MsgIcon::Information);
        return;
    }
    for (const PurchaseItem& item : m_result.items) {
        m_model->appendRow({new QStandardItem(Q(item.date)), Number(QString::number(item.count)),
                            Number(Q(FormatYuan(item.amountFen))), new QStandardItem(Q(item.operatorName)),
                            new QStandardItem(Q(item.remark))});
    }
    // The totals come from the result's own fields, not from summing the rows. The third figure is
    // just the number of rows listed.
    m_totals->setText(QStringLiteral("合计：%1 条，金额 %2 元，共 %3 笔")
                          .arg(m_result.totalCount)
                          .arg(Q(FormatYuan(m_result.totalFen)))
                          .arg(m_result.items.size()));
}

}  // namespace dovl
