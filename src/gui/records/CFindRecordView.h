#pragma once
// The record query page ("记录查询" of the records tabs): sent, received, scheduled or
// failed-number records by name, number, status and a span of whole days.
#include <QWidget>
#include <memory>

#include "records/RecordQuery.h"
#include "records/RecordTableHelpers.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace dovl {

class CMainFrame;

class CFindRecordView : public QWidget {
    Q_OBJECT
public:
    explicit CFindRecordView(CMainFrame& frame, QWidget* parent = nullptr);
    ~CFindRecordView() override;

    // "查询记录".
    void Query();
    // "导出记录": the result of the last query.
    void ExportResult();
    void SetExportPathChooser(ExportPathChooser chooser) { m_choosePath = std::move(chooser); }
    // The type combo's choices follow the login (异常记录 for a white-list setting).
    Q_INVOKABLE void OnUpdate(int hint);

    QComboBox* TypeCombo() const { return m_type; }
    QComboBox* StatusCombo() const { return m_status; }
    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* NumberEdit() const { return m_number; }
    QDateEdit* StartEdit() const { return m_start; }
    QDateEdit* EndEdit() const { return m_end; }
    QPushButton* QueryButton() const { return m_query; }
    QPushButton* ExportButton() const { return m_export; }
    QTableView* Table() const { return m_table; }
    QStandardItemModel* Model() const { return m_model; }

private:
    void FillTypes();
    void TypeChanged();
    RecordType CurrentType() const;

    CMainFrame& m_frame;
    RecordQuery m_queryCore;
    ExportPathChooser m_choosePath;
    QComboBox* m_type = nullptr;
    QComboBox* m_status = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_number = nullptr;
    QDateEdit* m_start = nullptr;
    QDateEdit* m_end = nullptr;
    QPushButton* m_query = nullptr;
    QPushButton* m_export = nullptr;
    bool m_resultShown = false;  // the list shows the result of the last query
    QStandardItemModel* m_model = nullptr;
    QTableView* m_table = nullptr;
};

}  // namespace dovl
