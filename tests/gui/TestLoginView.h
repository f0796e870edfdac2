#pragma once
// The login view: its fields, the refusal of a short password through the login flow, a whole
// login against the service stand-in with the frame's post-login steps, the remembered hash,
// the focus at start with Enter logging in, and the version check with the updater rule.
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
    void focusAndEnter_data();
    void focusAndEnter();
    void versionCheckUsesConfiguredUpdater_data();
    void versionCheckUsesConfiguredUpdater();
};

}  // namespace dovl
