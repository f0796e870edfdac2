/*
 * Shows one month's bill. Query fetches it through QueryBill into m_bill. ShowBill fills the table
 * and the totals line from m_bill, then ShowChart redraws the daily usage bars. Export writes
 * m_bill to a workbook only when it is Ok. The save path comes from the replaceable choosePath
 * member, which the constructor sets to a save-file dialog; an empty path cancels the export.
 */
#include "admin/CBillQueryDialog.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDate>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

#include "CMainFrame.h"
#include "QtUiPort.h"
#include "records/RecordTableHelpers.h"

namespace dovl {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CBillQueryDialog::CBillQueryDialog(CMainFrame& frame, QWidget* parent) : QDialog(parent), m_frame(frame) {
    setWindowTitle(QStringLiteral("帐单查询"));
    resize(720, 600);
    auto* v = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("月份："), this));
    // Only year and month are shown, and Query formats the date the same way, so the day of the
    // month is dropped.
    m_month = new QDateEdit(QDate::currentDate(), this);
    m_month->setDisplayFormat(QStringLiteral("yyyy-MM"));
    m_month->setCalendarPopup(true);
    bar->addWidget(m_month);
    auto* query = new QPushButton(QStringLiteral("查询"), this);
    query->setDefault(true);
    connect(query, &QPushButton::clicked, this, &CBillQueryDialog::Query);
    bar->addWidget(query);
    bar->addStretch(1);
    m_export = new QPushButton(QStringLiteral("导出"), this);
    // Export stays disabled until a query succeeds; ShowBill enables it only for an Ok bill.
    m_export->setEnabled(false);
    connect(m_export, &QPushButton::clicked, this, &CBillQueryDialog::Export);
    bar->addWidget(m_export);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(close);
    v->addLayout(bar);

    m_chart = new QChart;
    m_chart->legend()->hide();
    // The chart is created without a parent and handed to the view, which takes ownership of it.
    auto* chartView = new QChartView(m_chart, this);
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumHeight(200);
    v->addWidget(chartView);

    m_model = new QStandardItemModel(0, 4, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("日期"), QStringLiteral("条数"), QStringLiteral("类型"), QStringLiteral("备注")});
    m_table = MakeRecordTable(this, m_model);
    m_table->setColumnWidth(0, 160);
    v->addWidget(m_table, 1);

    m_totals = new QLabel(this);
    m_totals->setWordWrap(true);
    v->addWidget(m_totals);

    choosePath = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("导出账单"), suggested,
                                            QStringLiteral("Excel 工作簿 (*.xlsx);;Excel 97-2003 工作簿 (*.xls)"));
    };
}

void CBillQueryDialog::Query() {
    const std::string month = m_month->date().toString(QStringLiteral("yyyy-MM")).toStdString();
    // The wait cursor covers the blocking query and is restored before any message box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_bill = QueryBill(m_frame.Context(), m_frame.Client(), month);
    QApplication::restoreOverrideCursor();
    ShowBill();
    if (!m_bill.Ok())
        m_frame.Ui().MessageBox("查询帐单失败，原因[" + m_bill.error + "]!", "提示", MsgIcon::Information);
}

void CBillQueryDialog::ShowBill() {
    // Rows are cleared first on both paths, so a failed query never leaves an earlier month's
    // rows.
    m_model->removeRows(0, m_model->rowCount());
    const bool ok = m_bill.Ok();
    m_export->setEnabled(ok);
    if (!ok) {
        // Nothing of an earlier month stays, and nothing reads as a month without use.
        m_totals->setText(QStringLiteral("查询失败：%1").arg(Q(m_bill.error)));
        ShowChart();
        return;
    }
    for (const BillItem& item : m_bill.items) {
        QList<QStandardItem*> row;
        row << new QStandardItem(Q(item.date));
        auto* count = new QStandardItem(QString::number(item.count));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row << count << new QStandardItem(Q(item.kind)) << new QStandardItem(Q(item.remark));
        m_model->appendRow(row);
    }
    QStringList kinds;
    for (const auto& [kind, count] : m_bill.totalsByKind)
        kinds << QStringLiteral("%1 %2 条").arg(Q(kind.empty() ? std::string("其他") : kind)).arg(count);
    // The total is the bill's own total, while the 笔 count is the number of bill rows.
    QString text = QStringLiteral("%1 本月合计：%2 条，共 %3 笔").arg(Q(m_bill.month)).arg(m_bill.total).arg(m_bill.items.size());
    if (!kinds.isEmpty()) text += QStringLiteral("（%1）").arg(kinds.join(QStringLiteral("，")));
    else text += QStringLiteral("（本月没有扣费记录）");
    m_totals->setText(text);
    ShowChart();
}

void CBillQueryDialog::ShowChart() {
    // removeAllSeries deletes the old series, and the loop removes and deletes every axis, so
    // repeated queries never stack axes.
    m_chart->removeAllSeries();
    for (QAbstractAxis* axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }
    if (!m_bill.Ok()) {
        m_chart->setTitle(QStringLiteral("查询失败，无法显示用量"));
        return;
    }
    m_chart->setTitle(QStringLiteral("%1 每日用量（条）").arg(Q(m_bill.month)));
    auto* used = new QBarSet(QStringLiteral("用量"));
    used->setColor(QColor(66, 133, 244));
    QStringList days;
    // bottom starts at 0, so the value axis never starts above zero.
    long long top = 0, bottom = 0;
    for (const auto& [day, count] : m_bill.totalsByDay) {
        *used << static_cast<qreal>(count);
        // For a day key in yyyy-MM-dd form, characters 8 and 9 are the day, and stoi drops the
        // leading zero, so 05 becomes the label 5.
        days << QString::number(std::stoi(day.substr(8, 2)));
        top = std::max(top, count);
        bottom = std::min(bottom, count);
    }
    auto* series = new QBarSeries;
    series->append(used);
    m_chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(days);
    x->setTruncateLabels(false);
    QFont small = x->labelsFont();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    x->setLabelsFont(small);
    auto* y = new QValueAxis;
    // The top is at least 10; for example, if every day used 3 messages, the range is 0 to 10.
    y->setRange(static_cast<qreal>(bottom), static_cast<qreal>(std::max(10LL, top)));
    y->setLabelFormat(QStringLiteral("%d"));
    y->applyNiceNumbers();  // round tick values (0, 10, 20 …) rather than fractions of the top
    m_chart->addAxis(x, Qt::AlignBottom);
    m_chart->addAxis(y, Qt::AlignLeft);
    // The series is attached only after both axes are added to the chart.
    series->attachAxis(x);
    series->attachAxis(y);
}

void CBillQueryDialog::Export() {
    if (!m_bill.Ok()) return;
    // Without a chooser the path is empty and the export ends without writing.
    const QString path = choosePath ? choosePath(QStringLiteral("账单记录%1.xlsx").arg(Q(m_bill.month))) : QString();
    if (path.isEmpty()) return;
    std::string error;
    if (ExportBill(m_bill, path.toStdString(), error))
        m_frame.Ui().MessageBox("导出账单记录成功!", "提示", MsgIcon::Information);
    else
        m_frame.Ui().MessageBox("导出账单记录失败，原因[" + error + "]!", "提示", MsgIcon::Information);
}

}  // namespace dovl
