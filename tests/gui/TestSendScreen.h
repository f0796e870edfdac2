#pragma once
// The send screen: its counts, the content limit, the scheduled-time check, typed and loaded
// numbers, the list commands, and real sends against dovl-sim.
#include <QObject>

namespace dovl {

class TestSendScreen : public QObject {
    Q_OBJECT
private slots:
    void countingRules_data();
    void countingRules();
    void contentLimitAndHint();
    void scheduledTimeMustBeLater();
    void typedNumbers();
    void loadingTheSameFileTwice();
    void deleteAndListCommands();
    void restrictedAccounts();
    void realSendOfThreeNumbers();
    void scheduledSendCarriesTheMinuteShown();
    void tabLeavesContentBox();
    void previewDialogChecksNumber();
    void previewSend();
};

}  // namespace dovl
