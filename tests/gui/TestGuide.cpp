/*
 * Tests the user guide. Both guide commands open one CGuideViewer under the frame, and its browser
 * resolves every image the guide names. ShowUserGuide given a folder without the guide opens no
 * viewer and shows one message naming the guide.md path it tried.
 */
#include "TestGuide.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QtTest>

#include "CGuideViewer.h"
#include "CommandIds.h"
#include "GuiFixture.h"

namespace dovl {

namespace {

// findChildren searches recursively, so a viewer anywhere under the frame is counted.
QList<CGuideViewer*> Viewers(CMainFrame& frame) { return frame.findChildren<CGuideViewer*>(); }

// The picture names the document refers to.
QStringList ImageNames(const QTextDocument& doc) {
    // Walks each block's fragments and keeps the name of every image fragment.
    QStringList names;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) names << it.fragment().charFormat().toImageFormat().name();
    return names;
}

}  // namespace

void TestGuide::commandOpensTheGuideWithItsPictures() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    // The tool-bar command and the menu command that forwards to it.
    for (int id : {int(kCmdGuide), int(kCmdMenuGuide)}) {
        frame.ExecuteCommand(id);
        // On failure, the first shown message is reported.
        QVERIFY2(fx.Texts().empty(), fx.Texts().empty() ? "" : fx.Texts().front().c_str());
        const auto viewers = Viewers(frame);
        QCOMPARE(viewers.size(), 1);  // a second choice brings the same window forward
        QVERIFY(viewers.front()->isVisible());
    }

    QTextBrowser* browser = Viewers(frame).front()->Browser();
    QVERIFY(browser->toPlainText().startsWith(QStringLiteral("鸥讯通使用指南")));
    // Every picture of the guide is found next to it and loads.
    const QStringList names = ImageNames(*browser->document());
    QVERIFY(names.contains(QStringLiteral("screenshots/login.png")));
    QVERIFY(names.contains(QStringLiteral("screenshots/send.png")));
    for (const QString& name : names) {
        // Names are resolved against the browser's source, so relative picture paths load from
        // beside the guide file.
        const QVariant image = browser->loadResource(QTextDocument::ImageResource, browser->source().resolved(QUrl(name)));
        QVERIFY2(!image.value<QImage>().isNull(), qPrintable(name));
        // Every loaded picture is at most 720 wide.
        QVERIFY(image.value<QImage>().width() <= 720);
    }
}

void TestGuide::missingGuideNamesWhereItLooked() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    QTemporaryDir empty;
    // The only folder searched is an empty temporary one, so the guide is not found.
    ShowUserGuide(&frame, fx.Ui(), {empty.path()});
    QVERIFY(Viewers(frame).isEmpty());
    const auto texts = fx.Texts();
    QCOMPARE(texts.size(), size_t(1));
    const QString text = QString::fromStdString(texts.front());
    QVERIFY(text.startsWith(QStringLiteral("找不到使用指南文档")));
    // The message contains the full guide.md path inside that folder.
    QVERIFY2(text.contains(QDir(empty.path()).filePath(QStringLiteral("guide.md"))), qPrintable(text));
}

}  // namespace dovl
