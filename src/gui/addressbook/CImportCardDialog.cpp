/*
 * Runs the contact import dialog. A chosen workbook's sheet names fill the sheet combo, and the
 * chosen sheet is read into m_table. FillMappingChoices then refills every mapping drop-down with
 * that sheet's headers and preselects the ones ContactImport::MappingByHeader found. Any change of
 * a drop-down calls RefreshPreview, which turns the combos' item data into a mapping vector (−1
 * for none) and resets ImportPreviewModel with the preview rows. OnOK runs ContactImport::Run with
 * the same mapping and a progress window; after a finished run, the result report may lead to
 * ExportRefused writing the refused numbers to an .xls file.
 */
#include "addressbook/CImportCardDialog.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "UiPort.h"
#include "addressbook/AddressBookSql.h"
#include "workbook/Exports.h"

namespace dovl {

// The preview list: every data row of the sheet under the contact columns. A model, so a sheet
// of a hundred thousand rows shows at once.
class ImportPreviewModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Swaps in the new headers and rows between beginResetModel and endResetModel, so attached
    // views drop their cached counts and cells; the vectors are moved in, not copied.
    void Reset(std::vector<QString> headers, std::vector<std::vector<std::string>> rows) {
        beginResetModel();
        m_headers = std::move(headers);
        m_rows = std::move(rows);
        endResetModel();
    }
    // The model is flat: only the invisible root has children, so any index with a valid parent
    // reports zero rows and zero columns.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_headers.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const auto& row = m_rows[index.row()];
        // A row shorter than the header list shows empty text in its missing cells instead of
        // indexing past its end; e.g. a row of 3 values under 5 headers gives empty cells in
        // columns 3 and 4.
        return index.column() < int(row.size()) ? QString::fromStdString(row[index.column()]) : QString();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole) return {};
        // Rows are numbered from 1 in the vertical header: section 0 shows 1.
        if (o == Qt::Vertical) return section + 1;
        return section < int(m_headers.size()) ? m_headers[section] : QVariant();
    }

private:
    std::vector<QString> m_headers;
    std::vector<std::vector<std::string>> m_rows;
};

