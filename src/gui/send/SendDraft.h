#pragma once
// The message being written on the send screen, kept by the main frame: the screen is made
// anew whenever the send layout shows, and takes the draft up again. The numbers of the draft
// are the frame's recipient list.
#include <QDate>
#include <QString>
#include <QTime>
#include <string>

namespace dovl {

struct SendDraft {
    // The account the draft was written under; another account's login starts a new draft.
    std::string account;
    // False until a send screen has stored something.
    bool saved = false;
    QString content;
    QString typedNumber;
    bool bySalutation = false;
    bool byName = false;
    bool scheduled = false;
    QDate date;
    QTime time;
};

}  // namespace dovl
