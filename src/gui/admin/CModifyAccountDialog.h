#pragma once
// "修改帐户": renames the administrator's own user. The dialog stays open while the name rule
// refuses the input and closes once the service has answered.
#include <QDialog>
#include <string>

class QLineEdit;

namespace dovl {

class CMainFrame;

class CModifyAccountDialog : public QDialog {
    Q_OBJECT
public:
    explicit CModifyAccountDialog(CMainFrame& frame, QWidget* parent = nullptr);
    QLineEdit* OldEdit() const { return m_old; }
    QLineEdit* NewEdit() const { return m_new; }
    // The new name once the service took it; empty otherwise.
    const std::string& NewName() const { return m_newName; }
    void accept() override;

private:
    CMainFrame& m_frame;
    QLineEdit* m_old;
    QLineEdit* m_new;
    std::string m_newName;
};

}  // namespace dovl
