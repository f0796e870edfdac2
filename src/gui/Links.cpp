/*
 * Checks link text against a small set of accepted forms before handing it to the desktop's
 * handler, and opens local documents only by a plain file name that names an existing file in the
 * data folder. LinkUrl is the single check that both IsOpenableLink and OpenLink use.
 */
#include "Links.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "platform/ProgramFolder.h"

namespace dovl {

namespace {

// The link as a URL: "http(s)://..." and "mailto:..." as they stand, "www...." as a web link;
// anything else is no link (an empty URL).
QUrl LinkUrl(const std::string& url, bool allowMail) {
    // Surrounding spaces are dropped, and the lower-case copy makes the prefix tests
    // case-insensitive.
    const QString text = QString::fromStdString(url).trimmed();
    const QString lower = text.toLower();
    QUrl u;
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://")))
        u = QUrl(text, QUrl::StrictMode);
    else if (lower.startsWith(QLatin1String("www.")))
        u = QUrl(QStringLiteral("http://") + text, QUrl::StrictMode);
    else if (allowMail && lower.startsWith(QLatin1String("mailto:")))
        u = QUrl(text, QUrl::StrictMode);
    // Any other prefix leaves `u` default-constructed, which is invalid, so the result is an empty
    // URL.
    if (!u.isValid()) return {};
    // A mail link must carry an '@' in its path, so "mailto:" alone is refused.
    if (u.scheme() == QLatin1String("mailto")) return u.path().contains(QLatin1Char('@')) ? u : QUrl();
    return u.host().isEmpty() ? QUrl() : u;
}

}  // namespace

bool IsOpenableLink(const std::string& url, bool allowMail) { return !LinkUrl(url, allowMail).isEmpty(); }

bool OpenLink(const std::string& url, bool allowMail) {
    const QUrl u = LinkUrl(url, allowMail);
    // The desktop is asked only for an accepted link.
    return !u.isEmpty() && QDesktopServices::openUrl(u);
}

bool OpenLocalDocument(const std::string& installDir, const std::string& fileName) {
    // Names rejected by IsPlainFileName are refused before a path is built.
    if (!IsPlainFileName(fileName)) return false;
    const QString path = QString::fromStdString(installDir + fileName);
    // A missing path or a folder returns false without calling the desktop.
    if (!QFileInfo(path).isFile()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace dovl
