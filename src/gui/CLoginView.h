#pragma once
// The login view: account, user and password with "记住密码", the three note lines of the
// branding and the button "登  录". It collects the input and runs the core's LoginFlow; the
// frame does the window's part of the post-login work when it reports the result.
#include <QWidget>

#include "app/LoginFlow.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dovl {

class AppContext;
class ServiceClient;
class UiPort;

class CLoginView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAccountMax = 8;
    static constexpr int kUserMax = 12;
    static constexpr int kPasswordMax = 20;
    static constexpr int kHashLength = 40;
    static constexpr int kUpdateNoticeMs = 3000;
    // A remembered password shows as this many dots, whatever its stored form.
    static constexpr int kMaskLength = 8;

    CLoginView(AppContext& ctx, ServiceClient& client, UiPort& ui, QWidget* parent = nullptr);

    // The form's first update: the option row, the version check (which may start the
    // updater and ask the program to end), the field limits, the remembered password.
    void OnInitialUpdate();
    // The button "登  录".
    void OnLogin();

    QLineEdit* AccountEdit() const { return m_account; }
    QLineEdit* UserEdit() const { return m_user; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QCheckBox* RememberBox() const { return m_remember; }
    QPushButton* LoginButton() const { return m_login; }
    // True while the password field stands for the stored 40-character hash of the account
    // (it then shows kMaskLength dots, and the hash is what a login sends).
    bool HoldsStoredHash() const { return m_holdsHash; }
    const QString& CurVersion() const { return m_curVersion; }

signals:
    void loginFinished(dovl::LoginResult result);
    // The version check started the updater: the program should end.
    void exitRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillRememberedPassword();
    void SetStoredHash(const QString& hash);
    void DropStoredHash();
    // Puts the focus where typing starts: the first empty field, else the password.
    void FocusFirstEmptyField();

    AppContext& m_ctx;
    ServiceClient& m_client;
    UiPort& m_ui;
    QLineEdit* m_account;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QCheckBox* m_remember;
    QPushButton* m_login;
    QLabel* m_intro[3];
    QString m_curVersion;
    bool m_holdsHash = false;
    QString m_storedHash;
};

}  // namespace dovl
