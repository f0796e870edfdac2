#pragma once
// The reply page ("接收记录" of the records tabs): the messages received from recipients, with
// delete, clear, copy, "短信回复" (the senders go to the send screen) and "手动更新" (fetch now).
// Refreshes itself when new replies arrive (hint 2721) and after address-book changes (122).
#include <QWidget>
#include <memory>

#include "records/RecordTableHelpers.h"
#include "records/ReplyRecords.h"

class QAction;
class QLabel;
class QMenu;
class QStandardItemModel;
class QTableView;

namespace dovl {

class CMainFrame;

class CReSendRecordView : public QWidget {
    Q_OBJECT
public:
    explicit CReSendRecordView(CMainFrame& frame, QWidget* parent = nullptr);
    ~CReSendRecordView() override;

    Q_INVOKABLE void OnUpdate(int hint);
    void Refresh();

    void DeleteSelected();
    void ClearAll();
    void CopyText();
    void ReplyToSenders();
    void FetchNow();
    void ExportList();
    void SetExportPathChooser(ExportPathChooser chooser) { m_choosePath = std::move(chooser); }

    QTableView* Table() const { return m_table; }
    QStandardItemModel* Model() const { return m_model; }
    QLabel* CounterLabel() const { return m_counter; }
    QAction* Command(const QString& text) const;

private:
    void showEvent(QShowEvent* event) override;

    CMainFrame& m_frame;
    std::unique_ptr<ReplyRecords> m_replies;
    ExportPathChooser m_choosePath;
    QStandardItemModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_counter = nullptr;
    QMenu* m_menu = nullptr;
};

}  // namespace dovl
