#pragma once
// What every export of the window shares: the save dialog "输入要导出的文件名" (Excel workbook by
// default, also Excel 97-2003 and CSV), a progress dialog with a cancel button once an export
// takes more than a moment, and the list export straight from a table model.
#include <QString>
#include <functional>

#include "workbook/Exports.h"

class QAbstractItemModel;
class QTableView;
class QWidget;

namespace dovl {

class UiPort;

// The save dialog's filters, the default first.
QStringList ExportFileFilters();

// Asks for the file to export to; empty when the person cancelled. A name without one of the
// offered extensions gets the extension of the chosen filter.
QString AskExportFileName(QWidget* parent, const QString& suggestedName = {});

// Replaces the save dialog (tests); an empty function restores it.
using ExportFileChooser = std::function<QString(QWidget* parent, const QString& suggestedName)>;
void SetExportFileChooser(ExportFileChooser chooser);

// Runs `work` with the progress it must report; a progress dialog with "取消" appears when the
// work lasts longer than `showAfterMs`, and its cancel makes the progress callback answer false.
bool RunExportWithProgress(QWidget* parent, const QString& label,
                           const std::function<bool(const ExportProgress&)>& work, int showAfterMs = 400);

// A table model as a list to export: the horizontal header titles and the display texts.
class ModelListSource : public ExportListSource {
public:
    explicit ModelListSource(const QAbstractItemModel& model) : m_model(model) {}
    int ColumnCount() const override;
    std::string ColumnTitle(int column) const override;
    int RowCount() const override;
    std::string CellText(int row, int column) const override;

private:
    const QAbstractItemModel& m_model;
};

// List export of a model: asks for the file, writes the column titles and every row from the
// last to the first, under progress. Returns the path written; empty when the person cancelled
// (no message) or the export failed (the reason shown through `ui`).
QString ExportModelToFile(QWidget* parent, UiPort& ui, const QAbstractItemModel& model, const QString& sheet,
                          const QString& suggestedName = {});
QString ExportTableViewToFile(QTableView* view, UiPort& ui, const QString& sheet, const QString& suggestedName = {});

}  // namespace dovl
