#pragma once
// Qt's own texts (standard buttons, file dialogs, the context menus of text fields, calendar
// pop-ups) in Chinese, as the rest of the program is.
class QCoreApplication;
class QTranslator;

namespace dovl {

// Makes Simplified Chinese the default locale and installs Qt's Chinese catalogue on `app`.
// Returns the installed translator (owned by `app`), or nullptr when the catalogue is not
// installed on this machine: Qt's texts then stay in English.
QTranslator* InstallQtTranslations(QCoreApplication& app);

}  // namespace dovl
