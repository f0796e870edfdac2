#pragma once
// The contact import dialog (caption: the folder name followed by " ：导入名片"): a workbook
// chosen with "浏览", its sheet in "表格名称:", the preview of every data row under the contact
// columns ("部分导入数据预览"), "替换号码重复的名片资料", and the grid that says which sheet
// column feeds each contact column ("系统默认" and "自定义"). OK runs the import of the core
// with a cancellable progress window, shows the result and offers the export of the refused
// numbers.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "addressbook/ContactImport.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QTableView;
class QTreeWidget;

namespace dovl {

class AppContext;
class UiPort;
class ImportPreviewModel;

class CImportCardDialog : public QDialog {
    Q_OBJECT
public:
    // Asks for a file name: `save` false to open a workbook, true to name the export of the
    // refused numbers; empty when the person cancelled. Replaced by tests.
    using FileChooser = std::function<QString(bool save)>;
    // Shown while the import runs (replaced by tests to cancel at a chosen point).
    using ProgressHook = std::function<void(QProgressDialog&, int done)>;

    CImportCardDialog(AppContext& ctx, UiPort& ui, int folder, const QString& folderName, QWidget* parent = nullptr);
    ~CImportCardDialog() override;

    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    void SetProgressHook(ProgressHook hook) { m_progressHook = std::move(hook); }

    // "浏览": a file chosen and opened.
    void Browse();
    // Opens a workbook: its sheets in the combo and the first one read. False (the reader's
    // message shown) when it cannot be read.
    bool OpenFile(const QString& path);
    // The OK button.
    void OnOK();

    QLineEdit* FileEdit() const { return m_file; }
    QComboBox* SheetCombo() const { return m_sheets; }
    QLabel* PreviewCaption() const { return m_caption; }
    QTableView* PreviewTable() const { return m_preview; }
    QCheckBox* ReplaceCheck() const { return m_replace; }
    QTreeWidget* MappingTree() const { return m_mapping; }
    // The drop-down of a contact column in the grid (nullptr for an unknown name).
    QComboBox* MappingCombo(const QString& column) const;
    const ContactImportResult& Result() const { return m_result; }

private:
    void ReadSheet(int index);
    void FillMappingChoices();
    std::vector<int> Mapping() const;
    void RefreshPreview();
    void ExportRefused();

    AppContext& m_ctx;
    UiPort& m_ui;
    int m_folder;
    FileChooser m_chooseFile;
    ProgressHook m_progressHook;
    std::vector<ImportColumn> m_columns;
    SheetTable m_table;
    std::string m_path;
    ContactImportResult m_result;

    QLineEdit* m_file;
    QComboBox* m_sheets;
    QLabel* m_caption;
    QTableView* m_preview;
    ImportPreviewModel* m_model;
    QCheckBox* m_replace;
    QTreeWidget* m_mapping;
    std::vector<QComboBox*> m_combos;  // one per entry of m_columns
};

}  // namespace dovl
