#pragma once
// The recipient picker's folder view, above the contact view in the send layout's left column:
// the address book's folder tree. A left click lists the folder in the contact view; the
// context menu adds a whole folder to the send screen, contact by contact or at once as one
// folder row.
#include <QWidget>

class QLabel;
class QMenu;
class QTreeWidgetItem;

namespace dovl {

class CFolderTree;
class CMainFrame;

class CSelCardFolderView : public QWidget {
    Q_OBJECT
public:
    explicit CSelCardFolderView(CMainFrame& frame, QWidget* parent = nullptr);

    CFolderTree* FolderTree() const { return m_tree; }
    QLabel* Caption() const { return m_caption; }
    QLabel* Hint() const { return m_hint; }

    // The context menu of a folder item (empty for no item); the caller owns it.
    QMenu* MenuFor(QTreeWidgetItem* item);
    // "添加整个[%s]目录名片": every permitted contact, with its name, to the send screen.
    void AddFolderCards(int folder);
    // "快速添加整个[%s]目录": every permitted number to the recipient list at once, shown as
    // one folder row. Numbers already chosen are not added again.
    void QuickAddFolder(int folder, const QString& name);

    // Hint 122 (the address book changed): the tree is read again.
    Q_INVOKABLE void OnUpdate(int hint);

signals:
    // The current folder changed (0: none).
    void folderChosen(int id);

private:
    void ShowMenu(const QPoint& pos);

    CMainFrame& m_frame;
    CFolderTree* m_tree = nullptr;
    QLabel* m_caption = nullptr;
    QLabel* m_hint = nullptr;
};

}  // namespace dovl
