#pragma once
// The address book walked through as a person uses it, in the real main frame after a real
// login against dovl-sim: folders, contacts and a custom column made through their dialogs,
// then the folder picked beside the send screen and sent to.
#include <QObject>

namespace dovl {

class TestAddressBookWalk : public QObject {
    Q_OBJECT
private slots:
    void folderToSendScreenToService();
};

}  // namespace dovl
