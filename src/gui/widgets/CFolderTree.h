#pragma once
// The folder tree of the address book (目录表), shared by the contacts layout and the recipient
// picker: root folders with their children, each item carrying its 目录编号. The current folder
// is shown bold.
#include <QTreeWidget>

namespace dovl {

class AppContext;
class UiPort;

class CFolderTree : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kFolderRole = Qt::UserRole;

    CFolderTree(AppContext& ctx, UiPort& ui, QWidget* parent = nullptr);

    // Reads the tree again, keeping the current folder when it still exists. False when the
    // query fails.
    bool Reload();
    // The 目录编号 of the current item; 0 when none.
    int CurrentFolder() const;
    QString CurrentFolderName() const;
    // Makes a folder current (false when the tree does not hold it).
    bool SelectFolder(int id);
    QTreeWidgetItem* FindFolder(int id) const;
    int FolderCount() const;

signals:
    // The current folder changed (0: none).
    void folderChosen(int id);

private:
    void OnCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);

    AppContext& m_ctx;
    UiPort& m_ui;
    bool m_loading = false;
};

}  // namespace dovl
