/*
 * Registers the factories the main frame uses to build the picker's left column, and finds the
 * send screen through the frame's working view.
 */
#include "send/RecipientPickerPanes.h"

#include <QSplitter>

#include "CMainFrame.h"
#include "send/CSelCardFolderView.h"
#include "send/CdovlView.h"
#include "send/SelCardView.h"
#include "widgets/CFolderTree.h"

namespace dovl {

void InstallRecipientPicker(CMainFrame& frame) {
    auto folders = [&frame](QWidget* parent) -> QWidget* { return new CSelCardFolderView(frame, parent); };
    // The column is built top first: the contact view follows the folder view made just before.
    auto cards = [&frame](QWidget* parent) -> QWidget* {
        auto* view = new SelCardView(frame, parent);
        // The folder view is searched for only among the parent's direct children. When it is
        // found, its folder choices drive the contact view, and the folder already current is
        // listed at once so the contact view does not start empty.
        if (auto* tree = parent ? parent->findChild<CSelCardFolderView*>(QString(), Qt::FindDirectChildrenOnly) : nullptr) {
            QObject::connect(tree, &CSelCardFolderView::folderChosen, view, &SelCardView::ShowFolder);
            view->ShowFolder(tree->FolderTree()->CurrentFolder());
        }
        return view;
    };
    frame.SetSidePaneFactories(folders, cards, nullptr);
}

CMessageSendEx* ShownSendScreen(CMainFrame& frame) {
    // Any other working view fails the cast and gives null.
    auto* tabs = qobject_cast<CdovlView*>(frame.WorkingView());
    return tabs ? tabs->SendScreen() : nullptr;
}

}  // namespace dovl
