#pragma once
// Pictures for the user guide, taken by the program itself: with DOVL_SCREENSHOTS set to a
// folder, the program grabs its window at the login view (login.png), logs in for real with
// DOVL_SCREENSHOT_ACCOUNT, DOVL_SCREENSHOT_USER and the password in DOVL_PASSWORD (main.png),
// opens the address book on the folder "同事", filled with a few contacts when it has none
// (addressbook.png), opens the contact dialog on the first of them (contact.png), then picks
// that folder beside the send screen (one folder row in the send list), types two more
// numbers and a message (send.png). Then it opens the import dialog on a small workbook written
// for the purpose (import.png), loads the demonstration data of "自定义群发模式" (customsend.png),
// sends it, grabbing the statistics dialog on the way (customstats.png), schedules it once more
// for tomorrow, fetches and folds the delivery reports as the timers do, and shows the records:
// the chart and the batch bars (records.png), the first batch's details (details.png) and the
// scheduled list (scheduled.png). Then it adds a reminder for tomorrow through the reminder dialog
// (remindadd.png) and shows the reminder list (reminders.png), fills a phrase folder and shows it
// (phrases.png), inserts its first phrase into the message through "插入短语" (insertphrase.png),
// fetches the reply scripts/screenshots queued, grabs its pop-up (popup.png), opens the sender's
// conversation from it and answers (talk.png), and grabs the dialogs of the tool bar's commands
// (settings.png, restore.png); then it ends. scripts/screenshots runs it against dovl-sim on a
// virtual display. Exit code 0 when every picture was written.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QDialog;
class QTemporaryDir;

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
    ~ScreenshotTour() override;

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
    // Writes the small workbook of the import picture; its path in m_workbook.
    bool WriteWorkbook();
    void GrabImport();
    void OpenCustomSend();
    void GrabCustomSend();
    void SendCustom();
    void ScheduleCustom();
    void FetchReports();
    void OpenRecords();
    void GrabRecords();
    void GrabDetails();
    void GrabScheduled();
    void OpenReminders();
    void GrabReminders();
    void OpenPhrases();
    void GrabPhrases();
    void InsertPhrase();
    void OpenConversation();
    void AnswerConversation();
    void GrabConversation();
    void GrabCommandDialogs();
    // Runs `open`, which shows a modal dialog; once painted the dialog is grabbed into `name`
    // and accepted (`accept`) or cancelled. False when no dialog showed or the grab failed.
    // An empty `name` only answers the dialog. The reason of a failure in `why`.
    bool GrabDialog(const QString& name, bool accept, const std::function<void()>& open, QString& why);
    // Grabs the frame, or one widget (a dialog), into the picture folder; ends the tour on failure.
    bool Save(const QString& name);
    bool Save(const QString& name, QWidget& widget);
    // The same without ending the tour: the reason of a failure in `why`.
    bool Write(const QString& name, QWidget& widget, QString& why);
    void Finish(bool ok, const QString& why = {});

    CMainFrame& m_frame;
    QtUiPort& m_ui;
    QString m_folder;
    int m_addressFolder = 0;
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_workbook;
    long m_sentBatch = 0;  // the personalised batch sent at once
    int m_phraseFolder = 0;  // the phrase folder of the phrase pictures
    QStringList m_messages;  // boxes the program showed on the way, for the report of a failure
};

}  // namespace dovl
