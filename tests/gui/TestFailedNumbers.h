#pragma once
// The failed-number page of the records tabs, and the records work the frame runs: the history
// archiving after login and the command "历史记录".
#include <QObject>

namespace dovl {

class TestFailedNumbers : public QObject {
    Q_OBJECT
private slots:
    void tabOnlyForAccountsWithWhiteListGroup();
    void pageFiltersPagesDeletesCopiesAndClears();
    void archivingHookAndHistoryCommand();
    void whiteListUploadCommands();
};

}  // namespace dovl
