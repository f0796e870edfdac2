#pragma once
// Connects the records work that runs outside the records page to the main frame: the
// abnormal-number check on timer 7 with its reminder window, the history archiving after
// login, the command "历史记录" (32868) that opens the history folder, and the command
// "下载已授权号码" (32920).
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace dovl {

class CMainFrame;
class CWhite;

class RecordServices : public QObject {
    Q_OBJECT
public:
    // Installs the frame's hooks and the command. A child of the frame: it lives as long as the
    // frame, so the hooks never outlive it.
    explicit RecordServices(CMainFrame& frame);
    ~RecordServices() override;

    // Timer 7: the check, the re-armed period, and the reminder when numbers came back.
    void CheckAbnormal();
    // Step 9 of the post-login work.
    void ArchiveHistory();
    // "历史记录": a file dialog on the history folder (created when missing); a chosen
    // workbook opens with the desktop's handler.
    void ShowHistoryFolder();
    // "下载已授权号码": the numbers the service has authorised, into a file the person names.
    void DownloadAuthorised();

    // The file dialog of "历史记录" (title, folder in; the chosen file out, empty when none).
    std::function<QString(const QString& title, const QString& folder)> chooseHistoryFile;
    // The save dialog of "下载已授权号码" (the chosen file, empty when cancelled).
    std::function<QString()> chooseDownloadFile;
    // The reminder window of the last check that found numbers (null when none is open).
    CWhite* Reminder() const;

private:
    CMainFrame& m_frame;
    QPointer<CWhite> m_reminder;
};

}  // namespace dovl
