#include "CdovlApp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLockFile>
#include <QMessageBox>
#include <QPalette>
#include <cstdio>

#include "CMainFrame.h"
#include "GuiIcons.h"
#include "QtUiPort.h"
#include "ScreenshotTour.h"
#include "SessionServices.h"
#include "records/RecordServices.h"
#include "admin/AdminCommands.h"
#include "admin/BillingCommands.h"
#include "productivity/SweepServices.h"
#include "Skin.h"
#include "Translations.h"
#include "app/AppContext.h"
#include "platform/ProgramFolder.h"
#include "addressbook/CMgrCardView.h"
#include "productivity/CMessageView.h"
#include "productivity/CTaskManageView.h"
#include "productivity/TaskMsgShowDialog.h"
#include "records/CRecordView.h"
#include "session/SessionKeeper.h"
#include "conversation/TalkPanes.h"
#include "send/CdovlView.h"
#include "send/RecipientPickerPanes.h"

namespace dovl {

CdovlApp::CdovlApp(QApplication& app) : m_app(app) {
    QCoreApplication::setApplicationName(QStringLiteral("dovl"));
    QCoreApplication::setOrganizationName(QStringLiteral("鸥讯通"));
    QCoreApplication::setApplicationVersion(QStringLiteral("7.0"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("鸥讯通"));
    QGuiApplication::setDesktopFileName(QStringLiteral("dovl"));
}

CdovlApp::~CdovlApp() {
    m_sweeps.reset();
    m_session.reset();
    m_frame.reset();
    m_ctx.reset();
}

bool CdovlApp::InitInstance(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("鸥讯通 desktop client"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("The data folder (default: $DOVL_HOME, else the XDG data folder)."),
                                     QStringLiteral("DIR"));
    parser.addOption(dataDir);
    parser.process(arguments);  // prints help/version or an error and ends the process itself

    // Qt's own buttons, file dialogs and menus speak Chinese, as every other text does.
    if (!InstallQtTranslations(m_app))
        std::fprintf(stderr, "dovl: Qt's Chinese translations (qtbase_zh_CN.qm) are not installed\n");

    // 1-2. The skin: style, palette, and the dialog colour on every dialog and form.
    Skin::Attach(m_app);
    QApplication::setWindowIcon(AppIcon());

    std::optional<std::string> explicitDir;
    if (parser.isSet(dataDir)) explicitDir = parser.value(dataDir).toStdString();
    const std::string installDir = ResolveInstallDir(explicitDir);
    if (installDir.empty()) {
        QMessageBox::critical(nullptr, QStringLiteral("鸥讯通"), QStringLiteral("无法创建数据目录！"));
        m_exitCode = 1;
        return false;
    }

    // 4. One process per data folder; a second one ends silently.
    m_lock = std::make_unique<QLockFile>(QString::fromStdString(installDir + kLockFileName));
    m_lock->setStaleLockTime(0);  // a lock is stale only when its process is gone, never by age
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        m_exitCode = 0;
        return false;
    }

    // The process-wide values, the template and off-line databases, the shared connection.
    m_ctx = std::make_unique<AppContext>(installDir);
    m_ui = std::make_unique<QtUiPort>();
    std::string error;
    if (!m_ctx->EnsureDatabases(&error)) std::fprintf(stderr, "dovl: %s\n", error.c_str());
    if (!m_ctx->OpenAppDatabase(kOfflineDatabase, *m_ui)) {
        m_exitCode = 1;
        return false;
    }
    m_ctx->session.DbFileName = kOfflineDatabase;

    // 8-10. The main window (its construction runs the software-information exchange).
    m_frame = std::make_unique<CMainFrame>(*m_ctx, *m_ui);
    // The session work behind the frame's timers, balance pane and exit sequence.
    m_session = std::make_unique<SessionServices>(*m_frame);
    // The abnormal-number check, the history archiving, "历史记录" and "下载已授权号码".
    new RecordServices(*m_frame);
    // Settings, backup and restore; the copy on exit.
    InstallAdminCommands(*m_frame, m_session->Keeper());
    InstallBillingCommands(*m_frame);
    // The sweeps, the reminder display and the birthday greetings.
    m_sweeps = std::make_unique<SweepServices>(*m_frame);
    // Due reminders show in the reminder display, one after another.
    m_frame->Hooks().showDueReminders = [frame = m_frame.get()](const std::vector<DueReminder>& due) {
        TaskMsgShowDialog dialog(due, frame);
        dialog.exec();
    };
    // The send layout's working view.
    m_frame->SetViewFactory(ViewKind::Send, [frame = m_frame.get()](QWidget* parent) { return new CdovlView(*frame, parent); });
    // The recipient picker in the left column.
    InstallRecipientPicker(*m_frame);
    // The contacts layout's working view.
    m_frame->SetViewFactory(ViewKind::Contacts, [frame = m_frame.get()](QWidget* parent) { return new CMgrCardView(*frame, parent); });
    // The records layout's working view.
    m_frame->SetViewFactory(ViewKind::Records, [frame = m_frame.get()](QWidget* parent) { return new CRecordView(*frame, parent); });
    // The phrases layout's working view.
    m_frame->SetViewFactory(ViewKind::Phrases, [frame = m_frame.get()](QWidget* parent) { return new CMessageView(*frame, parent); });
    // The reminders layout's working view.
    m_frame->SetViewFactory(ViewKind::Reminders, [frame = m_frame.get()](QWidget* parent) { return new CTaskManageView(*frame, parent); });
    // The conversation layout: chat view and conversation list.
    InstallConversations(*m_frame);
    // The window may hide in the tray, so the program ends when the frame closes, not when
    // the last visible window does.
    m_app.setQuitOnLastWindowClosed(false);
    QObject::connect(m_frame.get(), &CMainFrame::closed, &m_app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (m_frame->ExitPending()) {
        // The version check started the updater: run the exit sequence and end.
        m_frame->close();
        m_exitCode = 0;
        return false;
    }
    m_frame->show();
    if (ScreenshotTour::Requested()) ScreenshotTour::Start(*m_frame, *m_ui);
    return true;
}

int CdovlApp::ExitInstance(int loopCode) {
    m_sweeps.reset();
    m_session.reset();
    m_frame.reset();
    if (m_ctx) m_ctx->db.Close();
    m_app.setPalette(QPalette());  // the skin is detached
    if (m_lock) m_lock->unlock();
    return loopCode;
}

}  // namespace dovl
