#pragma once
// The login view: its fields, the refusal of a short password through the login flow, a whole
// login against the service stand-in with the frame's post-login steps, the remembered hash,
// and the version check with the updater rule.
#include <QObject>

namespace dovl {

class TestLoginView : public QObject {
    Q_OBJECT
private slots:
    void fieldsAndLimits();
    void passwordLengthCheck_data();
    void passwordLengthCheck();
    void onlineLoginRunsPostLoginSteps();
    void rememberedHashIsReplacedByTyping();
    void versionCheckUsesConfiguredUpdater_data();
    void versionCheckUsesConfiguredUpdater();
};

}  // namespace dovl
