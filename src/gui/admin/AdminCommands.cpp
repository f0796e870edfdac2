/*
 * Registers the administration commands on the frame as closures that hold only the frame pointer.
 * When a command runs, it builds its dialog on the stack and runs it modally, or it calls a backup
 * routine. Before registering anything, the stored proxy settings are applied to the frame's
 * client. Last, the session keeper gets the exit-backup closure, which holds a raw context
 * pointer.
 */
#include "admin/AdminCommands.h"

#include <QApplication>
#include <QFileDialog>

#include "CMainFrame.h"
#include "CommandIds.h"
#include "QtUiPort.h"
#include "admin/Backup.h"
#include "admin/CAccountMgrDialog.h"
#include "admin/CChangePwdDialog.h"
#include "admin/CRestoreDataDialog.h"
#include "admin/CSysSetupDialog.h"
#include "admin/SystemSettings.h"
#include "app/AppContext.h"
#include "session/SessionKeeper.h"

namespace dovl {

void InstallAdminCommands(CMainFrame& frame, SessionKeeper& keeper) {
    CMainFrame* f = &frame;
    ApplyProxySettings(LoadProxySettings(frame.Context()), frame.Client());
    frame.RegisterCommand(kCmdSettings, [f] {
        CSysSetupDialog dialog(*f, f);
        dialog.exec();
    });
    frame.RegisterCommand(kCmdBackupLocal, [f] {
        // The save dialog is made once and reused, so it remembers its folder.
        static QFileDialog* dialog = nullptr;
        if (!dialog) {
            dialog = new QFileDialog(f, QStringLiteral("输入备份的文件名"));
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            dialog->setDefaultSuffix(QStringLiteral("Bak"));
            dialog->setNameFilter(QStringLiteral("*.Bak Files (*.Bak)"));
        }
        // Cancelling, or accepting with no file chosen, ends the command without any backup.
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
        const std::string path = dialog->selectedFiles().first().toStdString();
        BackupToFile(f->Context(), f->Ui(), path);
    });
    frame.RegisterCommand(kCmdBackupServer, [f] { BackupToService(f->Context(), f->Client(), f->Ui()); });
    frame.RegisterCommand(kCmdRestore, [f] {
        CRestoreDataDialog dialog(*f, f);
        dialog.exec();
    });
    // The frame checks the administrator right before it calls this.
    frame.RegisterCommand(kCmdUserManage, [f] {
        CAccountMgrDialog dialog(*f, f);
        dialog.exec();
    });
    frame.RegisterCommand(kCmdChangePassword, [f] {
        CChangePwdDialog dialog(*f, f);
        dialog.exec();
    });
    AppContext* ctx = &frame.Context();
    // The exit backup captures the context rather than the frame, so it needs only the context
    // when the keeper runs it.
    keeper.rotatingBackupOnExit = [ctx] { RotateExitBackup(*ctx); };
}

}  // namespace dovl
