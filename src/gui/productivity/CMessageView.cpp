/*
 * Builds the phrase page from the shared phrase panes and eight commands made as QActions owned by
 * the view. The tree and list context menus hold those actions, and a button row triggers the same
 * actions. Each command makes a short-lived Phrases object on the frame's context and UI port,
 * which carries out the change and shows its messages. The tree or list reloads only when Phrases
 * reports success. Dialogs run through m_runDialog, so tests can replace exec. Sending fills the
 * frame's draft and switches views.
 */
#include "productivity/CMessageView.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CMainFrame.h"
#include "QtUiPort.h"
#include "addressbook/CAddFolder.h"
#include "app/AppContext.h"
#include "productivity/CAddMessageDialog.h"
#include "productivity/CPhrasePanes.h"
#include "productivity/Phrases.h"

namespace dovl {

CMessageView::CMessageView(CMainFrame& frame, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_runDialog([](QDialog& d) { return d.exec(); }) {
    m_panes = new CPhrasePanes(frame.Context(), frame.Ui(), this);

    // Every command is made here once. Command and Button later find commands by exact caption, so
    // changing a caption changes what those lookups match.
    QAction* addRoot = AddCommand(QStringLiteral("添加根目录"), &CMessageView::NewRootFolder);
    QAction* addChild = AddCommand(QStringLiteral("添加子目录"), &CMessageView::NewChildFolder);
    QAction* deleteFolder = AddCommand(QStringLiteral("删除目录"), &CMessageView::DeleteFolder);
    QAction* import = AddCommand(QStringLiteral("导入短语"), &CMessageView::ImportPhrases);
    QAction* add = AddCommand(QStringLiteral("添加短语"), &CMessageView::AddPhrase);
    QAction* modify = AddCommand(QStringLiteral("修改短语"), &CMessageView::ModifyPhrase);
    QAction* remove = AddCommand(QStringLiteral("删除短语"), &CMessageView::DeletePhrases);
    QAction* send = AddCommand(QStringLiteral("短信发送"), &CMessageView::SendPhrase);

    // The tree's and the list's menus.
    QTreeWidget* tree = m_panes->Tree();
    tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    // With Qt::ActionsContextMenu a widget's own actions form its right-click menu, so the order
    // given to addActions is the menu order.
    tree->addActions({addRoot, addChild, deleteFolder, import});
    QTableWidget* list = m_panes->List();
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    list->addActions({add, modify, remove, send});
    // A double-clicked phrase opens the editor.
    connect(m_panes, &CPhrasePanes::phraseActivated, this, &CMessageView::ModifyPhrase);

    auto* buttons = new QHBoxLayout;
    // Buttons carry no logic of their own: each click triggers the matching action, so a button
    // and its menu entry run the same slot.
    auto button = [&](const QString& caption, QAction* command) {
        auto* b = new QPushButton(caption, this);
        connect(b, &QPushButton::clicked, command, &QAction::trigger);
        m_buttons.push_back(b);
        buttons->addWidget(b);
    };
    button(QStringLiteral("添加用语"), add);
    button(QStringLiteral("修改用语"), modify);
    button(QStringLiteral("删除用语"), remove);
    button(QStringLiteral("导入短语"), import);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_panes, 1);
    layout->addLayout(buttons);
}

QAction* CMessageView::AddCommand(const QString& caption, void (CMessageView::*command)()) {
    auto* action = new QAction(caption, this);
    connect(action, &QAction::triggered, this, command);
    m_commands.push_back(action);
    return action;
}

QAction* CMessageView::Command(const QString& caption) const {
    for (QAction* a : m_commands)
        if (a->text() == caption) return a;
    return nullptr;
}

QPushButton* CMessageView::Button(const QString& caption) const {
    for (QPushButton* b : m_buttons)
        if (b->text() == caption) return b;
    return nullptr;
}

// ---------------------------------------------------------------- folders

void CMessageView::NewRootFolder() {
    CAddFolder dialog(QStringLiteral("添加目录"), {}, this);
    if (m_runDialog(dialog) != QDialog::Accepted) return;
    int id = 0;
    // NewRoot fills id with the new folder's number, and ReloadTree then makes that folder
    // current. On failure the tree is not reloaded.
    if (Phrases(m_frame.Context(), m_frame.Ui()).NewRoot(dialog.Name().toStdString(), &id)) m_panes->ReloadTree(id);
}

void CMessageView::NewChildFolder() {
    Phrases phrases(m_frame.Context(), m_frame.Ui());
    const int parent = m_panes->CurrentFolder();
    // This check comes before the name dialog, so no dialog opens when no tree item is current.
    if (parent <= 0) {
        phrases.NewChild(0, {});  // the core's refusal without a selected folder
        return;
    }
    CAddFolder dialog(QStringLiteral("添加目录"), {}, this);
    if (m_runDialog(dialog) != QDialog::Accepted) return;
    int id = 0;
    if (phrases.NewChild(parent, dialog.Name().toStdString(), &id)) m_panes->ReloadTree(id);
}

void CMessageView::DeleteFolder() {
    // A current folder of 0 is passed on as is, and the core decides on it. ReloadTree without an
    // argument keeps the current folder if it still exists, else it selects the first root.
    if (Phrases(m_frame.Context(), m_frame.Ui()).DeleteFolder(m_panes->CurrentFolder())) m_panes->ReloadTree();
}

// ---------------------------------------------------------------- phrases

void CMessageView::AddPhrase() {
    Phrases phrases(m_frame.Context(), m_frame.Ui());
    const int folder = m_panes->CurrentFolder();
    if (folder <= 0) {
        phrases.AddPhrase(0, {});  // the core's refusal without a folder
        return;
    }
    // The lambda refers to the locals phrases and folder. The dialog is a local too, so all of
    // them end together when this call returns.
    CAddMessageDialog dialog(QStringLiteral("新增用语"), {},
                             [&](const std::string& text) { return phrases.AddPhrase(folder, text); }, this);
    // The list reloads only when the dialog was accepted.
    if (m_runDialog(dialog) == QDialog::Accepted) m_panes->ReloadList();
}

void CMessageView::ModifyPhrase() {
    Phrases phrases(m_frame.Context(), m_frame.Ui());
    const int id = m_panes->CurrentPhrase();
    if (id <= 0) {
        phrases.ModifyPhrase(0, {});  // the core's refusal without a phrase
        return;
    }
    std::string text;
    // The editor starts from whatever PhraseText leaves in text; text starts out empty.
    phrases.PhraseText(id, text);
    CAddMessageDialog dialog(QStringLiteral("修改用语"), QString::fromStdString(text),
                             [&](const std::string& changed) { return phrases.ModifyPhrase(id, changed); }, this);
    if (m_runDialog(dialog) == QDialog::Accepted) m_panes->ReloadList();
}

void CMessageView::DeletePhrases() {
    // SelectedPhrases gives every selected row's ID in row order, and an empty list goes to the
    // core unchanged.
    if (Phrases(m_frame.Context(), m_frame.Ui()).DeletePhrases(m_panes->SelectedPhrases())) m_panes->ReloadList();
}

void CMessageView::ImportPhrases() {
    if (m_panes->CurrentFolder() <= 0) {
        PhraseImportResult result;
        // Without a folder, Import runs with folder 0 and an empty path just to give the core's
        // refusal; result is not read.
        Phrases(m_frame.Context(), m_frame.Ui()).Import(0, {}, result);  // the core's refusal
        return;
    }
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选择要导入的文件名"), QString(),
                                                      QStringLiteral("Excel Files (*.xls *.xlsx)"));
    // An empty path means the file dialog was cancelled, so nothing is imported.
    if (!path.isEmpty()) ImportFrom(path);
}

void CMessageView::ImportFrom(const QString& path) {
    PhraseImportResult result;
    Phrases(m_frame.Context(), m_frame.Ui()).Import(m_panes->CurrentFolder(), path.toStdString(), result);
    // The list reloads after every Import call, whatever result holds; result is not read here.
    m_panes->ReloadList();
}

void CMessageView::SendPhrase() {
    // This refusal is shown by the view itself, through the frame's UI port, rather than by the
    // core.
    if (m_panes->CurrentPhrase() <= 0) {
        m_frame.Ui().MessageBox("请选择要发送的短语!", "提示", MsgIcon::Information);
        return;
    }
    // The send screen is made anew when its layout shows and takes up the frame's draft.
    SendDraft& draft = m_frame.Draft();
    // The draft is filled before SwitchView, so the send screen built by the switch finds the
    // phrase. saved is set together with the content.
    draft.content = m_panes->CurrentPhraseText();
    draft.saved = true;
    m_frame.SwitchView(ViewKind::Send);
}

}  // namespace dovl
