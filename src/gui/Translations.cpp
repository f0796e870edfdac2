/*
 * Sets Simplified Chinese as the default locale and installs Qt's own Chinese catalogue on the
 * application.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace dovl {

QTranslator* InstallQtTranslations(QCoreApplication& app) {
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    QLocale::setDefault(chinese);
    auto* translator = new QTranslator(&app);
    // "qtbase_zh_CN.qm" in Qt's translations folder.
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // After a failed load or install the translator is deleted, but the default locale stays
        // Chinese.
        delete translator;
        return nullptr;
    }
    return translator;
}

}  // namespace dovl
