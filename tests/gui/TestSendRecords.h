#pragma once
// The records layout: the tabs, the send-record list (kind boxes, counter, sorting, the bar of
// each batch), the 30-day chart, the detail dialog and the "(new)" mark after a send.
#include <QObject>

namespace dovl {

class TestSendRecords : public QObject {
    Q_OBJECT
private slots:
    void sendRecordPage();
    void detailDialog();
};

}  // namespace dovl
