/*
 * Lets the user pick reminder numbers. Choosing a folder in the address-book tree fills a table
 * with its contacts' numbers and names. Chosen returns the numbers of the selected rows, or of
 * every row when none is selected.
 */
#include "productivity/CTaskNumberPicker.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

#include "addressbook/RecipientPicker.h"
#include "widgets/CFolderTree.h"

namespace dovl {

CTaskNumberPicker::CTaskNumberPicker(AppContext& ctx, UiPort& ui, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setWindowTitle(QStringLiteral("提醒号码"));
    m_tree = new CFolderTree(ctx, ui, this);
    m_tree->Reload();
    connect(m_tree, &CFolderTree::folderChosen, this, &CTaskNumberPicker::ShowFolder);
    m_table = new QTableWidget(0, 2, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("手机号码"), QStringLiteral("姓名")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();

    auto* lists = new QHBoxLayout;
    lists->addWidget(m_tree, 1);
    lists->addWidget(m_table, 2);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addWidget(buttons);
    resize(560, 380);
}

void CTaskNumberPicker::ShowFolder(int folder) {
    // The table is emptied first, so a non-positive folder or a failed lookup leaves it empty.
    m_table->setRowCount(0);
    std::vector<NamedNumber> contacts;
    if (folder <= 0 || !RecipientPicker(m_ctx).FolderContacts(folder, contacts)) return;
    m_table->setRowCount(static_cast<int>(contacts.size()));
    for (size_t i = 0; i < contacts.size(); ++i) {
        // The number (second) goes to column 0 and the name (first) to column 1.
        m_table->setItem(static_cast<int>(i), 0, new QTableWidgetItem(QString::fromStdString(contacts[i].second)));
        m_table->setItem(static_cast<int>(i), 1, new QTableWidgetItem(QString::fromStdString(contacts[i].first)));
    }
}

std::vector<std::string> CTaskNumberPicker::Chosen() const {
    std::set<int> rows;
    // std::set keeps the rows unique and ascending, so the numbers come out in table order.
    for (const QModelIndex& i : m_table->selectionModel()->selectedRows()) rows.insert(i.row());
    // With nothing selected every row counts: three rows and no selection give all three numbers,
    // and an empty table gives an empty vector.
    if (rows.empty())
        for (int r = 0; r < m_table->rowCount(); ++r) rows.insert(r);
    std::vector<std::string> out;
    for (int r : rows) out.push_back(m_table->item(r, 0)->text().toStdString());
    return out;
}

}  // namespace dovl
