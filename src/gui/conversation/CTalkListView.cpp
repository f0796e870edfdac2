/*
 * Builds and keeps the conversation tree: one top-level item per group with its member numbers,
 * then an unread root and a received root, every item tagged through three data roles with its
 * kind, an ID and a number. Reload rebuilds the whole tree from TalkGroups and puts back the
 * previous current item, matched by number or by group. So each command that changes groups ends
 * by calling Reload. Clicking or activating an item that carries a number emits numberChosen. The
 * context menu first makes the clicked item current, then offers the commands.
 */
#include "conversation/CTalkListView.h"

#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CMainFrame.h"
#include "CNavigationBar.h"
#include "QtUiPort.h"
#include "app/AppContext.h"
#include "conversation/CAddTalkMemDialog.h"
#include "conversation/CTalkRecordDialog.h"
#include "conversation/TalkGroups.h"

namespace dovl {

CTalkListView::CTalkListView(CMainFrame& frame, QWidget* parent) : QWidget(parent), m_frame(frame) {
    setObjectName(QStringLiteral("CTalkListView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_tree);
    // Both a click and activation (double click or Enter) go to OnItemActivated, so either gesture
    // chooses a number.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnItemActivated(item); });
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { OnItemActivated(item); });
    connect(m_tree, &QWidget::customContextMenuRequested, this, &CTalkListView::ShowMenu);
    // Runs after the tree and its connections exist; at this point there is no current item, so
    // nothing is restored.
    Reload();
}

void CTalkListView::Reload() {
    // The current number and group are read before clear() deletes the items they come from.
    const QString current = CurrentNumber();
    const int currentGroup = CurrentGroup();
    AppContext& ctx = m_frame.Context();
    TalkGroups groups(ctx, m_frame.Ui());
    std::vector<TalkGroup> tree;
    std::vector<UnreadCount> unread, received;
    groups.Fill(tree);
    groups.Unread(unread);
    groups.Conversations(received);

    // clear() also deletes the old unread and received roots, so both pointers are set again below
    // before anything reads them.
    m_tree->clear();
    // Tags a child item with its kind, ID and number. Group items are built by hand because their
    // parent is the tree itself and they carry no number.
    auto add = [](QTreeWidgetItem* parent, const QString& text, Kind kind, int id = 0, const QString& number = {}) {
        auto* item = new QTreeWidgetItem(parent, {text});
        item->setData(0, kKindRole, kind);
        item->setData(0, kIdRole, id);
        item->setData(0, kNumberRole, number);
        return item;
    };
    QTreeWidgetItem* restore = nullptr;
    for (const TalkGroup& g : tree) {
        auto* gi = new QTreeWidgetItem(m_tree, {QString::fromStdString(g.name)});
        gi->setData(0, kKindRole, KindGroup);
        gi->setData(0, kIdRole, g.id);
        // A group is restored only when the old current item had no number, that is, a group item
        // or a root inside that group. Example: group 3's header was current, so currentGroup is 3
        // and current is empty, and group 3 is selected again.
        if (g.id == currentGroup && current.isEmpty()) restore = gi;
        for (const TalkMember& m : g.members) {
            const QString n = QString::fromStdString(m.number);
            auto* mi = add(gi, n, KindMember, m.id, n);
            // The first match in tree order wins. If a number is in two groups, the earlier
            // group's member is restored, and a received item is used only when no member matched.
            if (n == current && !restore) restore = mi;
        }
        gi->setExpanded(true);
    }
    m_unreadRoot = new QTreeWidgetItem(m_tree, {QStringLiteral("未读信息")});
    m_unreadRoot->setData(0, kKindRole, KindUnreadRoot);
    for (const UnreadCount& u : unread) {
        const QString n = QString::fromStdString(u.number);
        // The label shows the count, e.g. "n (2)", but kNumberRole keeps the bare number, so
        // FindNumber and CurrentNumber ignore the count. Unread items are never restored as
        // current.
        add(m_unreadRoot, QStringLiteral("%1 (%2)").arg(n).arg(u.unread), KindUnread, 0, n);
    }
    m_unreadRoot->setExpanded(true);
    m_receivedRoot = new QTreeWidgetItem(m_tree, {QStringLiteral("接收信息")});
    m_receivedRoot->setData(0, kKindRole, KindReceivedRoot);
    for (const UnreadCount& u : received) {
        const QString n = QString::fromStdString(u.number);
        auto* ri = add(m_receivedRoot, n, KindReceived, 0, n);
        if (n == current && !restore) restore = ri;
    }
    // When nothing matched, the tree is left with no current item.
    if (restore) m_tree->setCurrentItem(restore);
}

// Looks only at the direct children of under, comparing kNumberRole, and returns the first match
// or null.
QTreeWidgetItem* CTalkListView::FindNumber(const QString& number, QTreeWidgetItem* under) const {
    for (int i = 0; i < under->childCount(); ++i)
        if (under->child(i)->data(0, kNumberRole).toString() == number) return under->child(i);
    return nullptr;
}

// Searches the members of every group first, then the unread list, then the received list, and
// selects the first item found.
void CTalkListView::SelectNumber(const QString& number) {
    const QString n = number.trimmed();
    if (n.isEmpty()) return;
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < m_tree->topLevelItemCount() && !found; ++i) {
        QTreeWidgetItem* top = m_tree->topLevelItem(i);
        if (top->data(0, kKindRole).toInt() == KindGroup) found = FindNumber(n, top);
    }
    if (!found && m_unreadRoot) found = FindNumber(n, m_unreadRoot);
    if (!found && m_receivedRoot) found = FindNumber(n, m_receivedRoot);
    if (found) m_tree->setCurrentItem(found);
    // Emitted even when the number is in no list, so the chat view still opens a sender the tree
    // does not show.
    emit numberChosen(n);
}

// Group and root items have an empty number role, so clicking them emits nothing.
void CTalkListView::OnItemActivated(QTreeWidgetItem* item) {
    if (!item) return;
    const QString n = item->data(0, kNumberRole).toString();
    if (!n.isEmpty()) emit numberChosen(n);
}

// Walks from the current item up through its parents. A member item yields its group's ID; roots,
// unread and received items yield 0.
int CTalkListView::CurrentGroup() const {
    for (QTreeWidgetItem* item = m_tree->currentItem(); item; item = item->parent())
        if (item->data(0, kKindRole).toInt() == KindGroup) return item->data(0, kIdRole).toInt();
    return 0;
}

QString CTalkListView::CurrentNumber() const {
    QTreeWidgetItem* item = m_tree->currentItem();
    return item ? item->data(0, kNumberRole).toString() : QString();
}

// NewGroup treats an ID of 0 or less as nothing made. After Reload the new group's header is found
// by ID and made current.
void CTalkListView::NewGroup() {
    TalkGroups groups(m_frame.Context(), m_frame.Ui());
    const int id = groups.NewGroup();
    if (id <= 0) return;
    Reload();
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = m_tree->topLevelItem(i);
        if (top->data(0, kKindRole).toInt() == KindGroup && top->data(0, kIdRole).toInt() == id) m_tree->setCurrentItem(top);
    }
}

