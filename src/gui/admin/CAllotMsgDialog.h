#pragma once
// "短信分配": moves messages from the administrator's balance to a user ("增加") or back
// ("减少"). The dialog closes once the service has moved them.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace dovl {

class SubAccounts;

class CAllotMsgDialog : public QDialog {
    Q_OBJECT
public:
    CAllotMsgDialog(SubAccounts& model, long long available, QWidget* parent = nullptr);
    QComboBox* UserBox() const { return m_user; }
    QLabel* AvailableLabel() const { return m_available; }
    QLineEdit* CountEdit() const { return m_count; }
    QRadioButton* IncreaseButton() const { return m_increase; }
    QRadioButton* DecreaseButton() const { return m_decrease; }
    void accept() override;

private:
    SubAccounts& m_model;
    QComboBox* m_user;
    QLabel* m_available;
    QLineEdit* m_count;
    QRadioButton* m_increase;
    QRadioButton* m_decrease;
};

}  // namespace dovl
