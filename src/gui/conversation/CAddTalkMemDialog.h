#pragma once
// " 添加手机号码": the address-book folder tree on the left, the chosen folder's contacts 500 at a
// time (more as the list is scrolled to its end), the chosen numbers on the right; OK adds every
// chosen number to the group with the add-member rule.
#include <QDialog>
#include <vector>

#include "conversation/TalkMemberPicker.h"

class QListWidget;
class QPushButton;

namespace dovl {

class CFolderTree;
class CMainFrame;

class CAddTalkMemDialog : public QDialog {
    Q_OBJECT
public:
    CAddTalkMemDialog(CMainFrame& frame, int groupId, QWidget* parent = nullptr);

    // A folder chosen in the tree: its first page.
    void ShowFolder(int folder);
    // The next page of the folder.
    void LoadMore();
    // "添加—>": the selected contacts join the chosen numbers (each once).
    void AddSelected();
    // "删除<—": the selected chosen numbers leave ("请选择一项再删除!" without a selection).
    void RemoveSelected();
    // "全选": selects every contact listed.
    void SelectAll();
    // OK: adds the chosen numbers to the group; the number added.
    int Commit();

    CFolderTree* Folders() const { return m_folders; }
    QListWidget* Contacts() const { return m_contacts; }
    QListWidget* Chosen() const { return m_chosen; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* RemoveButton() const { return m_remove; }
    QPushButton* SelectAllButton() const { return m_all; }

    void accept() override;

private:
    void AppendRows(const std::vector<PickerRow>& rows, size_t from);

    CMainFrame& m_frame;
    int m_group;
    TalkMemberPicker m_picker;
    CFolderTree* m_folders;
    QListWidget* m_contacts;
    QListWidget* m_chosen;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_all;
};

}  // namespace dovl
