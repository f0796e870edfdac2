#pragma once
// The message being written on the send screen, kept by the main frame: the screen is made
// anew whenever the send layout shows, and takes the draft up again. The numbers of the draft
// are the frame's recipient list.
#include <QDate>
#include <QString>
#include <QTime>
#include <string>
#include <vector>

namespace dovl {

// A row of the send list that stands for a whole folder added at once: the folder's numbers
// are in the recipient list but not shown one by one.
struct SendFolderRow {
    QString text;
    std::vector<std::string> numbers;
};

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
    // The folder rows of the send list, in the order they were added.
    std::vector<SendFolderRow> folderRows;
};

}  // namespace dovl
