#pragma once
// The settings dialog (pages, checks, save order, the receive page's availability, the proxy
// test) and the restore dialog's groups and refusals.
#include <QObject>

namespace dovl {

class TestAdmin : public QObject {
    Q_OBJECT
private slots:
    void init();
    void settingsPagesChecksAndSaveOrder();
    void receivePageFollowsSessionAndRight();
    void proxyTestSavesNothingUntilConfirmed();
    void restoreDialogGroupsAndRefusals();
};

}  // namespace dovl
