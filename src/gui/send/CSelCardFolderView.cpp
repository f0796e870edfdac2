/*
 * Folder pane of the recipient picker. It wraps a CFolderTree whose right-click menu offers, per
 * folder, to add its contacts one by one or to add the whole folder at once, and it forwards
 * folderChosen unchanged. Both commands read the folder through RecipientPicker and report a
 * database failure with a notice. They deliver to the screen ShownSendScreen returns. The tree
 * reloads on construction and on the address-book hint.
 */
#include "send/CSelCardFolderView.h"

#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <string>
#include <unordered_set>
#include <vector>

#include "CMainFrame.h"
#include "QtUiPort.h"
#include "addressbook/AddressBookSql.h"
#include "addressbook/RecipientPicker.h"
#include "send/CMessageSendEx.h"
#include "send/RecipientPickerPanes.h"
#include "widgets/CFolderTree.h"

namespace dovl {
namespace {

// The marker of a folder row handed to the send screen.
constexpr const char* kFolderMarker = "AAAAA";

}  // namespace

CSelCardFolderView::CSelCardFolderView(CMainFrame& frame, QWidget* parent) : QWidget(parent), m_frame(frame) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_caption = new QLabel(QStringLiteral("左键明细/右键添加"), this);
    m_tree = new CFolderTree(frame.Context(), frame.Ui(), this);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_hint = new QLabel(QStringLiteral("请点击右键选择菜单添加"), this);
    m_hint->setEnabled(false);
    layout->addWidget(m_caption);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_hint);
    connect(m_tree, &CFolderTree::folderChosen, this, &CSelCardFolderView::folderChosen);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &CSelCardFolderView::ShowMenu);
    m_tree->Reload();
}

void CSelCardFolderView::OnUpdate(int hint) {
    if (hint == kHintAddressBook) m_tree->Reload();
}

// A null item yields an empty menu. Otherwise each action captures the folder id (from
// kFolderRole) and name by value, so it never reads the item again.
QMenu* CSelCardFolderView::MenuFor(QTreeWidgetItem* item) {
    auto* menu = new QMenu(this);
    if (!item) return menu;
    const int folder = item->data(0, CFolderTree::kFolderRole).toInt();
    const QString name = item->text(0);
    connect(menu->addAction(QStringLiteral("添加整个[%1]目录名片").arg(name)), &QAction::triggered, this,
            [this, folder] { AddFolderCards(folder); });
    connect(menu->addAction(QStringLiteral("快速添加整个[%1]目录").arg(name)), &QAction::triggered, this,
            [this, folder, name] { QuickAddFolder(folder, name); });
    return menu;
}

// Only a click on an item gets a menu; WA_DeleteOnClose frees the menu MenuFor allocates, since
// each right-click builds a new one.
void CSelCardFolderView::ShowMenu(const QPoint& pos) {
    QTreeWidgetItem* item = m_tree->itemAt(pos);
    if (!item) return;
    QMenu* menu = MenuFor(item);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_tree->viewport()->mapToGlobal(pos));
}

void CSelCardFolderView::AddFolderCards(int folder) {
    RecipientPicker picker(m_frame.Context());
    std::vector<NamedNumber> cards;
    if (!picker.FolderContacts(folder, cards)) {
        m_frame.Ui().MessageBox(kDbFailedText, kNoticeCaption, MsgIcon::Information);
        return;
    }
    // Card mode leaves duplicate checks and recipient-list updates to AddCardNumbers; with no
    // shown screen the fetched contacts are dropped.
    if (CMessageSendEx* screen = ShownSendScreen(m_frame)) screen->AddCardNumbers(cards);
}

void CSelCardFolderView::QuickAddFolder(int folder, const QString& name) {
    RecipientPicker picker(m_frame.Context());
    std::vector<std::string> numbers;
    if (!picker.FolderNumbers(folder, numbers)) {
        m_frame.Ui().MessageBox(kDbFailedText, kNoticeCaption, MsgIcon::Information);
        return;
    }
    // Every number goes once into the recipient list, whichever folders it came through.
    std::vector<std::string>& recipients = m_frame.PendingRecipients();
    std::unordered_set<std::string> listed(recipients.begin(), recipients.end());
    const size_t before = recipients.size();
    for (std::string& n : numbers)
        if (listed.insert(n).second) recipients.push_back(std::move(n));
    // The pending list is already updated even when no send screen is shown.
    CMessageSendEx* screen = ShownSendScreen(m_frame);
    if (!screen) return;
    // The new numbers show as one folder row; a folder that brought nothing new adds no row.
    if (recipients.size() > before) screen->AddFolderRows({{name.toStdString(), kFolderMarker}});
}

}  // namespace dovl