// Uses CurrentGroup, so with a member selected the rename applies to that member's group.
void CTalkListView::RenameGroup(const QString& name) {
    const int id = CurrentGroup();
    if (id <= 0) return;
    if (TalkGroups(m_frame.Context(), m_frame.Ui()).RenameGroup(id, name.toStdString())) Reload();
}

// Only group and member items can be deleted; any other kind leaves done false, and the tree is
// not reloaded.
void CTalkListView::DeleteCurrent() {
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item) return;
    TalkGroups groups(m_frame.Context(), m_frame.Ui());
    const int kind = item->data(0, kKindRole).toInt();
    bool done = false;
    if (kind == KindGroup)
        done = groups.DeleteGroup(item->data(0, kIdRole).toInt(), item->text(0).toStdString());
    else if (kind == KindMember)
        done = groups.DeleteMember(item->data(0, kIdRole).toInt(), item->data(0, kNumberRole).toString().toStdString());
    if (done) {
        // Clearing the current item first stops Reload from restoring the deleted item's number or
        // group.
        m_tree->setCurrentItem(nullptr);
        Reload();
    }
}

// Needs a current group (a group or one of its members). A positive result from AddMember counts
// as added and triggers Reload.
void CTalkListView::AddMemberNumber(const QString& number) {
    const int group = CurrentGroup();
    if (group <= 0) {
        m_frame.Ui().MessageBox("请先选择群组!", "提示", MsgIcon::Information);
        return;
    }
    if (TalkGroups(m_frame.Context(), m_frame.Ui()).AddMember(group, number.toStdString()) > 0) Reload();
}

