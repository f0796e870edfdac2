#pragma once
// The phrase folders beside the phrases of the selected folder ("序号", "内容"), as the phrase
// page and the phrase picker both show them. Each tree item keeps its 目录编号, each row its ID.
#include <QWidget>
#include <string>
#include <vector>

class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace dovl {

class AppContext;
class UiPort;

class CPhrasePanes : public QWidget {
    Q_OBJECT
public:
    CPhrasePanes(AppContext& ctx, UiPort& ui, QWidget* parent = nullptr);

    // Reads the tree again and selects `folder` (0: keeps the current one, else the first root).
    void ReloadTree(int folder = 0);
    // Reads the current folder's phrases again.
    void ReloadList();

    int CurrentFolder() const;
    QString CurrentFolderName() const;
    // The selected phrases' IDs, in row order.
    std::vector<int> SelectedPhrases() const;
    // The current phrase (0 when none) and its text.
    int CurrentPhrase() const;
    QString CurrentPhraseText() const;
    bool SelectFolder(int folder);

    QTreeWidget* Tree() const { return m_tree; }
    QTableWidget* List() const { return m_list; }

signals:
    // A phrase row was double-clicked.
    void phraseActivated();

private:
    QTreeWidgetItem* FindFolder(int folder) const;

    AppContext& m_ctx;
    UiPort& m_ui;
    QTreeWidget* m_tree = nullptr;
    QTableWidget* m_list = nullptr;
};

}  // namespace dovl
