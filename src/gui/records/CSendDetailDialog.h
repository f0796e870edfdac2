#pragma once
// The recipients of one batch: "发送记录明细列表" (re-sends failed recipients) or
// "定时记录明细列表" (cancels scheduled ones at the service), with the three status boxes,
// delete and the counter.
#include <QDialog>
#include <vector>

#include "records/SendDetails.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace dovl {

class CMainFrame;

class CSendDetailDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Resend, Cancel };
    enum Column { ColStatus, ColTime, ColName, ColParts, ColFailed, ColNumber, ColText, ColumnCount };

    CSendDetailDialog(CMainFrame& frame, BatchInfo batch, Mode mode, QWidget* parent = nullptr);

    void Refresh();
    void DeleteDetails();
    // "短信重发" or the cancel of the scheduled form.
    void ResendOrCancel();
    // "导出明细": asks for a file, then ExportTo.
    void Export();
    bool ExportTo(const QString& path);

    // Parts re-sent while the dialog was open (already added to the batch's count).
    long ResentParts() const { return m_resentParts; }
    const DetailList& Details() const { return m_details; }
    QTableWidget* List() const { return m_list; }
    QLabel* Counter() const { return m_counter; }
    QPushButton* ActionButton() const { return m_action; }
    QPushButton* ExportButton() const { return m_export; }
    QCheckBox* FilterBox(int i) const { return m_filters[i]; }

    Q_INVOKABLE void OnUpdate(int hint);

private:
    std::vector<DetailRow> SelectedRows() const;

    CMainFrame& m_frame;
    BatchInfo m_batch;
    Mode m_mode;
    DetailList m_details;
    long m_resentParts = 0;
    QCheckBox* m_filters[3] = {};
    QPushButton* m_action = nullptr;
    QPushButton* m_export = nullptr;
    QLabel* m_counter = nullptr;
    QTableWidget* m_list = nullptr;
};

}  // namespace dovl
