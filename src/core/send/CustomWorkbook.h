#pragma once
// The data rows of the personalised send screen and workbooks. In: from a sheet, either every
// column under its header name (dovl-cli), or the data columns the person mapped to sheet
// columns ("自定义设置"); cells come as the sheet shows them (numbers without a decimal tail they
// do not have, empty cells empty). Out: the list as the list exports write it.
#include <string>
#include <utility>
#include <vector>

#include "send/CustomSend.h"
#include "workbook/Exports.h"
#include "workbook/WorkbookReader.h"

namespace dovl {

// One data column and the sheet column (0-based) it takes its values from.
struct CustomColumnMapping {
    std::string column;
    int sheetColumn = -1;
};

// The header row's names (first row of the sheet), blanks trimmed.
std::vector<std::string> SheetColumnNames(const SheetTable& sheet);

// The whole sheet: the first row names the columns and one of them must be "手机号码" (it becomes
// the first data column); every further row is a data row. False with the reason otherwise.
bool CustomTableFromSheet(const SheetTable& sheet, CustomTable& out, std::string& error);

// The mapped columns only: the first mapping must be "手机号码" and be mapped to a sheet column
// ("手机号码字段不能为空!"); a data column mapped to no sheet column stays empty. Rows whose
// cells are all empty are skipped.
bool CustomTableFromSheet(const SheetTable& sheet, const std::vector<CustomColumnMapping>& mapping, CustomTable& out,
                          std::string& error);

// The mapping as remembered in setup.ini (key CusSetupCol): "数据列=表格列名" pairs joined by
// "|". Names that hold "|" or "=" are not remembered.
std::string MappingToIniText(const std::vector<std::pair<std::string, std::string>>& byName);
std::vector<std::pair<std::string, std::string>> MappingFromIniText(const std::string& text);

// The data list as a list to export (its columns, its rows).
class CustomTableExportSource : public ExportListSource {
public:
    explicit CustomTableExportSource(const CustomTable& table) : m_table(table) {}
    int ColumnCount() const override { return static_cast<int>(m_table.columns.size()); }
    std::string ColumnTitle(int column) const override { return m_table.columns[static_cast<std::size_t>(column)]; }
    int RowCount() const override { return static_cast<int>(m_table.rows.size()); }
    std::string CellText(int row, int column) const override;

private:
    const CustomTable& m_table;
};

}  // namespace dovl
