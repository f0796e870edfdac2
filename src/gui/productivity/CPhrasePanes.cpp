/*
 * Shows phrase folders as a tree and the current folder's phrases as a two-column table, reading
 * both through a Phrases object made for each call. Folder and phrase IDs live in the items'
 * Qt::UserRole data. Every current or selected query reads them back from the widgets rather than
 * from a cached copy. Changing the current tree item reloads the list, and ReloadTree picks or
 * restores the current folder before reloading the list itself.
 */
#include "productivity/CPhrasePanes.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>

#include "productivity/Phrases.h"

namespace dovl {
namespace {

// Tree items keep their folder number under this role, and column-0 table items keep their phrase
// ID; column 1 holds only text.
constexpr int kIdRole = Qt::UserRole;

}  // namespace

CPhrasePanes::CPhrasePanes(AppContext& ctx, UiPort& ui, QWidget* parent) : QWidget(parent), m_ctx(ctx), m_ui(ui) {
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list = new QTableWidget(0, 2, this);
    m_list->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("内容")});
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(true);

    auto* split = new QSplitter(this);
    split->addWidget(m_tree);
    split->addWidget(m_list);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 420});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    // Selecting a folder refills the list.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { ReloadList(); });
    // Emits for a double-click on any cell. The signal carries no ID, so receivers ask
    // CurrentPhrase.
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] { emit phraseActivated(); });
    ReloadTree();
}

QTreeWidgetItem* CPhrasePanes::FindFolder(int folder) const {
    // Walks every item, nested ones included, and returns the first item with that number, or
    // null.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, kIdRole).toInt() == folder) return *it;
    return nullptr;
}

bool CPhrasePanes::SelectFolder(int folder) {
    QTreeWidgetItem* item = FindFolder(folder);
    if (!item) return false;
    m_tree->setCurrentItem(item);
    return true;
}

void CPhrasePanes::ReloadTree(int folder) {
    // The current folder is read before clear(), because after clear() no item is current.
    if (folder <= 0) folder = CurrentFolder();
    std::vector<PhraseFolder> roots;
    Phrases phrases(m_ctx, m_ui);
    phrases.LoadTree(roots);
    // Signals stay blocked for the rest of the call, so clear and setCurrentItem do not fire a
    // ReloadList each time; the one explicit ReloadList at the end refills the list.
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    // std::function is used because the lambda calls itself for each child folder.
    std::function<void(const PhraseFolder&, QTreeWidgetItem*)> add = [&](const PhraseFolder& f, QTreeWidgetItem* parent) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        item->setText(0, QString::fromStdString(f.name));
        item->setData(0, kIdRole, f.id);
        for (const PhraseFolder& c : f.children) add(c, item);
    };
    for (const PhraseFolder& r : roots) add(r, nullptr);
    m_tree->expandAll();
    QTreeWidgetItem* current = FindFolder(folder);
    // When the wanted folder is gone, the first root becomes current. With no folders at all
    // nothing is current, and ReloadList empties the table.
    if (!current) current = m_tree->topLevelItem(0);
    if (current) m_tree->setCurrentItem(current);
    ReloadList();
}

void CPhrasePanes::ReloadList() {
    std::vector<Phrase> list;
    const int folder = CurrentFolder();
    // With no current folder, list stays empty and the table ends with zero rows.
    if (folder > 0) Phrases(m_ctx, m_ui).LoadPhrases(folder, list);
    m_list->clearContents();
    m_list->setRowCount(static_cast<int>(list.size()));
    for (int r = 0; r < static_cast<int>(list.size()); ++r) {
        // 序号 shows the 1-based row position; the phrase ID is stored in the item's data, not
        // shown.
        auto* seq = new QTableWidgetItem(QString::number(r + 1));
        seq->setData(kIdRole, list[r].id);
        m_list->setItem(r, 0, seq);
        m_list->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(list[r].text)));
    }
    m_list->resizeRowsToContents();
}

int CPhrasePanes::CurrentFolder() const {
    QTreeWidgetItem* item = m_tree->currentItem();
    return item ? item->data(0, kIdRole).toInt() : 0;
}

QString CPhrasePanes::CurrentFolderName() const {
    QTreeWidgetItem* item = m_tree->currentItem();
    return item ? item->text(0) : QString();
}

std::vector<int> CPhrasePanes::SelectedPhrases() const {
    std::vector<int> ids;
    for (int r = 0; r < m_list->rowCount(); ++r)
        if (m_list->item(r, 0) && m_list->item(r, 0)->isSelected()) ids.push_back(m_list->item(r, 0)->data(kIdRole).toInt());
    return ids;
}

int CPhrasePanes::CurrentPhrase() const {
    const std::vector<int> ids = SelectedPhrases();
    if (ids.empty()) return 0;
    // The current row when it is selected, else the first selected one.
    const int row = m_list->currentRow();
    // For example, with rows 2 and 5 selected and row 5 current, this gives row 5's ID. If current
    // row 3 is not selected, row 2's ID comes from ids.front().
    if (row >= 0 && m_list->item(row, 0) && m_list->item(row, 0)->isSelected()) return m_list->item(row, 0)->data(kIdRole).toInt();
    return ids.front();
}

QString CPhrasePanes::CurrentPhraseText() const {
    const int id = CurrentPhrase();
    for (int r = 0; r < m_list->rowCount(); ++r)
        if (m_list->item(r, 0) && m_list->item(r, 0)->data(kIdRole).toInt() == id) return m_list->item(r, 1)->text();
    return {};
}

}  // namespace dovl
