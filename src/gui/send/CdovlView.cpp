#include "send/CdovlView.h"

#include <QSplitter>

#include "CMainFrame.h"
#include "CNavigationBar.h"
#include "CPlaceholderView.h"
#include "QtUiPort.h"
#include "send/CCustomSend.h"
#include "send/CMessageSendEx.h"
#include "send/CSelCardFolderView.h"
#include "widgets/CFolderTree.h"

namespace dovl {

CdovlView::CdovlView(CMainFrame& frame, QWidget* parent) : QTabWidget(parent) {
    m_send = new CMessageSendEx(frame.Context(), frame.Client(), frame.Ui(), frame.PendingRecipients(), this);
    // The message being written comes back whenever the send layout shows again.
    m_send->UseDraft(&frame.Draft());
    addTab(m_send, QStringLiteral("普通群发模式"));
    m_custom = new CCustomSend(frame.Context(), frame.Client(), frame.Ui(), this);
    addTab(m_custom, QStringLiteral("自定义群发模式"));
    // After every send and preview the balance pane shows the session balance (charged by the
    // send, or read back from the service when a batch failed without a clear answer).
    // "添加名片": the picker's folder tree beside the screen takes the focus.
    connect(m_send, &CMessageSendEx::addCardRequested, this, [&frame] {
        if (auto* picker = frame.SidePanes()->findChild<CSelCardFolderView*>()) picker->FolderTree()->setFocus();
    });
    // "请查阅短信记录": the records item shows "(new)"; opening it shows the new batch selected.
    connect(m_send, &CMessageSendEx::batchRecorded, this, [&frame] {
        if (frame.Navigation()) frame.Navigation()->MarkNew(ViewKind::Records);
    });
    connect(m_send, &CMessageSendEx::balanceChanged, this, [&frame] {
        if (frame.Hooks().showBalance) frame.Hooks().showBalance();
    });
    connect(m_custom, &CCustomSend::balanceChanged, this, [&frame] {
        if (frame.Hooks().showBalance) frame.Hooks().showBalance();
    });
}

void CdovlView::OnUpdate(int hint) {
    if (hint == kHintAddressBook) m_send->RefreshRecipients();
}

}  // namespace dovl
