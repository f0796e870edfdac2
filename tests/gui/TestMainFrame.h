#pragma once
// The main frame: the command table's checks, the "(new)" suffix, minimising to the tray, the
// status bar, the timers' rules and the new-reply pop-up.
#include <QObject>

namespace dovl {

class TestMainFrame : public QObject {
    Q_OBJECT
private slots:
    void commandChecks_data();
    void commandChecks();
    void loginWhileOnlineKeepsView();
    void laterWorkStaysDisabledUntilInstalled();
    void newSuffixRule();
    void minimiseToTray_data();
    void minimiseToTray();
    void setLoginStateRemovesProgressPane();
    void keepAliveFailureRule();
    void ticksAreSkippedWhileBusy();
    void timerRulesForOnlineWork();
    void popupItemOpensConversation();
    void linkCommandsRefuseNonWebLinks();
    void aboutBoxShowsBrandingAndHoldsTicks();
    void noticeWindowsOfThePort();
};

}  // namespace dovl
