#pragma once
// The weekend birthday dialog (command 142) and the sweeps as the frame runs them.
#include <QObject>

namespace dovl {

class TestBirthWish : public QObject {
    Q_OBJECT
private slots:
    void weekendDialogStaysOpenOnShortBalanceAndDeclineMarksTheWeekend();
    void emptyWeekendIsHandledWithoutADialog();
    void sweepTickShowsDueRemindersAfterTheTick();
};

}  // namespace dovl
