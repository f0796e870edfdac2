/*
 * Lets the person pick a workbook and tie each data column name to one of its sheet columns,
 * turning the sheet into a CustomTable on OK. The constructor lists the number column first, then
 * the column names remembered under CusSetupCol. OpenWorkbook reads the first sheet, rebuilds
 * every row's combo from the sheet's column names and presets each one from the remembered
 * mapping. accept refuses until a workbook is loaded and checks the names. It converts the rows
 * with CustomTableFromSheet, and only when that succeeds does it write the by-name mapping back to
 * the ini and close.
 */
#include "send/CCustomSetupDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "UiPort.h"
#include "app/AppContext.h"
#include "app/IniSettings.h"
#include "platform/IniFile.h"
#include "workbook/WorkbookReader.h"

namespace dovl {
namespace {

// The key, under kIniSection of the setup ini, for the remembered mapping text; the constructor
// and OpenWorkbook read it, and only accept writes it.
constexpr const char* kIniKey = "CusSetupCol";

}  // namespace

CCustomSetupDialog::CCustomSetupDialog(AppContext& ctx, UiPort& ui, QWidget* parent) : QDialog(parent), m_ctx(ctx), m_ui(ui) {
    setWindowTitle(QStringLiteral("自定义设置"));
    m_file = new QLineEdit(this);
    m_file->setReadOnly(true);
    auto* browse = new QPushButton(QStringLiteral("浏览..."), this);
    connect(browse, &QPushButton::clicked, this, &CCustomSetupDialog::Browse);
    m_mapping = new QTableWidget(0, 2, this);
    m_mapping->setHorizontalHeaderLabels({QStringLiteral("数据列"), QStringLiteral("表格列")});
    m_mapping->horizontalHeader()->setStretchLastSection(true);
    m_mapping->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_mapping->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* add = new QPushButton(QStringLiteral("添加列"), this);
    auto* del = new QPushButton(QStringLiteral("删除列"), this);
    connect(add, &QPushButton::clicked, this, &CCustomSetupDialog::AddColumn);
    connect(del, &QPushButton::clicked, this, &CCustomSetupDialog::DeleteColumn);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CCustomSetupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("数据文件:"), this));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    auto* columnButtons = new QHBoxLayout;
    columnButtons->addWidget(add);
    columnButtons->addWidget(del);
    columnButtons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(m_mapping, 1);
    layout->addLayout(columnButtons);
    layout->addWidget(buttons);
    resize(460, 380);

    // The remembered columns, "手机号码" always first.
    AddRow(QString::fromUtf8(kCustomNumberColumn), {});
    // No workbook is open yet, so m_sheetColumns is empty and each combo holds only the blank
    // entry; a remembered number column is skipped because row 0 already holds it.
    for (const auto& [column, sheet] : MappingFromIniText(ctx.SetupIni().GetString(kIniSection, kIniKey, "")))
        if (column != kCustomNumberColumn) AddRow(QString::fromStdString(column), {});
}

// Appends one row: the data column name, plus a combo whose index 0 is blank (unmapped) followed
// by m_sheetColumns in order, so combo index i stands for sheet column i-1. Only the number column
// in row 0 gets a locked name. A preset that is empty or not among the sheet's columns makes
// findText miss (-1), and the clamp selects the blank entry.
void CCustomSetupDialog::AddRow(const QString& column, const QString& sheetColumn) {
    const int r = m_mapping->rowCount();
    m_mapping->insertRow(r);
    auto* name = new QTableWidgetItem(column);
    if (column == QString::fromUtf8(kCustomNumberColumn) && r == 0) name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    m_mapping->setItem(r, 0, name);
    auto* combo = new QComboBox(m_mapping);
    combo->addItem(QString());
    for (const std::string& c : m_sheetColumns) combo->addItem(QString::fromStdString(c));
    combo->setCurrentIndex(std::max(0, combo->findText(sheetColumn)));
    m_mapping->setCellWidget(r, 1, combo);
}

void CCustomSetupDialog::Browse() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选择要导入的文件名"), QString(),
                                                      QStringLiteral("Excel Files (*.xls *.xlsx);;CSV (*.csv *.txt)"));
    // A cancelled file dialog returns an empty path and leaves the loaded sheet and the rows as
    // they were.
    if (!path.isEmpty()) OpenWorkbook(path);
}

