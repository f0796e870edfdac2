#pragma once
// The conversation list in the left column of the conversation layout: the conversation groups
// with their member numbers, "未读信息" with the numbers whose messages wait unread and
// "接收信息" with every number that has an exchange. Choosing a number opens its conversation.
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;
class QMenu;

namespace dovl {

class CMainFrame;

class CTalkListView : public QWidget {
    Q_OBJECT
public:
    // Item kinds (data role kKindRole) and what kRoleId holds for them.
    enum Kind { KindGroup = 1, KindMember, KindUnreadRoot, KindUnread, KindReceivedRoot, KindReceived };
    static constexpr int kKindRole = Qt::UserRole;
    static constexpr int kIdRole = Qt::UserRole + 1;      // group or member ID
    static constexpr int kNumberRole = Qt::UserRole + 2;  // the number of a member or list item

    explicit CTalkListView(CMainFrame& frame, QWidget* parent = nullptr);

    // Reads groups, members and the waiting numbers again, keeping the current number.
    void Reload();
    // Makes the number current (its member item, else its list item) and opens it.
    void SelectNumber(const QString& number);

    // Commands of the context menu.
    void NewGroup();
    void RenameGroup(const QString& name);
    void DeleteCurrent();
    void AddMemberNumber(const QString& number);
    void AddMembersFromAddressBook();
    void ShowHistory();

    QTreeWidget* Tree() const { return m_tree; }
    QTreeWidgetItem* UnreadRoot() const { return m_unreadRoot; }
    QTreeWidgetItem* ReceivedRoot() const { return m_receivedRoot; }
    // The group of the current item (0 when none).
    int CurrentGroup() const;
    QString CurrentNumber() const;

    Q_INVOKABLE void OnUpdate(int hint);
    // A conversation was opened: its marks go from the list and, with nothing left unread,
    // the navigation's "(new)" goes too.
    void OnConversationRead();

signals:
    void numberChosen(const QString& number);

private:
    void OnItemActivated(QTreeWidgetItem* item);
    void ShowMenu(const QPoint& pos);
    QTreeWidgetItem* FindNumber(const QString& number, QTreeWidgetItem* under) const;

    CMainFrame& m_frame;
    QTreeWidget* m_tree;
    QTreeWidgetItem* m_unreadRoot = nullptr;
    QTreeWidgetItem* m_receivedRoot = nullptr;
};

}  // namespace dovl
