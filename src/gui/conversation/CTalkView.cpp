/*
 * TalkHistoryModel presents Conversation's History vector as a flat list, keeping its own row
 * count that changes only inside model notifications. Reset is used for a newly opened number,
 * AnswerAdded for a row put first, and fetchMore for older pages appended at the end. CTalkView
 * owns the Conversation and builds the model over it. OpenNumber opens a number, resets the model,
 * updates the caption and part counter, and emits conversationRead. Send sends the input and
 * inserts the answer at the top.
 */
#include "conversation/CTalkView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CMainFrame.h"
#include "QtUiPort.h"
#include "app/AppContext.h"

namespace dovl {

void TalkHistoryModel::Reset() {
    beginResetModel();
    // m_rows changes between begin and end, so attached views never see a count that disagrees
    // with the notification.
    m_rows = static_cast<int>(m_talk.History().size());
    endResetModel();
}

void TalkHistoryModel::AnswerAdded() {
    // Row 0 because the history is newest first; the new count is read back from History.
    beginInsertRows({}, 0, 0);
    m_rows = static_cast<int>(m_talk.History().size());
    endInsertRows();
}

// A valid parent has no children, which keeps the model flat.
int TalkHistoryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

QVariant TalkHistoryModel::data(const QModelIndex& index, int role) const {
    // Rows past m_rows return nothing, even if History has grown but the view has not been told
    // yet.
    if (!index.isValid() || index.row() >= m_rows) return {};
    const TalkMessage& m = m_talk.History()[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        QString line = QString::fromStdString(HistoryLine(m.time, m.type, m.text));
        while (line.endsWith(QLatin1Char('\n'))) line.chop(1);
        return line;
    }
    // Sent messages are drawn in dark blue; other types use the default color.
    if (role == Qt::ForegroundRole && m.type == kSentMessageType) return QColor(0, 0, 160);
    return {};
}

bool TalkHistoryModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && m_talk.HasMoreHistory(); }

// Older pages go at the end. Example: 20 rows, and MoreHistory loads 20 more, so rows 20 to 39 are
// announced. A failed or empty load announces nothing.
void TalkHistoryModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid()) return;
    const size_t before = m_talk.History().size();
    if (!m_talk.MoreHistory()) return;
    const int after = static_cast<int>(m_talk.History().size());
    if (after == static_cast<int>(before)) return;
    beginInsertRows({}, static_cast<int>(before), after - 1);
    m_rows = after;
    endInsertRows();
}

CTalkView::CTalkView(CMainFrame& frame, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_talk(std::make_unique<Conversation>(frame.Context(), frame.Client(), frame.Ui())) {
    setObjectName(QStringLiteral("CTalkView"));
    auto* layout = new QVBoxLayout(this);
    m_caption = new QLabel(QString::fromStdString(m_talk->Caption()), this);
    layout->addWidget(m_caption);
    m_model = new TalkHistoryModel(*m_talk, this);
    m_history = new QListView(this);
    m_history->setModel(m_model);
    m_history->setWordWrap(true);
    m_history->setAlternatingRowColors(true);
    m_history->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Wrapped rows differ in height, so uniform sizes would clip them.
    m_history->setUniformItemSizes(false);
    layout->addWidget(m_history, 3);
    m_input = new QPlainTextEdit(this);
    layout->addWidget(m_input, 1);
    auto* row = new QHBoxLayout;
    // An empty input gives the counter's starting text.
    m_parts = new QLabel(QString::fromStdString(m_talk->PartsLabel({})), this);
    m_send = new QPushButton(QStringLiteral("发送"), this);
    row->addWidget(m_parts);
    row->addStretch(1);
    row->addWidget(m_send);
    layout->addLayout(row);
    connect(m_input, &QPlainTextEdit::textChanged, this, &CTalkView::UpdateParts);
    connect(m_send, &QPushButton::clicked, this, &CTalkView::Send);
}

CTalkView::~CTalkView() = default;

void CTalkView::OpenNumber(const QString& number) {
    // A failed open only shows the database error; the model, caption and counter are still
    // refreshed.
    if (!m_talk->Open(number.toStdString()))
        m_frame.Ui().MessageBox("本地数据库操作失败!" + m_frame.Context().db.GetErrorDescription(), "提示", MsgIcon::Information);
    m_model->Reset();
    m_caption->setText(QString::fromStdString(m_talk->Caption()));
    UpdateParts();
    // Emits the number as Conversation holds it, not the string passed in.
    emit conversationRead(QString::fromStdString(m_talk->Number()));
}

void CTalkView::UpdateParts() { m_parts->setText(QString::fromStdString(m_talk->PartsLabel(m_input->toPlainText().toStdString()))); }

void CTalkView::Send() {
    TalkSendResult r = m_talk->Send(m_input->toPlainText().toStdString());
    if (!r.sent) return;  // the input stays as typed
    m_model->AnswerAdded();
    // The new answer is row 0, so the list scrolls there.
    m_history->scrollToTop();
    // The balance query runs only when a hook is installed.
    if (m_frame.Hooks().queryBalance) m_frame.Hooks().queryBalance();
    m_input->clear();
    UpdateParts();
}

void CTalkView::OnUpdate(int hint) {
    // New messages arrived for the open number: show them; they are read as they are shown.
    if (hint != kHintConversation || m_talk->Number().empty()) return;
    // Reopening re-reads the history and emits conversationRead again, so the list drops the marks
    // too.
    OpenNumber(QString::fromStdString(m_talk->Number()));
}

}  // namespace dovl
