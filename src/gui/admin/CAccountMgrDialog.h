#pragma once
// "用户管理": the account's details, its users with balance and signature, and the actions of
// the administrator (delete, add, reset password, distribute balance, rename himself). The
// signature column is chosen in place from the account's signatures.
#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;

namespace dovl {

class CMainFrame;
class SubAccounts;

class CAccountMgrDialog : public QDialog {
    Q_OBJECT
public:
    explicit CAccountMgrDialog(CMainFrame& frame, QWidget* parent = nullptr);
    ~CAccountMgrDialog() override;

    QTableWidget* List() const { return m_list; }
    SubAccounts& Model() { return *m_model; }
    QLabel* UnusedLabel() const { return m_unused; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* AllotButton() const { return m_allot; }

    // The buttons' work, callable by tests.
    void OnDelete();
    void OnAdd();
    void OnReset();
    void OnAllot();
    void OnRename();
    // Shows the model: the statics and the list.
    void Fill();

private:
    void OnSignChosen(int row, int signIndex);

    CMainFrame& m_frame;
    std::unique_ptr<SubAccounts> m_model;
    QLabel* m_userName;
    QLabel* m_addr;
    QLabel* m_contact;
    QLabel* m_phone;
    QLabel* m_email;
    QLabel* m_account;
    QLabel* m_total;
    QLabel* m_unused;
    QTableWidget* m_list;
    QPushButton* m_delete;
    QPushButton* m_add;
    QPushButton* m_reset;
    QPushButton* m_allot;
    QPushButton* m_rename;
    bool m_filling = false;
};

}  // namespace dovl
