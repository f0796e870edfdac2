#pragma once
// The number picker of the reminder dialog ("提醒号码"): the address book's folders on the left,
// the chosen folder's contacts that may be sent to on the right (the recipient picker's reading
// of the address book); OK hands over the selected numbers, or all the folder's when none is
// selected.
#include <QDialog>
#include <string>
#include <vector>

class QTableWidget;

namespace dovl {

class AppContext;
class CFolderTree;
class UiPort;

class CTaskNumberPicker : public QDialog {
    Q_OBJECT
public:
    CTaskNumberPicker(AppContext& ctx, UiPort& ui, QWidget* parent = nullptr);

    // Lists a folder's contacts.
    void ShowFolder(int folder);
    std::vector<std::string> Chosen() const;

    CFolderTree* Tree() const { return m_tree; }
    QTableWidget* Table() const { return m_table; }

private:
    AppContext& m_ctx;
    CFolderTree* m_tree = nullptr;
    QTableWidget* m_table = nullptr;
};

}  // namespace dovl
