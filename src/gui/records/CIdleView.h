#pragma once
// The scheduled list ("定时记录" page of the records tabs): batches submitted for a later time,
// cancelled at the service, deleted or cleared locally, their text copied. Refreshes itself on
// the hints of a send (123) and of the sweeps (125).
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "records/RecordTableHelpers.h"
#include "records/ScheduledList.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace dovl {

class CMainFrame;

class CIdleView : public QWidget {
    Q_OBJECT
public:
    explicit CIdleView(CMainFrame& frame, QWidget* parent = nullptr);
    ~CIdleView() override;

    Q_INVOKABLE void OnUpdate(int hint);
    void Refresh();

    void CancelSelected();
    void CancelAll();
    void ViewDetails();
    void DeleteSelected();
    void ClearAll();
    void CopyText();
    void ExportList();
    void SetExportPathChooser(ExportPathChooser chooser) { m_choosePath = std::move(chooser); }

    // Opens the detail dialog in its cancel form ("定时记录明细列表") for a batch: ID, status
    // word, text. Until it is set, "查看明细" stays disabled.
    void SetDetailOpener(std::function<void(int, const std::string&, const std::string&)> opener);

    QTableView* Table() const { return m_table; }
    QStandardItemModel* Model() const { return m_model; }
    QLabel* CounterLabel() const { return m_counter; }
    QAction* Command(const QString& text) const;
    ScheduledList& List() { return *m_list; }

private:
    void showEvent(QShowEvent* event) override;

    CMainFrame& m_frame;
    std::unique_ptr<ScheduledList> m_list;
    std::function<void(int, const std::string&, const std::string&)> m_openDetails;
    ExportPathChooser m_choosePath;
    QStandardItemModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_counter = nullptr;
    QPushButton* m_details = nullptr;
    QMenu* m_menu = nullptr;
};

}  // namespace dovl