namespace {

const QString kOpenFilter = QStringLiteral(
    "Excel Files (*.xls *.xlsx);;文本文件 (*.csv *.txt);;所有可导入的文件 (*.xls *.xlsx *.csv *.txt)");
// Only .xls is offered for the export; the save chooser in the constructor appends ".xls" when the
// typed name has no suffix.
const QString kExportFilter = QStringLiteral("Excel Files (*.xls)");

QString PreviewCaptionText(int rows) { return QStringLiteral("部分数据预览:(合计数据%1条)").arg(rows); }

// The override cursor is restored whenever the scope ends, including the early return in OpenFile.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

CImportCardDialog::CImportCardDialog(AppContext& ctx, UiPort& ui, int folder, const QString& folderName, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_ui(ui), m_folder(folder) {
    setWindowTitle(folderName + QStringLiteral(" ：导入名片"));
    // Default chooser. With save true, a name without suffix gains ".xls", e.g. "refused" becomes
    // "refused.xls". An empty path means cancelled, and callers then stop.
    m_chooseFile = [this](bool save) {
        if (save) {
            QString path = QFileDialog::getSaveFileName(this, QStringLiteral("输入要导出的文件名"), {}, kExportFilter);
            if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".xls");
            return path;
        }
        return QFileDialog::getOpenFileName(this, QStringLiteral("选择要导入的文件名"), {}, kOpenFilter);
    };

    m_file = new QLineEdit(this);
    m_file->setReadOnly(true);
    auto* browse = new QPushButton(QStringLiteral("浏览"), this);
    connect(browse, &QPushButton::clicked, this, &CImportCardDialog::Browse);
    m_sheets = new QComboBox(this);
    m_sheets->setMinimumContentsLength(12);
    // activated fires only on a choice made by the person, not on the setCurrentIndex in OpenFile,
    // which therefore calls ReadSheet itself.
    connect(m_sheets, &QComboBox::activated, this, &CImportCardDialog::ReadSheet);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("文件名:"), this));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    fileRow->addSpacing(12);
    fileRow->addWidget(new QLabel(QStringLiteral("表格名称:"), this));
    fileRow->addWidget(m_sheets);

    auto* previewBox = new QGroupBox(QStringLiteral("部分导入数据预览"), this);
    m_caption = new QLabel(PreviewCaptionText(0), previewBox);
    m_model = new ImportPreviewModel(this);
    m_preview = new QTableView(previewBox);
    m_preview->setModel(m_model);
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_preview->verticalHeader()->setDefaultSectionSize(m_preview->fontMetrics().height() + 6);
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->addWidget(m_caption);
    previewLayout->addWidget(m_preview, 1);

    m_replace = new QCheckBox(QStringLiteral("替换号码重复的名片资料"), this);

    // The grid: one drop-down of sheet headers per contact column, system columns first.
    m_mapping = new QTreeWidget(this);
    m_mapping->setColumnCount(2);
    m_mapping->setHeaderLabels({QStringLiteral("名片列"), QStringLiteral("表格列")});
    m_mapping->setRootIsDecorated(true);
    m_mapping->setMinimumWidth(260);
    // m_columns is filled once, here, and m_combos is built in the same order, so index i of both
    // names the same contact column; Mapping, MappingCombo and FillMappingChoices rely on that
    // pairing.
    ContactImport(m_ctx, m_ui).Columns(m_columns);
    auto* system = new QTreeWidgetItem(m_mapping, {QStringLiteral("系统默认")});
    auto* custom = new QTreeWidgetItem(m_mapping, {QStringLiteral("自定义")});
    for (const ImportColumn& c : m_columns) {
        auto* item = new QTreeWidgetItem(c.system ? system : custom, {QString::fromStdString(c.name)});
        auto* combo = new QComboBox(m_mapping);
        // Item data −1 marks "no sheet column". This blank entry sits at index 0 after every
        // refill, so a mapping value of −1 selects it through the +1 in FillMappingChoices.
        combo->addItem(QString(), -1);
        m_mapping->setItemWidget(item, 1, combo);
        connect(combo, &QComboBox::currentIndexChanged, this, &CImportCardDialog::RefreshPreview);
        m_combos.push_back(combo);
    }
    m_mapping->expandAll();
    m_mapping->resizeColumnToContents(0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("导入"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CImportCardDialog::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* middle = new QHBoxLayout;
    middle->addWidget(previewBox, 1);
    middle->addWidget(m_mapping);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addLayout(middle, 1);
    layout->addWidget(m_replace);
    layout->addWidget(buttons);
    resize(860, 520);
    // The table is still empty, so the preview shows only the contact column headers and a count
    // of 0.
    RefreshPreview();
}

CImportCardDialog::~CImportCardDialog() = default;

// Linear search by display name; if two columns shared a name, the first would win.
QComboBox* CImportCardDialog::MappingCombo(const QString& column) const {
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (QString::fromStdString(m_columns[i].name) == column) return m_combos[i];
    return nullptr;
}

void CImportCardDialog::Browse() {
    const QString path = m_chooseFile(false);
    if (!path.isEmpty()) OpenFile(path);
}

// The sheets are listed in an inner scope, so the wait cursor is gone before any message box
// appears.
bool CImportCardDialog::OpenFile(const QString& path) {
    std::vector<std::string> names;
    std::string error;
    const std::string file = path.toStdString();
    {
        WaitCursor wait;
        if (!ListWorkbookSheets(file, names, error)) {
            m_ui.MessageBox(error, kNoticeCaption, MsgIcon::Information);
            return false;
        }
    }
    // The path and widgets are replaced only after a successful listing; a failure leaves the
    // previous workbook, mapping and preview untouched.
    m_path = file;
    m_file->setText(path);
    m_sheets->clear();
    for (const std::string& n : names) m_sheets->addItem(QString::fromStdString(n));
    // Drops the previous sheet, so a workbook without sheets cannot leave old rows in the preview.
    m_table = {};
    if (names.empty()) {
        FillMappingChoices();
        return true;
    }
    m_sheets->setCurrentIndex(0);
    ReadSheet(0);
    // True only when the first sheet yielded at least one row; an empty sheet or a read error
    // gives false.
    return !m_table.rows.empty();
}

void CImportCardDialog::ReadSheet(int index) {
    std::string error;
    bool read = false;
    {
        WaitCursor wait;
        read = ReadWorkbookSheet(m_path, index, m_table, error);
    }
    if (!read) {
        // A failed read empties the table, so mapping and preview never show a partly read sheet.
        m_table = {};
        m_ui.MessageBox(error, kNoticeCaption, MsgIcon::Information);
    }
    FillMappingChoices();
}

// The sheet's headers in every drop-down, each column chosen by its caption where a header
// carries it. A header that repeats or is empty is told apart by its column number.
void CImportCardDialog::FillMappingChoices() {
    const std::vector<std::string> headers = ContactImport::Headers(m_table);
    const std::vector<int> mapping = ContactImport::MappingByHeader(m_columns, headers);
    for (std::size_t i = 0; i < m_combos.size(); ++i) {
        QComboBox* combo = m_combos[i];
        // Blocking signals keeps clear, addItem and setCurrentIndex from calling RefreshPreview
        // once per combo; a single refresh follows the loop.
        QSignalBlocker block(combo);
        combo->clear();
        combo->addItem(QString(), -1);
        for (std::size_t h = 0; h < headers.size(); ++h) {
            // Counts each header across all headers; e.g. headers "A", "B", "A" give the labels
            // "A(第1列)", "B", "A(第3列)". An empty header always gets its column number.
            const bool repeated = std::count(headers.begin(), headers.end(), headers[h]) > 1;
            QString label = QString::fromStdString(headers[h]);
            if (label.isEmpty() || repeated) label += QStringLiteral("(第%1列)").arg(h + 1);
            combo->addItem(label, int(h));
        }
        // mapping is indexed like m_columns and holds a header index or −1; the +1 skips the blank
        // entry, so −1 selects the blank and header 0 selects index 1.
        combo->setCurrentIndex(mapping[i] + 1);
    }
    RefreshPreview();
}

std::vector<int> CImportCardDialog::Mapping() const {
    std::vector<int> mapping;
    // A combo without valid data for its current entry counts as unmapped (−1).
    for (QComboBox* combo : m_combos) mapping.push_back(combo->currentData().isValid() ? combo->currentData().toInt() : -1);
    return mapping;
}

void CImportCardDialog::RefreshPreview() {
    std::vector<QString> headers;
    for (const ImportColumn& c : m_columns) headers.push_back(QString::fromStdString(c.name));
    // The caption count is the number of preview rows the core returned for the current table and
    // mapping.
    auto rows = ContactImport::Preview(m_table, m_columns, Mapping());
    m_caption->setText(PreviewCaptionText(int(rows.size())));
    m_model->Reset(std::move(headers), std::move(rows));
}

void CImportCardDialog::OnOK() {
    ContactImport import(m_ctx, m_ui);
    // The first row is not counted in the total. max(total, 1) keeps the range above zero, because
    // a 0..0 range would turn the bar into a busy indicator.
    const int total = m_table.rows.empty() ? 0 : int(m_table.rows.size()) - 1;
    QProgressDialog progress(QStringLiteral("正在从表格导入名片数据....."), QStringLiteral("取消"), 0, std::max(total, 1), this);
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    // The window appears only if the import lasts longer than 500 ms. With auto reset and auto
    // close off, reaching the maximum does not hide or reset it before the explicit close.
    progress.setMinimumDuration(500);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    // The callback runs for each step. It moves the bar, lets tests act through m_progressHook,
    // and processes events so the cancel button can be pressed. It returns false once cancelled,
    // asking Run to stop.
    const bool done = import.Run(m_folder, m_table, m_columns, Mapping(), m_replace->isChecked(), m_result,
                                 [&](int step, int) {
                                     progress.setValue(step);
                                     if (m_progressHook) m_progressHook(progress, step);
                                     QCoreApplication::processEvents();
                                     return !progress.wasCanceled();
                                 });
    progress.close();
    if (!done) {
        // A cancelled import changed nothing; the dialog stays for another try.
        return;
    }
    // The export is offered only when ReportResult returns true; the dialog is accepted either way
    // once the import has finished.
    if (import.ReportResult(m_result, true)) ExportRefused();
    accept();
}

void CImportCardDialog::ExportRefused() {
    const QString path = m_chooseFile(true);
    if (path.isEmpty()) return;
    std::string error;
    // Writes m_result.refused as one sheet named kRefusedSheet. On error, the writer's message is
    // shown instead of the completion notice.
    if (!ExportNumberList(m_result.refused, path.toStdString(), kRefusedSheet, error)) {
        m_ui.MessageBox(error, kNoticeCaption, MsgIcon::Information);
        return;
    }
    m_ui.MessageBox("导出错误或重复号码到[" + path.toStdString() + "]完成！", kNoticeCaption, MsgIcon::Information);
}

}  // namespace dovl