void CTalkListView::AddMembersFromAddressBook() {
    const int group = CurrentGroup();
    if (group <= 0) {
        m_frame.Ui().MessageBox("请先选择群组!", "提示", MsgIcon::Information);
        return;
    }
    CAddTalkMemDialog dialog(m_frame, group, this);
    // Reloads only when the dialog was accepted; a cancelled dialog leaves the tree as it was.
    if (dialog.exec() == QDialog::Accepted) Reload();
}

// The tree is reloaded after the dialog closes whatever happened in it, because records may have
// been deleted there.
void CTalkListView::ShowHistory() {
    const QString n = CurrentNumber();
    if (n.isEmpty()) {
        m_frame.Ui().MessageBox("请先选择互动手机号码!", "提示", MsgIcon::Information);
        return;
    }
    CTalkRecordDialog dialog(m_frame, n, this);
    dialog.exec();
    Reload();
}

void CTalkListView::ShowMenu(const QPoint& pos) {
    // A right click on an item makes it current first, so the enabled states below reflect that
    // item. A click on empty space keeps the previous current item.
    if (QTreeWidgetItem* item = m_tree->itemAt(pos)) m_tree->setCurrentItem(item);
    QMenu menu(this);
    menu.addAction(QStringLiteral("新建群组"), this, &CTalkListView::NewGroup);
    const bool inGroup = CurrentGroup() > 0;
    QTreeWidgetItem* item = m_tree->currentItem();
    const int kind = item ? item->data(0, kKindRole).toInt() : 0;
    // The rename dialog is pre-filled with the item's text and is enabled only for group items.
    menu.addAction(QStringLiteral("重命名群组"), this, [this, item] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("重命名群组"), QStringLiteral("群组名称:"), QLineEdit::Normal,
                                                   item ? item->text(0) : QString(), &ok);
        if (ok) RenameGroup(name);
    })->setEnabled(kind == KindGroup);
    menu.addAction(QStringLiteral("添加手机号码"), this, [this] {
        bool ok = false;
        const QString n = QInputDialog::getText(this, QStringLiteral("添加手机号码"), QStringLiteral("手机号码:"), QLineEdit::Normal,
                                                QString(), &ok);
        if (ok) AddMemberNumber(n);
    })->setEnabled(inGroup);
    menu.addAction(QStringLiteral("从名片添加"), this, &CTalkListView::AddMembersFromAddressBook)->setEnabled(inGroup);
    // The label follows the kind; the action is enabled only for group and member items.
    menu.addAction(kind == KindGroup ? QStringLiteral("删除群组") : QStringLiteral("删除成员"), this, &CTalkListView::DeleteCurrent)
        ->setEnabled(kind == KindGroup || kind == KindMember);
    menu.addSeparator();
    menu.addAction(QStringLiteral("历史互动记录"), this, &CTalkListView::ShowHistory)->setEnabled(!CurrentNumber().isEmpty());
    // For an item view, the requested position is in viewport coordinates (as itemAt above
    // expects), so it is mapped from the viewport to screen coordinates.
    menu.exec(m_tree->viewport()->mapToGlobal(pos));
}

// After the reload, a separate unread query decides the navigation mark. It is cleared only when
// the query succeeds, finds nothing unread, and a navigation bar exists.
void CTalkListView::OnConversationRead() {
    Reload();
    std::vector<UnreadCount> unread;
    if (TalkGroups(m_frame.Context(), m_frame.Ui()).Unread(unread) && unread.empty() && m_frame.Navigation())
        m_frame.Navigation()->ClearNew(ViewKind::Talk);
}

void CTalkListView::OnUpdate(int hint) {
    // A hint of 0 is treated as a general refresh as well.
    if (hint == kHintConversation || hint == 0) Reload();
}

}  // namespace dovl
