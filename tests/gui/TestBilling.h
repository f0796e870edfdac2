#pragma once
// The bill dialog and the recharge dialog against a running simulator.
#include <QObject>

namespace dovl {

class TestBilling : public QObject {
    Q_OBJECT
private slots:
    void billDialogShowsMonthAndFailure();
    void purchaseDialogFromFrameCommand();
};

}  // namespace dovl
