#pragma once
// The main frame: the command table's checks, the "(new)" suffix, minimising to the tray, the
// status bar, the timers' rules (also under open boxes), the new-reply pop-up, the draft of the
// send screen, keyboard defaults of the dialogs, Qt's Chinese texts and the window's size.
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
    void ticksRunUnderOpenBoxes();
    void keepAliveRunsUnderRealMessageBox();
    void timerRulesForOnlineWork();
    void popupItemOpensConversation();
    void linkCommandsRefuseNonWebLinks();
    void aboutBoxShowsBrandingAndTicksRun();
    void noticeWindowsOfThePort();
    void destructiveQuestionsDefaultToCancel_data();
    void destructiveQuestionsDefaultToCancel();
    void destructiveCommandsAskWithCancelDefault();
    void dialogsHaveDefaultAndEscapeCancels();
    void draftSurvivesViewSwitchesAndLogins();
    void qtStandardTextsInChinese();
    void windowFitsSmallScreen();
};

}  // namespace dovl
