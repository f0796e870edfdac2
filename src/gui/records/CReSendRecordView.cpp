/*
 * Builds the reply page around a ReplyRecords object that holds the received messages. One helper
 * creates each command as a context-menu action and, for every command except copy, also as a
 * button wired to the same slot. Each command works on the selected IDs and then calls Refresh,
 * which reloads the records and rebuilds the table and the counter. Replying merges the selected
 * senders into the frame's pending recipients and switches to the send screen.
 */
#include "records/CReSendRecordView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "CMainFrame.h"
#include "FrameHooks.h"
#include "QtUiPort.h"
#include "records/RecordTableHelpers.h"

namespace dovl {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CReSendRecordView::CReSendRecordView(CMainFrame& frame, QWidget* parent)
    : QWidget(parent), m_frame(frame),
      m_replies(std::make_unique<ReplyRecords>(frame.Context(), frame.Client(), frame.Ui())) {
    m_choosePath = FileDialogPathChooser(this);
    m_model = new QStandardItemModel(this);
    m_table = MakeRecordTable(this, m_model);
    m_counter = new QLabel(this);

    m_menu = new QMenu(this);
    auto* buttons = new QHBoxLayout;
    // The lambda captures by reference because buttons is a local layout used only during
    // construction; the object name equals the caption so that Command can find the action.
    auto add = [&](const QString& text, void (CReSendRecordView::*slot)(), bool button) {
        QAction* a = m_menu->addAction(text);
        a->setObjectName(text);
        connect(a, &QAction::triggered, this, slot);
        if (button) {
            auto* b = new QPushButton(text, this);
            connect(b, &QPushButton::clicked, this, slot);
            buttons->addWidget(b);
        }
        return a;
    };
    // Copy appears only in the context menu; the other commands also get a button, laid out in the
    // order of these calls.
    add(QStringLiteral("复制回复内容"), &CReSendRecordView::CopyText, false);
    add(QStringLiteral("短信回复"), &CReSendRecordView::ReplyToSenders, true);
    add(QStringLiteral("导出记录"), &CReSendRecordView::ExportList, true);
    add(QStringLiteral("清除所有"), &CReSendRecordView::ClearAll, true);
    add(QStringLiteral("删除记录"), &CReSendRecordView::DeleteSelected, true);
    add(QStringLiteral("手动更新"), &CReSendRecordView::FetchNow, true);
    buttons->addStretch(1);
    buttons->addWidget(m_counter);
    connect(m_table, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_menu->popup(m_table->viewport()->mapToGlobal(p)); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(buttons);
    layout->addWidget(m_table, 1);
    Refresh();
}

CReSendRecordView::~CReSendRecordView() = default;

QAction* CReSendRecordView::Command(const QString& text) const { return m_menu->findChild<QAction*>(text); }

void CReSendRecordView::OnUpdate(int hint) {
    // Refreshes on the conversation and address-book hints, and also on hint 0.
    if (hint == kHintConversation || hint == kHintAddressBook || hint == 0) Refresh();
}

void CReSendRecordView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Refresh();
}

void CReSendRecordView::Refresh() {
    m_replies->Refresh();
    std::vector<RecordTableRow> rows;
    for (const ReplyRow& r : m_replies->Rows()) rows.push_back({r.id, {Q(r.time), Q(r.name), Q(r.number), Q(r.text)}});
    FillRecordTable(m_table, m_model,
                    {QStringLiteral("时间"), QStringLiteral("姓名"), QStringLiteral("手机号码"), QStringLiteral("短信内容")},
                    rows);
    m_counter->setText(Q(m_replies->CounterText()));
}

void CReSendRecordView::DeleteSelected() {
    m_replies->Delete(SelectedRecordIds(m_table));
    Refresh();
}

void CReSendRecordView::ClearAll() {
    m_replies->Clear();
    Refresh();
}

void CReSendRecordView::CopyText() {
    std::string text;
    if (m_replies->CopyText(SelectedRecordIds(m_table), text)) QApplication::clipboard()->setText(Q(text));
}

void CReSendRecordView::ReplyToSenders() {
    std::vector<std::string> numbers;
    // Nothing happens when SendersOf reports failure.
    if (!m_replies->SendersOf(SelectedRecordIds(m_table), numbers)) return;
    std::vector<std::string>& pending = m_frame.PendingRecipients();
    pending.insert(pending.end(), numbers.begin(), numbers.end());
    // Sorting and then std::unique removes duplicates across old and new recipients and leaves the
    // list sorted: pending {b, a} plus {a, c} becomes {a, b, c}.
    std::sort(pending.begin(), pending.end());
    pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
    m_frame.ShowSendLayout();
}

void CReSendRecordView::FetchNow() {
    // The frame's fetch shows the pop-up and plays the sound as a timer tick does.
    if (m_frame.Hooks().fetchReplies) m_frame.Hooks().fetchReplies();
    else m_replies->FetchNow();
    // Refresh runs whichever way the fetch went, so newly fetched replies appear.
    Refresh();
}

void CReSendRecordView::ExportList() {
    // The records are reloaded first so that the empty check sees current data.
    m_replies->Refresh();
    if (m_replies->Rows().empty()) {
        m_replies->Export({});  // says there is nothing to export
        return;
    }
    const QString path = m_choosePath(QStringLiteral("回复记录.xlsx"));
    // An empty path exports nothing.
    if (!path.isEmpty()) m_replies->Export(path.toStdString());
}

}  // namespace dovl
