#pragma once
// The conversation layout: the list of groups and waiting numbers, the chat view with its part
// counter and refusals, the pop-up's link to the sender's conversation, the history dialog and
// the member picker.
#include <QObject>

namespace dovl {

class TestConversation : public QObject {
    Q_OBJECT
private slots:
    void openingAMemberReadsItsMessages();
    void popupOpensTheSendersConversation();
    void counterAndRefusalsKeepTheInput();
    void historyDialogAsksBeforeDeleting();
    void memberPickerAddsChosenContacts();
};

}  // namespace dovl
