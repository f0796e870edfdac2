/*
 * Fills a tree widget from the address book's folder list and reports the current folder through
 * folderChosen. Reload rebuilds every item while m_loading mutes the change handler. It then makes
 * the earlier folder current again, or reports none. User clicks and SelectFolder both end in
 * OnCurrentChanged, which moves the bold mark and emits the id.
 */
#include "widgets/CFolderTree.h"

#include <QHeaderView>

#include "addressbook/ContactFolders.h"

namespace dovl {

namespace {

// Recurses through the children, storing each folder's id under kFolderRole so that lookups match
// by id, not by name.
void AddChildren(QTreeWidgetItem* parent, const std::vector<ContactFolder>& folders) {
    for (const ContactFolder& f : folders) {
        auto* item = new QTreeWidgetItem(parent, {QString::fromStdString(f.name)});
        item->setData(0, CFolderTree::kFolderRole, f.id);
        AddChildren(item, f.children);
    }
}

void SetBold(QTreeWidgetItem* item, bool bold) {
    if (!item) return;
    QFont font = item->font(0);
    font.setBold(bold);
    item->setFont(0, font);
}

}  // namespace

CFolderTree::CFolderTree(AppContext& ctx, UiPort& ui, QWidget* parent) : QTreeWidget(parent), m_ctx(ctx), m_ui(ui) {
    setColumnCount(1);
    header()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::currentItemChanged, this, &CFolderTree::OnCurrentChanged);
}

bool CFolderTree::Reload() {
    // The current id is read before clear() destroys the items.
    const int keep = CurrentFolder();
    std::vector<ContactFolder> roots;
    ContactFolders folders(m_ctx, m_ui);
    if (!folders.LoadTree(roots)) return false;
    // While this flag is set, clearing and refilling change the current item without emitting, so
    // listeners are not told of folders picked along the way.
    m_loading = true;
    clear();
    for (const ContactFolder& f : roots) {
        auto* item = new QTreeWidgetItem(this, {QString::fromStdString(f.name)});
        item->setData(0, kFolderRole, f.id);
        AddChildren(item, f.children);
    }
    expandAll();
    m_loading = false;
    // When there was no folder, or it is gone, listeners get 0 so they drop the old list. If
    // folder 7 was deleted meanwhile, folderChosen(0) is emitted.
    if (keep == 0 || !SelectFolder(keep)) emit folderChosen(0);
    return true;
}

int CFolderTree::CurrentFolder() const {
    const QTreeWidgetItem* item = currentItem();
    return item ? item->data(0, kFolderRole).toInt() : 0;
}

QString CFolderTree::CurrentFolderName() const {
    const QTreeWidgetItem* item = currentItem();
    return item ? item->text(0) : QString();
}

QTreeWidgetItem* CFolderTree::FindFolder(int id) const {
    for (QTreeWidgetItemIterator it(const_cast<CFolderTree*>(this)); *it; ++it)
        if ((*it)->data(0, kFolderRole).toInt() == id) return *it;
    return nullptr;
}

bool CFolderTree::SelectFolder(int id) {
    QTreeWidgetItem* item = FindFolder(id);
    if (!item) return false;
    if (item == currentItem()) emit folderChosen(id);  // chosen again: the list is refilled
    else setCurrentItem(item);
    return true;
}

int CFolderTree::FolderCount() const {
    int n = 0;
    // The iterator visits items at every depth, so nested folders are counted too.
    for (QTreeWidgetItemIterator it(const_cast<CFolderTree*>(this)); *it; ++it) ++n;
    return n;
}

void CFolderTree::OnCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    // During a reload the previous item belongs to the tree being cleared, so only the new current
    // item is marked.
    if (!m_loading) SetBold(previous, false);
    SetBold(current, true);
    if (!m_loading) emit folderChosen(current ? current->data(0, kFolderRole).toInt() : 0);
}

}  // namespace dovl
