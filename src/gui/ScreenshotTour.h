#pragma once
// Pictures for the user guide, taken by the program itself: with DOVL_SCREENSHOTS set to a
// folder, the program grabs its window at the login view (login.png), logs in for real with
// DOVL_SCREENSHOT_ACCOUNT, DOVL_SCREENSHOT_USER and the password in DOVL_PASSWORD (main.png),
// opens the address book on the folder "同事", filled with a few contacts when it has none
// (addressbook.png), opens the contact dialog on the first of them (contact.png), then picks
// that folder beside the send screen (one folder row in the send list), types two more
// numbers and a message (send.png), and ends. scripts/screenshots
// runs it against dovl-sim on a virtual display. Exit code 0 when every picture was written.
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace dovl {

class CMainFrame;
class QtUiPort;

class ScreenshotTour : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kFolderVariable = "DOVL_SCREENSHOTS";

    // True when the environment asks for the pictures.
    static bool Requested();
    // Starts the tour on the shown frame; it ends the program when done.
    static void Start(CMainFrame& frame, QtUiPort& ui);

private:
    ScreenshotTour(CMainFrame& frame, QtUiPort& ui);

    void Next(void (ScreenshotTour::*step)());
    void GrabLogin();
    void LogIn();
    void GrabMain();
    // Makes sure the folder "同事" exists and holds contacts; its number in m_addressFolder.
    bool FillAddressBook();
    void OpenAddressBook();
    void GrabAddressBook();
    void GrabContact();
    void PickFolder();
    void TypeMessage();
    void GrabSend();
    // Grabs the frame, or one widget (a dialog), into the picture folder; ends the tour on failure.
    bool Save(const QString& name);
    bool Save(const QString& name, QWidget& widget);
    void Finish(bool ok, const QString& why = {});

    CMainFrame& m_frame;
    QtUiPort& m_ui;
    QString m_folder;
    int m_addressFolder = 0;
    QStringList m_messages;  // boxes the program showed on the way, for the report of a failure
};

}  // namespace dovl
