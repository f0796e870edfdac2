#include "conversation/TalkPanes.h"

#include <QSplitter>

#include "CMainFrame.h"
#include "CNavigationBar.h"
#include "QtUiPort.h"
#include "app/AppContext.h"
#include "conversation/CTalkListView.h"
#include "conversation/CTalkView.h"

namespace dovl {
namespace {

// The list opens what is chosen in the view; the view's reading clears the list's marks and,
// with nothing left unread, the navigation's "(new)".
void Join(CMainFrame& /*frame*/, CTalkListView* list, CTalkView* view) {
    if (!list || !view) return;
    QObject::connect(list, &CTalkListView::numberChosen, view, &CTalkView::OpenNumber, Qt::UniqueConnection);
    QObject::connect(view, &CTalkView::conversationRead, list, &CTalkListView::OnConversationRead, Qt::UniqueConnection);
}

}  // namespace

CTalkListView* ShownTalkList(CMainFrame& frame) {
    if (frame.CurrentView() != ViewKind::Talk || !frame.SidePanes()) return nullptr;
    return frame.SidePanes()->findChild<CTalkListView*>(QString(), Qt::FindDirectChildrenOnly);
}

CTalkView* ShownTalkView(CMainFrame& frame) { return qobject_cast<CTalkView*>(frame.WorkingView()); }

void InstallConversations(CMainFrame& frame) {
    // The working view is made before the left column, so the list joins the view that shows.
    frame.SetViewFactory(ViewKind::Talk, [&frame](QWidget* parent) -> QWidget* {
        auto* view = new CTalkView(frame, parent);
        if (frame.SidePanes())
            Join(frame, frame.SidePanes()->findChild<CTalkListView*>(QString(), Qt::FindDirectChildrenOnly), view);
        return view;
    });
    frame.SetTalkListFactory([&frame](QWidget* parent) -> QWidget* {
        auto* list = new CTalkListView(frame, parent);
        Join(frame, list, ShownTalkView(frame));
        return list;
    });
    frame.Hooks().selectTalkSender = [&frame](const std::string& sender) {
        if (CTalkListView* list = ShownTalkList(frame)) list->SelectNumber(QString::fromStdString(sender));
        else if (CTalkView* view = ShownTalkView(frame)) view->OpenNumber(QString::fromStdString(sender));
    };
}

}  // namespace dovl
