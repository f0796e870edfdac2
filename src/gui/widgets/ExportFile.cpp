/*
 * Gives the widgets one path for exporting a table model to a spreadsheet or CSV file. It asks for
 * a file name, runs the writer while a delayed progress dialog can cancel it, and reports errors.
 * ModelListSource feeds ExportList the model's header and display text. A chooser set through
 * SetExportFileChooser replaces the file dialog for every later request.
 */
#include "widgets/ExportFile.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTableView>

#include "UiPort.h"

namespace dovl {
namespace {

ExportFileChooser& Chooser() {
    // A function-local static, built on first use, holds the replacement chooser; while it is
    // empty, the file dialog is used.
    static ExportFileChooser chooser;
    return chooser;
}

// The extension a filter offers ("*.xlsx" → ".xlsx").
QString FilterExtension(const QString& filter) {
    // The first "*.ext" in the filter text is taken; a filter without one falls back to .xlsx.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\*(\\.[A-Za-z0-9]+)")).match(filter);
    return m.hasMatch() ? m.captured(1) : QStringLiteral(".xlsx");
}

}  // namespace

QStringList ExportFileFilters() {
    return {QStringLiteral("Excel 工作簿 (*.xlsx)"), QStringLiteral("Excel 97-2003 工作簿 (*.xls)"),
            QStringLiteral("CSV 文本 (*.csv)")};
}

void SetExportFileChooser(ExportFileChooser chooser) { Chooser() = std::move(chooser); }

QString AskExportFileName(QWidget* parent, const QString& suggestedName) {
    // A set chooser's answer is returned as it is, with no suffix check.
    if (Chooser()) return Chooser()(parent, suggestedName);
    const QStringList filters = ExportFileFilters();
    QString selected = filters.first();
    // An existing file is never lost (it is kept as "<name>.old"), so the dialog does not ask.
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("输入要导出的文件名"), suggestedName,
                                                filters.join(QStringLiteral(";;")), &selected,
                                                QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty()) return {};
    const QString suffix = QFileInfo(path).suffix().toLower();
    // A name without one of the three supported suffixes gets the chosen filter's suffix. "list"
    // with the CSV filter becomes "list.csv", and "data.txt" with the first filter becomes
    // "data.txt.xlsx". The check ignores case, so "A.XLSX" is kept.
    if (suffix != QLatin1String("xlsx") && suffix != QLatin1String("xls") && suffix != QLatin1String("csv"))
        path += FilterExtension(selected);
    return path;
}

bool RunExportWithProgress(QWidget* parent, const QString& label, const std::function<bool(const ExportProgress&)>& work,
                           int showAfterMs) {
    QPointer<QProgressDialog> dialog;
    QElapsedTimer clock;
    clock.start();
    // A wait cursor covers short exports. It gives way to the dialog once the export runs past
    // showAfterMs.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ExportProgress progress = [&](std::int64_t done, std::int64_t total) {
        // The dialog is made only inside the progress callback, so an export that never reports
        // progress never shows it.
        if (!dialog && clock.elapsed() >= showAfterMs) {
            QApplication::restoreOverrideCursor();
            dialog = new QProgressDialog(label, QStringLiteral("取消"), 0, 100, parent);
            dialog->setWindowTitle(QStringLiteral("导出"));
            dialog->setWindowModality(Qt::WindowModal);
            dialog->setMinimumDuration(0);
            dialog->setAutoClose(false);
            dialog->setAutoReset(false);
            dialog->show();
        }
        if (dialog) {
            // Progress counts of any size on the dialog's 0..100 scale.
            dialog->setValue(total > 0 ? static_cast<int>(std::min<std::int64_t>(100, done * 100 / total)) : 0);
            // Processing events keeps the dialog painted and lets the cancel click arrive.
            // Returning false then tells the work to stop.
            QCoreApplication::processEvents();
            if (dialog->wasCanceled()) return false;
        }
        return true;
    };
    const bool ok = work(progress);
    // Only the active one is undone, the dialog or the cursor. The QPointer reads null if the
    // dialog was destroyed meanwhile.
    if (dialog) delete dialog;
    else QApplication::restoreOverrideCursor();
    return ok;
}

int ModelListSource::ColumnCount() const { return m_model.columnCount(); }

std::string ModelListSource::ColumnTitle(int column) const {
    return m_model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
}

int ModelListSource::RowCount() const { return m_model.rowCount(); }

std::string ModelListSource::CellText(int row, int column) const {
    // Cells are read through DisplayRole, so the file holds the text the view shows.
    return m_model.data(m_model.index(row, column), Qt::DisplayRole).toString().toStdString();
}

QString ExportModelToFile(QWidget* parent, UiPort& ui, const QAbstractItemModel& model, const QString& sheet,
                          const QString& suggestedName) {
    const QString path = AskExportFileName(parent, suggestedName);
    if (path.isEmpty()) return {};
    const ModelListSource source(model);
    std::string error;
    const bool ok = RunExportWithProgress(parent, QStringLiteral("正在导出数据....."), [&](const ExportProgress& progress) {
        return ExportList(source, path.toStdString(), sheet.toStdString(), error, progress);
    });
    if (ok) return path;
    // A cancel comes back as the error kExportCancelled and ends without a message.
    if (error != kExportCancelled) ui.MessageBox("导出失败：" + error, "提示", MsgIcon::Information);
    return {};
}

QString ExportTableViewToFile(QTableView* view, UiPort& ui, const QString& sheet, const QString& suggestedName) {
    // A missing view or model gives an empty path, the same as a cancelled dialog.
    if (!view || !view->model()) return {};
    return ExportModelToFile(view, ui, *view->model(), sheet, suggestedName);
}

}  // namespace dovl
