#pragma once
// The recipient picker beside the send screen: the contact view's pages, the sending filter per
// account, copied members starting with "0", and the add commands putting every number into the
// send list once.
#include <QObject>

namespace dovl {

class TestRecipientPicker : public QObject {
    Q_OBJECT
private slots:
    void contactViewPagesIn();
    void copiedMembersSkipZeroNumbers();
    void folderWithReferencesPagesIn();
    void sendingFilter_data();
    void sendingFilter();
    void addCommandsListEachNumberOnce();
};

}  // namespace dovl
