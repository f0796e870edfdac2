#pragma once
// "修改密码": the logged-in user's own password. The dialog stays open while a check refuses the
// input and closes once the service has answered.
#include <QDialog>

class QLineEdit;

namespace dovl {

class CMainFrame;

class CChangePwdDialog : public QDialog {
    Q_OBJECT
public:
    explicit CChangePwdDialog(CMainFrame& frame, QWidget* parent = nullptr);
    QLineEdit* OldEdit() const { return m_old; }
    QLineEdit* NewEdit() const { return m_new; }
    QLineEdit* ConfirmEdit() const { return m_confirm; }
    void accept() override;

private:
    CMainFrame& m_frame;
    QLineEdit* m_old;
    QLineEdit* m_new;
    QLineEdit* m_confirm;
};

}  // namespace dovl
