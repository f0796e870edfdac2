#pragma once
// "使用指南": the user guide docs/guide.md, shown in a text browser with its pictures resolved
// relative to the guide's folder. The guide is looked up beside the installed program first
// (<bin>/../share/dovl/docs), then in the source tree the program was built from.
#include <QDialog>
#include <QStringList>

class QTextBrowser;

namespace dovl {

class UiPort;

class CGuideViewer : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kGuideFile = "guide.md";

    // The folders searched for the guide, in order.
    static QStringList GuideFolders();
    // The guide's path in the first folder that holds it; empty when none does.
    static QString FindGuide(const QStringList& folders);

    explicit CGuideViewer(const QString& guidePath, QWidget* parent = nullptr);

    QTextBrowser* Browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};

// Shows the guide (one window, brought to the front when already open); when no folder holds
// it, says so and names the folders searched.
void ShowUserGuide(QWidget* parent, UiPort& ui, const QStringList& folders = CGuideViewer::GuideFolders());

}  // namespace dovl
