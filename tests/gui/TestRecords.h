#pragma once
// The record pages of this build: the scheduled list, the reply page, the record query and the
// advanced contact search opened from the address book.
#include <QObject>

namespace dovl {

class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void scheduledListDeletesAndKeepsItsSort();
    void replyPageHandsSendersToSendScreen();
    void recordQueryTakesWholeDays();
    void advancedSearchWithinCurrentFolder();
};

}  // namespace dovl
