#include "CGuideViewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "UiPort.h"

namespace dovl {

namespace {

constexpr int kPictureWidth = 720;  // wider screenshots are scaled down to this

// A text browser that shows only local files, and scales wide pictures to the page.
class GuideBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override {
        if (type == QTextDocument::ImageResource && name.isLocalFile()) {
            QImage image(name.toLocalFile());
            if (!image.isNull() && image.width() > kPictureWidth)
                image = image.scaledToWidth(kPictureWidth, Qt::SmoothTransformation);
            return image;
        }
        return QTextBrowser::loadResource(type, name);
    }
};

}  // namespace

QStringList CGuideViewer::GuideFolders() {
    QStringList folders;
    // Installed: the docs folder in the data directory beside the program's bin folder.
    folders << QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" DOVL_DOCS_FROM_BIN));
    // Run from a build tree: the sources the program was built from.
    folders << QDir::cleanPath(QStringLiteral(DOVL_SOURCE_DOCS));
    folders.removeDuplicates();
    return folders;
}

QString CGuideViewer::FindGuide(const QStringList& folders) {
    for (const QString& folder : folders) {
        QFileInfo guide(QDir(folder), QString::fromLatin1(kGuideFile));
        if (guide.isFile() && guide.isReadable()) return guide.absoluteFilePath();
    }
    return {};
}

CGuideViewer::CGuideViewer(const QString& guidePath, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("guideViewer"));
    setWindowTitle(QStringLiteral("使用指南"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_browser = new GuideBrowser(this);
    m_browser->setObjectName(QStringLiteral("guideBrowser"));
    m_browser->setOpenExternalLinks(false);
    m_browser->setOpenLinks(true);
    // Links between pages of the guide stay in the viewer; relative pictures resolve against
    // the guide's folder.
    m_browser->setSource(QUrl::fromLocalFile(guidePath), QTextDocument::MarkdownResource);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(820, 640);
}

void ShowUserGuide(QWidget* parent, UiPort& ui, const QStringList& folders) {
    if (auto* open = parent ? parent->findChild<CGuideViewer*>(QStringLiteral("guideViewer"), Qt::FindDirectChildrenOnly)
                            : nullptr) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    const QString path = CGuideViewer::FindGuide(folders);
    if (path.isEmpty()) {
        QStringList places;
        for (const QString& f : folders) places << QDir::toNativeSeparators(QDir(f).filePath(QString::fromLatin1(CGuideViewer::kGuideFile)));
        ui.MessageBox("找不到使用指南文档，已查找：\n" + places.join(QLatin1Char('\n')).toStdString(), "提示",
                      MsgIcon::Information);
        return;
    }
    auto* viewer = new CGuideViewer(path, parent);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->show();
}

}  // namespace dovl