bool CCustomSetupDialog::OpenWorkbook(const QString& path) {
    std::string error;
    SheetTable sheet;
    // On failure nothing is replaced, so a workbook loaded earlier stays in effect behind the
    // error.
    if (!ReadWorkbookSheet(path.toStdString(), 0, sheet, error)) {
        m_ui.MessageBox("无法打开[" + QFileInfo(path).fileName().toStdString() + "]表格！\n" + error, "错误", MsgIcon::Error);
        return false;
    }
    m_sheet = std::move(sheet);
    m_loaded = true;
    // Set before the rows are rebuilt, because AddRow fills each combo from m_sheetColumns.
    m_sheetColumns = SheetColumnNames(m_sheet);
    m_file->setText(path);
    // Keep the data columns; offer the sheet's columns, each preset to the remembered sheet
    // column of the same data column, else to a sheet column of the same name.
    const auto remembered = MappingFromIniText(m_ctx.SetupIni().GetString(kIniSection, kIniKey, ""));
    std::vector<QString> names;
    for (int r = 0; r < m_mapping->rowCount(); ++r) names.push_back(m_mapping->item(r, 0)->text());
    // When only the number row exists, the sheet's non-empty column names other than the number
    // column become data columns. Example: sheet columns "手机号码", "姓名", "" give the rows 手机号码 and
    // 姓名.
    if (names.size() <= 1)
        for (const std::string& c : m_sheetColumns)
            if (!c.empty() && c != kCustomNumberColumn) names.push_back(QString::fromStdString(c));
    // Clearing drops the old combos, whose items listed the previous sheet's columns.
    m_mapping->setRowCount(0);
    for (const QString& n : names) {
        // The preset starts as the data column's own name, so a sheet column with the same name is
        // picked. A remembered entry for this data column overrides it, and the last match wins.
        // If that remembered sheet column is absent from this sheet, the combo falls back to
        // blank.
        QString preset = n;
        for (const auto& [column, sheetColumn] : remembered)
            if (QString::fromStdString(column) == n) preset = QString::fromStdString(sheetColumn);
        AddRow(n, preset);
    }
    return true;
}

void CCustomSetupDialog::AddColumn() {
    // The default name is "列" plus the current row count, e.g. "列3" when three rows exist. After a
    // deletion this can repeat a name, which accept reports as a duplicate.
    AddRow(QStringLiteral("列%1").arg(m_mapping->rowCount()), {});
    m_mapping->editItem(m_mapping->item(m_mapping->rowCount() - 1, 0));
}

void CCustomSetupDialog::DeleteColumn() {
    const int r = m_mapping->currentRow();
    // currentRow can stay set after the selection is cleared, so both are checked.
    if (r < 0 || m_mapping->selectedItems().isEmpty()) {
        m_ui.MessageBox("请先选择一列再删除！", "提示", MsgIcon::Information);
        return;
    }
    // The number column is protected by its text, so any row carrying that name is refused,
    // whatever its position.
    if (m_mapping->item(r, 0)->text() == QString::fromUtf8(kCustomNumberColumn)) {
        m_ui.MessageBox("[手机号码]列不能删除！", "提示", MsgIcon::Information);
        return;
    }
    m_mapping->removeRow(r);
}

void CCustomSetupDialog::accept() {
    // Each check stops at the first problem with its message, and the dialog stays open so the
    // person can correct it.
    if (!m_loaded) {
        m_ui.MessageBox("请先选择一个EXCEL文件做为数据源！", "提示", MsgIcon::Information);
        return;
    }
    std::vector<CustomColumnMapping> mapping;
    std::vector<std::pair<std::string, std::string>> byName;
    for (int r = 0; r < m_mapping->rowCount(); ++r) {
        const std::string name = m_mapping->item(r, 0)->text().trimmed().toStdString();
        auto* combo = qobject_cast<QComboBox*>(m_mapping->cellWidget(r, 1));
        // The blank combo entry gives -1, which means unmapped; any other entry gives its sheet
        // column index.
        const int sheetColumn = combo ? combo->currentIndex() - 1 : -1;
        if (name.empty() || name.find_first_of("{}") != std::string::npos) {
            m_ui.MessageBox("数据列名不能为空，也不能包含{或}符号！", "提示", MsgIcon::Information);
            return;
        }
        for (const auto& m : mapping)
            if (m.column == name) {
                m_ui.MessageBox("数据列名[" + name + "]重复！", "提示", MsgIcon::Information);
                return;
            }
        mapping.push_back({name, sheetColumn});
        // The remembered mapping stores sheet column names, not indexes, so it still applies to a
        // workbook whose columns are in another order.
        byName.emplace_back(name, sheetColumn >= 0 ? m_sheetColumns[static_cast<std::size_t>(sheetColumn)] : std::string());
    }
    std::string error;
    // CustomTableFromSheet decides whether the mapping can produce rows; its error text is shown
    // as it is, and nothing is saved.
    if (!CustomTableFromSheet(m_sheet, mapping, m_result, error)) {
        m_ui.MessageBox(error, "提示", MsgIcon::Information);
        return;
    }
    // The ini is written only after the table was built, so a refused mapping never replaces the
    // remembered one.
    m_ctx.SetupIni().WriteString(kIniSection, kIniKey, MappingToIniText(byName));
    QDialog::accept();
}

}  // namespace dovl
