#include "Updater.h"

#include <QProcess>
#include <QStringList>

#include "UiPort.h"
#include "app/AppContext.h"
#include "app/IniSettings.h"

namespace dovl {

bool StartUpdater(const AppContext& ctx, UiPort& ui) {
    const std::string command = ctx.SetupIni().GetString(kIniSection, kUpdaterCommandKey);
    QStringList parts = QProcess::splitCommand(QString::fromStdString(command));
    if (parts.isEmpty()) {
        ui.MessageBox(kNoUpdaterText, "提示", MsgIcon::Information);
        return false;
    }
    const QString program = parts.takeFirst();
    // The updater works in the data folder, as the program's own files live there.
    if (!QProcess::startDetached(program, parts, QString::fromStdString(ctx.InstallDir()))) {
        ui.MessageBox("无法启动升级程序：" + program.toStdString(), "提示", MsgIcon::Information);
        return false;
    }
    return true;
}

}  // namespace dovl
