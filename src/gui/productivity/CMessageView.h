#pragma once
// The phrase page "日常用语": phrase folders beside the phrases of the selected folder, the
// commands on both, the import of phrases from a workbook and "短信发送", which takes a phrase
// to the send screen. Every change goes through the core (Phrases).
#include <QDialog>
#include <QWidget>
#include <functional>

class QAction;
class QPushButton;

namespace dovl {

class CMainFrame;
class CPhrasePanes;

class CMessageView : public QWidget {
    Q_OBJECT
public:
    // Runs a dialog of the view (exec unless replaced, for tests); returns its result code.
    using DialogRunner = std::function<int(QDialog&)>;

    explicit CMessageView(CMainFrame& frame, QWidget* parent = nullptr);

    void SetDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }

    // Folder commands.
    void NewRootFolder();
    void NewChildFolder();
    void DeleteFolder();
    // Phrase commands.
    void AddPhrase();
    void ModifyPhrase();
    void DeletePhrases();
    // "导入短语": the file dialog, then ImportFrom.
    void ImportPhrases();
    void ImportFrom(const QString& path);
    // "短信发送": the selected phrase becomes the send screen's message.
    void SendPhrase();

    CPhrasePanes* Panes() const { return m_panes; }
    // A command of the buttons or menus by its caption.
    QAction* Command(const QString& caption) const;
    QPushButton* Button(const QString& caption) const;

private:
    QAction* AddCommand(const QString& caption, void (CMessageView::*command)());

    CMainFrame& m_frame;
    CPhrasePanes* m_panes = nullptr;
    DialogRunner m_runDialog;
    QList<QAction*> m_commands;
    QList<QPushButton*> m_buttons;
};

}  // namespace dovl
