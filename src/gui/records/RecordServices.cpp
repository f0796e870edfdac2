/*
 * Joins the frame's timer, post-login hooks and menu commands to the records operations. The
 * constructor fills in the frame hooks and registers the commands, each of which calls one method
 * here. Those methods create a SystemClock or use the frame's context, client and UI port and hand
 * the work to the records layer. The file dialogs go through replaceable std::function members.
 * The one reminder window is tracked through a QPointer.
 */
#include "records/RecordServices.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include "CMainFrame.h"
#include "CommandIds.h"
#include "QtUiPort.h"
#include "app/AppContext.h"
#include "records/Archive.h"
#include "records/CWhite.h"
#include "records/FailedNumbers.h"
#include "records/WhiteListAuth.h"

namespace dovl {

// The frame as QObject parent makes the frame delete this object.
RecordServices::RecordServices(CMainFrame& frame) : QObject(&frame), m_frame(frame) {
    // Default history chooser, with Excel workbooks listed first; it can be replaced.
    chooseHistoryFile = [this](const QString& title, const QString& folder) {
        return QFileDialog::getOpenFileName(&m_frame, title, folder,
                                            QStringLiteral("Excel 工作簿 (*.xlsx *.xls);;所有文件 (*)"));
    };
    FrameHooks& hooks = frame.Hooks();
    // The hooks capture this, which the frame's ownership keeps alive as long as the hooks.
    hooks.abnormalCheck = [this] { CheckAbnormal(); };
    hooks.historyArchiving = [this] { ArchiveHistory(); };
    chooseDownloadFile = [this] {
        // Default save dialog of the authorised-number download.
        return QFileDialog::getSaveFileName(&m_frame, QStringLiteral("输入要导出的文件名"), QString(),
                                            QStringLiteral("Excl Files (*.xls)"));
    };
    frame.RegisterCommand(kCmdHistory, [this] { ShowHistoryFolder(); });
    frame.RegisterCommand(kCmdDownloadAuthorised, [this] { DownloadAuthorised(); });
}

RecordServices::~RecordServices() = default;

CWhite* RecordServices::Reminder() const { return m_reminder.data(); }

void RecordServices::CheckAbnormal() {
    SystemClock clock;
    AppContext& ctx = m_frame.Context();
    const AbnormalCheckResult r = CheckAbnormalNumbers(ctx, m_frame.Client(), m_frame.Ui(), ctx.abnormalCheck, clock);
    // When the check did not run, the timer is not re-armed here.
    if (!r.ran) return;
    // The timer is re-armed with the period the check returned.
    m_frame.RearmTimer(CMainFrame::kTimerAbnormal, r.periodMs);
    // No window appears when the count is below one.
    if (r.count < 1) return;
    // The QPointer is null before the first window and after it has been destroyed; otherwise the
    // open window is reused and its text replaced, so checks never stack windows.
    if (!m_reminder) m_reminder = new CWhite(&m_frame);
    m_reminder->SetLines(QString::fromStdString(r.line1), QString::fromStdString(r.line2));
    // show then raise brings the window to the front even when it was already open.
    m_reminder->show();
    m_reminder->raise();
}

void RecordServices::ArchiveHistory() {
    SystemClock clock;
    RunHistoryArchiving(m_frame.Context(), m_frame.Ui(), clock);
}

void RecordServices::DownloadAuthorised() {
    DownloadAuthorisedNumbers(m_frame.Context(), m_frame.Client(), m_frame.Ui(), [this] {
        // The save dialog opens only if DownloadAuthorisedNumbers calls this callback.
        QString path = chooseDownloadFile();
        // The dialog's default extension.
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".xls");
        // For example, "名单" becomes "名单.xls", while "名单.txt" keeps its own suffix.
        return path.toStdString();
    });
}

void RecordServices::ShowHistoryFolder() {
    const QString folder = QString::fromStdString(HistoryFolder(m_frame.Context().InstallDir()));
    // Creates the folder, so the dialog can open inside it even the first time.
    QDir().mkpath(folder);
    const QString file = chooseHistoryFile(QStringLiteral("查看历史备份记录"), folder);
    if (!file.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

}  // namespace dovl
