/*
 * Shows one number's message history in a read-only three-column table, backed by a TalkRecords
 * object made for that number. Refresh reloads the records and rebuilds the table. It enables the
 * delete button only when rows exist. DeleteAll hands the deletion to TalkRecords, then refreshes.
 */
#include "conversation/CTalkRecordDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "CMainFrame.h"
#include "QtUiPort.h"
#include "app/AppContext.h"

namespace dovl {

CTalkRecordDialog::CTalkRecordDialog(CMainFrame& frame, const QString& number, QWidget* parent)
    : QDialog(parent), m_records(frame.Context(), frame.Ui(), number.toStdString()) {
    setWindowTitle(QString::fromStdString(m_records.Title()));
    resize(560, 400);
    auto* layout = new QVBoxLayout(this);
    m_list = new QTableWidget(0, 3, this);
    m_list->setHorizontalHeaderLabels({QStringLiteral("回复时间"), QStringLiteral("消息类型"), QStringLiteral("互动内容")});
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->verticalHeader()->hide();
    layout->addWidget(m_list);
    auto* row = new QHBoxLayout;
    m_delete = new QPushButton(QStringLiteral("删除记录"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    row->addStretch(1);
    row->addWidget(m_delete);
    row->addWidget(close);
    layout->addLayout(row);
    connect(m_delete, &QPushButton::clicked, this, &CTalkRecordDialog::DeleteAll);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Refresh runs last because it needs m_delete to exist.
    Refresh();
}

void CTalkRecordDialog::Refresh() {
    m_records.Refresh();
    const auto& rows = m_records.Rows();
    // Resizing first drops surplus rows when the history shrank; each remaining cell is then
    // replaced with a new item.
    m_list->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const TalkMessage& m = rows[static_cast<size_t>(i)];
        m_list->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(m.time)));
        m_list->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(m.type)));
        m_list->setItem(i, 2, new QTableWidgetItem(QString::fromStdString(m.text)));
    }
    m_delete->setEnabled(!rows.empty());
}

void CTalkRecordDialog::DeleteAll() {
    // The table is refreshed even if nothing was removed, so it always shows what remains.
    m_records.DeleteAll();
    Refresh();
}

}  // namespace dovl
