#pragma once
// The contacts layout: a large folder listed 500 rows at a time with the folder's total, the
// folder and contact dialogs, the contact dialog's refusals, the custom-column dialogs, and
// "短信发送" handing the chosen numbers to the send screen.
#include <QObject>

namespace dovl {

class TestAddressBook : public QObject {
    Q_OBJECT
private slots:
    void largeFolderPagesIn();
    void folderAndContactDialogs();
    void contactDialogRefusals_data();
    void contactDialogRefusals();
    void customColumnDialogs();
    void sendHandsNumbersToSendScreen();
};

}  // namespace dovl
