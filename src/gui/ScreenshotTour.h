#pragma once
// Pictures for the user guide, taken by the program itself: with DOVL_SCREENSHOTS set to a
// folder, the program grabs its window at the login view (login.png), logs in for real with
// DOVL_SCREENSHOT_ACCOUNT, DOVL_SCREENSHOT_USER and the password in DOVL_PASSWORD (main.png),
// types two numbers and a message into the send screen (send.png), and ends. scripts/screenshots
// runs it against dovl-sim on a virtual display. Exit code 0 when every picture was written.
#include <QObject>
#include <QString>
#include <QStringList>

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
    void TypeMessage();
    void GrabSend();
    bool Save(const QString& name);
    void Finish(bool ok, const QString& why = {});

    CMainFrame& m_frame;
    QtUiPort& m_ui;
    QString m_folder;
    QStringList m_messages;  // boxes the program showed on the way, for the report of a failure
};

}  // namespace dovl
