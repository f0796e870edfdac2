/*
 * Lists every column definition from CustomColumns in a four-column table and lets the person add,
 * modify, delete and hide columns. Add and Modify run a CCusAddCol editor through m_runEditor, a
 * modal exec by default, and rebuild the table from the core when the editor is accepted. Delete
 * rebuilds on success. A tick in 列隐藏 is checked by the core at once and undone when refused. OK
 * hands every row's flag to SaveHiddenFlags and closes only when they were saved. m_defs holds the
 * definitions in table row order, so a row index also indexes m_defs.
 */
#include "addressbook/CCusColDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "addressbook/CCusAddCol.h"

namespace dovl {

CCusColDialog::CCusColDialog(AppContext& ctx, UiPort& ui, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_ui(ui), m_columns(ctx, ui), m_runEditor([](QDialog& d) { return d.exec(); }) {
    setWindowTitle(QStringLiteral("自定义列"));
    m_table = new QTableWidget(0, 4, this);
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("列隐藏"), QStringLiteral("列类型"), QStringLiteral("列显示名称"), QStringLiteral("列宽")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    connect(m_table, &QTableWidget::itemChanged, this, &CCusColDialog::OnItemChanged);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { OnModify(); });

    auto* add = new QPushButton(QStringLiteral("增加自定义列"), this);
    auto* modify = new QPushButton(QStringLiteral("修改"), this);
    auto* remove = new QPushButton(QStringLiteral("删除"), this);
    connect(add, &QPushButton::clicked, this, &CCusColDialog::OnAdd);
    connect(modify, &QPushButton::clicked, this, &CCusColDialog::OnModify);
    connect(remove, &QPushButton::clicked, this, &CCusColDialog::OnDelete);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CCusColDialog::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(add);
    row->addWidget(modify);
    row->addWidget(remove);
    row->addStretch(1);
    row->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(row);
    resize(520, 380);
    Reload();
}

void CCusColDialog::Reload() {
    // m_filling stops OnItemChanged from judging the items created while the table is refilled.
    m_filling = true;
    // The table is cleared first, so a failed List leaves it empty.
    m_table->setRowCount(0);
    if (m_columns.List(m_defs)) {
        m_table->setRowCount(static_cast<int>(m_defs.size()));
        for (int r = 0; r < static_cast<int>(m_defs.size()); ++r) {
            const ColumnDefinition& d = m_defs[static_cast<size_t>(r)];
            auto* hidden = new QTableWidgetItem;
            // Only the hidden cell is user-checkable. The table has no edit triggers, so the other
            // cells are read-only.
            hidden->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            hidden->setCheckState(d.hidden ? Qt::Checked : Qt::Unchecked);
            m_table->setItem(r, kHiddenColumn, hidden);
            m_table->setItem(r, kTypeColumn, new QTableWidgetItem(d.IsSystem() ? QStringLiteral("系统默认") : QStringLiteral("自定义")));
            m_table->setItem(r, kNameColumn, new QTableWidgetItem(QString::fromStdString(d.name)));
            m_table->setItem(r, kWidthColumn, new QTableWidgetItem(QString::number(d.width)));
        }
    }
    m_filling = false;
}

int CCusColDialog::SelectedRow() const {
    const QList<QTableWidgetItem*> items = m_table->selectedItems();
    // With single row selection, the first selected item names the row; -1 means nothing is
    // selected.
    return items.isEmpty() ? -1 : items.front()->row();
}

void CCusColDialog::OnItemChanged(QTableWidgetItem* item) {
    if (m_filling || item->column() != kHiddenColumn) return;
    const int row = item->row();
    const std::string name = m_table->item(row, kNameColumn)->text().toStdString();
    const bool hide = item->checkState() == Qt::Checked;
    // On a refusal the tick is put back with the table's signals blocked, so the revert is not
    // judged again.
    if (!m_columns.CheckHiddenChange(name, hide)) {
        QSignalBlocker block(m_table);
        item->setCheckState(hide ? Qt::Unchecked : Qt::Checked);
    }
}

void CCusColDialog::OnAdd() {
    CCusAddCol editor(m_ctx, m_ui, this);
    if (m_runEditor(editor) == QDialog::Accepted) Reload();
}

void CCusColDialog::OnModify() {
    const int row = SelectedRow();
    // The size check also covers a table row that has no matching definition.
    if (row < 0 || row >= static_cast<int>(m_defs.size())) {
        m_columns.Modify({}, {}, 0, false);  // the core's refusal of a missing selection
        return;
    }
    CCusAddCol editor(m_ctx, m_ui, m_defs[static_cast<size_t>(row)], this);
    if (m_runEditor(editor) == QDialog::Accepted) Reload();
}

void CCusColDialog::OnDelete() {
    const int row = SelectedRow();
    // The core refuses a missing selection and a system column with its own texts.
    const std::string name = row < 0 ? std::string() : m_table->item(row, kNameColumn)->text().toStdString();
    // The table is rebuilt only when Delete succeeded.
    if (m_columns.Delete(name)) Reload();
}

void CCusColDialog::OnOK() {
    std::vector<std::pair<std::string, bool>> flags;
    // Names are read back from the table, so each pair is a row's displayed name and its tick, for
    // example {name, true} for a ticked row.
    for (int r = 0; r < m_table->rowCount(); ++r)
        flags.emplace_back(m_table->item(r, kNameColumn)->text().toStdString(),
                           m_table->item(r, kHiddenColumn)->checkState() == Qt::Checked);
    // If the save fails, the dialog stays open with the ticks as they are.
    if (m_columns.SaveHiddenFlags(flags)) accept();
}

}  // namespace dovl
