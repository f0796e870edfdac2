#pragma once
// "自定义设置": the workbook the data rows come from and, for every data column, the sheet column
// it takes its values from. The "手机号码" column is always there and must be mapped. The
// mapping is remembered in setup.ini (CusSetupCol) by column names.
#include <QDialog>
#include <string>
#include <vector>

#include "send/CustomWorkbook.h"

class QLineEdit;
class QTableWidget;

namespace dovl {

class AppContext;
class UiPort;

class CCustomSetupDialog : public QDialog {
    Q_OBJECT
public:
    CCustomSetupDialog(AppContext& ctx, UiPort& ui, QWidget* parent = nullptr);

    // Reads the workbook's first sheet and offers its columns; false (after "无法打开[...]表格！")
    // when it cannot be read.
    bool OpenWorkbook(const QString& path);
    void AddColumn();
    void DeleteColumn();
    void accept() override;

    // After OK: the data rows as mapped.
    const CustomTable& Result() const { return m_result; }

    QTableWidget* Mapping() const { return m_mapping; }
    QLineEdit* FileEdit() const { return m_file; }

private:
    void Browse();
    void AddRow(const QString& column, const QString& sheetColumn);

    AppContext& m_ctx;
    UiPort& m_ui;
    QLineEdit* m_file = nullptr;
    QTableWidget* m_mapping = nullptr;
    SheetTable m_sheet;
    bool m_loaded = false;
    std::vector<std::string> m_sheetColumns;
    CustomTable m_result;
};

}  // namespace dovl
