#pragma once
// "备份数据还原": a local copy or the service's copy, and the groups of tables to bring back.
#include <QDialog>

class QLineEdit;
class QRadioButton;
class QTreeWidget;

namespace dovl {

class CMainFrame;

class CRestoreDataDialog : public QDialog {
    Q_OBJECT
public:
    explicit CRestoreDataDialog(CMainFrame& frame, QWidget* parent = nullptr);
    QLineEdit* PathEdit() const { return m_path; }
    QRadioButton* ServiceSource() const { return m_service; }
    QTreeWidget* Groups() const { return m_groups; }
    void accept() override;

private:
    void OnBrowse();

    CMainFrame& m_frame;
    QLineEdit* m_path;
    QRadioButton* m_local;
    QRadioButton* m_service;
    QTreeWidget* m_groups;
};

}  // namespace dovl
