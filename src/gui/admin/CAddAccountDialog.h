#pragma once
// "添加子帐户": a new sub-user's name, signature and password. OK checks and adds at the service;
// the dialog stays open with its values when anything is refused.
#include <QDialog>

class QComboBox;
class QLineEdit;

namespace dovl {

class SubAccounts;

class CAddAccountDialog : public QDialog {
    Q_OBJECT
public:
    CAddAccountDialog(SubAccounts& model, QWidget* parent = nullptr);
    QLineEdit* NameEdit() const { return m_name; }
    QComboBox* SignBox() const { return m_sign; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QLineEdit* ConfirmEdit() const { return m_confirm; }
    void accept() override;

private:
    SubAccounts& m_model;
    QLineEdit* m_name;
    QComboBox* m_sign;
    QLineEdit* m_password;
    QLineEdit* m_confirm;
};

}  // namespace dovl
