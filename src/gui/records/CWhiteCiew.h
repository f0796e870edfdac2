#pragma once
// The failed-number page ("异常记录" of the records tabs): the numbers the service reported as
// not on the white list, filtered ("非白名单" or "全部"), 500 at a time (the next 500 when the
// list is scrolled to its end), with the counters, delete, clear, copy and export. Reloads on
// the hint 229 of the abnormal-number check.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/FailedNumbers.h"
#include "records/RecordTableHelpers.h"
#include "records/WhiteListUpload.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTableView;

namespace dovl {

class CMainFrame;

class CWhiteCiew : public QWidget {
    Q_OBJECT
public:
    explicit CWhiteCiew(CMainFrame& frame, QWidget* parent = nullptr);
    ~CWhiteCiew() override;

    Q_INVOKABLE void OnUpdate(int hint);
    // Reads the counters and the first 500 rows of the filter again.
    void Refresh();
    // Adds the next 500 rows below the smallest ID shown; false when there were none.
    bool LoadMore();

    void SetFilter(FailedFilter filter);
    FailedFilter Filter() const { return m_filter; }
    void DeleteSelected();
    void ClearAll();
    void ClearFileMade();
    void CopyNumbers();
    void ExportList();
    void SetExportPathChooser(ExportPathChooser chooser) { m_choosePath = std::move(chooser); }
    // "上传白名单": the source chosen in CWiteTypePort (none when cancelled), then the upload;
    // the list reloads afterwards.
    void UploadWhiteListFile();
    using UploadTypeChooser = std::function<std::optional<WhiteListSource::Kind>()>;
    void SetUploadTypeChooser(UploadTypeChooser chooser) { m_chooseType = std::move(chooser); }

    QTableView* Table() const { return m_table; }
    QStandardItemModel* Model() const { return m_model; }
    QLabel* CounterLabel() const { return m_counter; }
    QAction* Command(const QString& text) const;
    QPushButton* Button(const QString& text) const;
    QRadioButton* NotWhiteListedButton() const { return m_notWhite; }
    QRadioButton* AllButton() const { return m_all; }

private:
    void showEvent(QShowEvent* event) override;
    void Show();
    void LoadCounters();

    CMainFrame& m_frame;
    FailedFilter m_filter = FailedFilter::NotWhiteListed;
    std::vector<FailedNumberRow> m_rows;
    bool m_more = false;
    ExportPathChooser m_choosePath;
    UploadTypeChooser m_chooseType;
    QStandardItemModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_counter = nullptr;
    QRadioButton* m_notWhite = nullptr;
    QRadioButton* m_all = nullptr;
    QMenu* m_menu = nullptr;
};

}  // namespace dovl
