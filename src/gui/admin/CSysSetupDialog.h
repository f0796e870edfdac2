#pragma once
// "系统设置": four pages in one tab control. OK saves the pages in the order system
// parameters, birthday greetings, receive settings, proxy, stopping at the first failure with
// the dialog left open on its message.
#include <QDialog>

#include "admin/SystemSettings.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;

namespace dovl {

class CMainFrame;

class CSysSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit CSysSetupDialog(CMainFrame& frame, QWidget* parent = nullptr);
    QTabWidget* Tabs() const { return m_tabs; }
    // The save sequence of OK; true when all four pages saved.
    bool SaveAll();
    void accept() override;

private:
    QWidget* BuildSystemPage();
    QWidget* BuildProxyPage();
    QWidget* BuildReceivePage();
    QWidget* BuildBirthdayPage();
    void UpdateBirthdayControls();
    void UpdateForwardControls();
    void OnTestProxy();
    ProxySettings ProxyFromControls() const;

    CMainFrame& m_frame;
    QTabWidget* m_tabs = nullptr;
    // system parameters
    QCheckBox *m_backupBeforeClear, *m_autoRun, *m_segmentInfo, *m_checkVersion, *m_sound, *m_autoSave, *m_tray,
        *m_domain;
    QSpinBox* m_keepDays;
    QLineEdit* m_signature;
    QRadioButton *m_signEnd, *m_signFront;
    // proxy
    QCheckBox* m_useProxy;
    QLineEdit *m_proxyServer, *m_proxyPort, *m_proxyUser, *m_proxyPwd;
    // receive
    ReceivePage m_receive;
    QWidget* m_receivePage = nullptr;
    QCheckBox *m_forward, *m_respond;
    QRadioButton *m_forwardAll, *m_forwardOffline;
    QLineEdit* m_forwardPhone;
    QPlainTextEdit* m_answer;
    // birthday
    QCheckBox *m_sendBirthday, *m_salutation, *m_confirm;
    QTimeEdit* m_time;
    QPlainTextEdit* m_birthdayText;
};

}  // namespace dovl
