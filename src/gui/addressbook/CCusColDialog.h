#pragma once
// The column manager (caption "自定义列"): every column definition of the contact list with its
// hidden box, type, name and width; "增加自定义列", "修改" and "删除" open the editor or delete a
// custom column; a change of a hidden box is judged at once; OK writes the hidden flags.
#include <QDialog>
#include <functional>
#include <vector>

#include "addressbook/CustomColumns.h"

class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace dovl {

class AppContext;
class UiPort;

class CCusColDialog : public QDialog {
    Q_OBJECT
public:
    enum Column { kHiddenColumn, kTypeColumn, kNameColumn, kWidthColumn };
    // Runs the column editor (exec unless replaced, for tests).
    using EditorRunner = std::function<int(QDialog&)>;

    CCusColDialog(AppContext& ctx, UiPort& ui, QWidget* parent = nullptr);
    void SetEditorRunner(EditorRunner runner) { m_runEditor = std::move(runner); }

    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnOK();

    QTableWidget* Table() const { return m_table; }
    // Refills the list from the definitions.
    void Reload();

private:
    void OnItemChanged(QTableWidgetItem* item);
    int SelectedRow() const;

    AppContext& m_ctx;
    UiPort& m_ui;
    CustomColumns m_columns;
    std::vector<ColumnDefinition> m_defs;
    QTableWidget* m_table;
    EditorRunner m_runEditor;
    bool m_filling = false;
};

}  // namespace dovl
