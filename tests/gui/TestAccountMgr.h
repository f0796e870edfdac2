#pragma once
// User management against dovl-sim: the manager's list, the add and distribution dialogs'
// checks, the password dialog, and the admin-name warning naming a live command.
#include <QObject>

namespace dovl {

class TestAccountMgr : public QObject {
    Q_OBJECT
private slots:
    void managerAddAndAllot();
    void changePasswordChecks();
    void adminWarningNamesALiveCommand();
};

}  // namespace dovl
