#pragma once
// The working view of the contacts layout ("名片管理"): the folder tree on the left, the contact
// list of the chosen folder on the right (500 rows at once, the rest on demand, the folder's
// total in the counter), the quick search over a chosen column, and the folder and contact
// commands in buttons and context menus. Every command calls one operation of the address-book
// core, which shows its own refusals and questions through the frame's UiPort; the view then
// re-reads the database.
#include <QMap>
#include <QWidget>
#include <functional>
#include <string>

#include "addressbook/ContactOperations.h"

class QAction;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

namespace dovl {

class AppContext;
class CFolderTree;
class CImportCardDialog;
class CMainFrame;
class ContactTableModel;
class UiPort;
struct WhiteListSource;

class CMgrCardView : public QWidget {
    Q_OBJECT
public:
    // Runs a dialog of the view (exec unless replaced, for tests); returns its result code.
    using DialogRunner = std::function<int(QDialog&)>;

    explicit CMgrCardView(CMainFrame& frame, QWidget* parent = nullptr);
    ~CMgrCardView() override;

    void SetDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }
    // Prepares each import dialog before it runs (tests give it their file chooser).
    void SetImportSetup(std::function<void(CImportCardDialog&)> setup) { m_importSetup = std::move(setup); }

    // The frame's view hints: after address-book changes made elsewhere (122) the tree and
    // the list are read again.
    Q_INVOKABLE void OnUpdate(int hint);

    // Folder commands.
    void NewRootFolder();
    void NewChildFolder();
    void RenameFolder();
    void DeleteFolder();
    // Contact commands.
    void AddContact();
    void ModifyContact();
    void ImportContacts();
    void DeleteContacts();
    void CopyNumbers();
    void CopyContacts();
    void CutContacts();
    void PasteContacts();
    void EditColumns();
    void SendToSelected();
    // "导出名片": the chosen folder's contacts, or every contact, to a workbook.
    void ExportFolderContacts();
    void ExportAllFolders();
    // "上传白名单": the chosen folder, the contacts added since the last such upload, or the
    // selected rows, sent to the white list.
    void UploadFolderToWhiteList();
    void UploadNewToWhiteList();
    void UploadSelectedToWhiteList();
    void QuickSearch();
    // "高级": the advanced search dialog, over all folders or the current one.
    void AdvancedSearch();
    void NextPage();
    // Acts as Ctrl+A in the list: every loaded row selected, commands act on the whole folder.
    void SelectWholeFolder();

    // The command of a context-menu text ("新建根目录", "短信发送", ...).
    QAction* Command(const QString& text) const { return m_commands.value(text); }
    CFolderTree* FolderTree() const { return m_tree; }
    QTableView* ContactTable() const { return m_table; }
    ContactTableModel* Model() const { return m_model; }
    QLabel* CounterLabel() const { return m_counter; }
    QComboBox* SearchColumnCombo() const { return m_searchColumn; }
    QLineEdit* SearchEdit() const { return m_searchText; }
    QPushButton* NextButton() const { return m_next; }
    // The current selection as the operations take it.
    ContactSelection Selection() const;
    bool WholeFolderSelected() const { return m_wholeFolder; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* AddCommand(QMenu* menu, const QString& text, void (CMgrCardView::*slot)());
    QPushButton* Button(const QString& text, void (CMgrCardView::*slot)());
    QPushButton* UploadButton();
    void RunWhiteListUpload(const WhiteListSource& source, const std::string& folderName);
    QPushButton* ExportButton();
    void ReloadTree();
    void FillList(int folder);
    void Refill();
    void AfterListChange();
    void ApplyColumnWidths();
    void ShowSearchFolders();
    int CurrentFolder() const;

    CMainFrame& m_frame;
    AppContext& m_ctx;
    UiPort& m_ui;
    DialogRunner m_runDialog;
    std::function<void(CImportCardDialog&)> m_importSetup;

    CFolderTree* m_tree = nullptr;
    QTableView* m_table = nullptr;
    ContactTableModel* m_model = nullptr;
    QLabel* m_counter = nullptr;
    QComboBox* m_searchColumn = nullptr;
    QLineEdit* m_searchText = nullptr;
    QPushButton* m_next = nullptr;
    QLabel* m_hitsLabel = nullptr;
    QComboBox* m_hits = nullptr;
    QMenu* m_treeMenu = nullptr;
    QMenu* m_listMenu = nullptr;
    QMap<QString, QAction*> m_commands;

    bool m_wholeFolder = false;
    bool m_selectingAll = false;
    bool m_keepList = false;  // a folder chosen to show a search hit does not refill the list
    int m_busy = 0;           // own changes: their refresh hint is handled by the command itself
};

}  // namespace dovl
