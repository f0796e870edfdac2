/*
 * The normal send screen: a message box with live length and part counts, placeholder, signature,
 * authorisation and schedule options, and a list of receiving numbers. The list is backed by the
 * caller's recipients vector, which the screen edits in place. Length rules, number checks, file
 * reading and writing, and the send itself are core functions (NormalSend, PreviewSend, the
 * number-list helpers); the screen collects input and shows the outcome. Every edit of the message
 * and options is mirrored into an optional SendDraft, which is restored when a draft that was
 * already saved is attached. Folder rows stand for groups of recipients and live in the draft when
 * there is one, else in a vector the screen owns.
 */
#include "send/CMessageSendEx.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_set>

#include "UiPort.h"
#include "app/AppContext.h"
#include "productivity/CInsertMessageDialog.h"
#include "records/WhiteListAuth.h"
#include "send/CPreviewMsg.h"
#include "send/SendDraft.h"
#include "send/NormalSend.h"
#include "send/NumberList.h"
#include "send/NumberWorkbook.h"
#include "send/SendScreen.h"

namespace dovl {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

void Inform(UiPort& ui, const std::string& text) { ui.MessageBox(text, "提示", MsgIcon::Information); }

}  // namespace

// m_recipients refers to the caller's vector, so that vector must outlive the screen; every list
// command changes it directly. FirstShow comes after BuildControls because it writes into the
// widgets.
CMessageSendEx::CMessageSendEx(AppContext& ctx, ServiceClient& client, UiPort& ui, std::vector<std::string>& recipients,
                               QWidget* parent)
    : QWidget(parent),
      m_ctx(ctx),
      m_client(client),
      m_ui(ui),
      m_recipients(recipients),
      m_systemClock(std::make_unique<SystemClock>()) {
    BuildControls();
    FirstShow();
}

CMessageSendEx::~CMessageSendEx() {
    // The children outlive this part of the object: their last events must not reach the filter.
    m_content->viewport()->removeEventFilter(this);
    m_content->removeEventFilter(this);
}

// The clock is not owned; a null pointer makes Now fall back to the system clock.
void CMessageSendEx::SetClock(const Clock* clock) { m_clock = clock; }

const Clock& CMessageSendEx::Now() const { return m_clock ? *m_clock : *m_systemClock; }

// ---------------------------------------------------------------- layout

void CMessageSendEx::BuildControls() {
    // Left: the message, its counts and options, the schedule and the two send buttons.
    m_content = new QPlainTextEdit(this);
    m_content->setObjectName(QStringLiteral("content"));
    m_content->setMinimumHeight(120);
    // Tab moves on to the next control; a message has no use for a tab character.
    m_content->setTabChangesFocus(true);
    // Both are watched because mouse presses reach the viewport of a QPlainTextEdit, while focus
    // and key events reach the editor itself; eventFilter handles either.
    m_content->installEventFilter(this);
    m_content->viewport()->installEventFilter(this);
    m_lengthLabel = new QLabel(this);
    m_partsLabel = new QLabel(this);

    m_salutation = new QCheckBox(QStringLiteral("插入称呼"), this);
    m_name = new QCheckBox(QStringLiteral("插入姓名"), this);
    m_signature = new QCheckBox(QStringLiteral("插入落款"), this);
    m_authorisation = new QCheckBox(QStringLiteral("请求授权"), this);
    m_phrase = new QPushButton(QStringLiteral("插入短语"), this);
    m_scheduled = new QCheckBox(QStringLiteral("定时发送"), this);
    m_date = new QDateEdit(this);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_time = new QTimeEdit(this);
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    // Date and time start at the current day and minute and stay disabled until the scheduled box
    // turns on (OnScheduledToggled).
    const QDateTime now = QDateTime::currentDateTime();
    m_date->setDate(now.date());
    // The picker shows minutes only: it holds no seconds that the send would carry unseen.
    m_time->setTime(QTime(now.time().hour(), now.time().minute()));
    m_date->setEnabled(false);
    m_time->setEnabled(false);
    m_preview = new QPushButton(QStringLiteral("接收预览"), this);
    m_send = new QPushButton(QStringLiteral("发送"), this);

    auto* options = new QHBoxLayout;
    options->addWidget(m_salutation);
    options->addWidget(m_name);
    options->addWidget(m_signature);
    options->addWidget(m_authorisation);
    options->addStretch(1);
    options->addWidget(m_phrase);

    auto* split = new QGroupBox(QStringLiteral("短信拆分"), this);
    auto* splitLayout = new QHBoxLayout(split);
    splitLayout->addWidget(m_lengthLabel, 1);
    splitLayout->addWidget(m_partsLabel);

    auto* schedule = new QHBoxLayout;
    schedule->addWidget(m_scheduled);
    schedule->addWidget(m_date);
    schedule->addWidget(m_time);
    schedule->addStretch(1);
    schedule->addWidget(m_preview);
    schedule->addWidget(m_send);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("短信内容:"), this));
    left->addWidget(m_content, 1);
    left->addWidget(split);
    left->addLayout(options);
    left->addLayout(schedule);

    // Right: the typed number, the list of receiving numbers and the commands on it.
    m_number = new QLineEdit(this);
    m_number->setMaxLength(11);
    m_list = new QListWidget(this);
    // Extended selection lets DeleteSelected remove many rows in one go.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_load = new QPushButton(QStringLiteral("导入号码"), this);
    m_addCard = new QPushButton(QStringLiteral("添加名片"), this);
    m_delete = new QPushButton(QStringLiteral("删除"), this);
    m_clear = new QPushButton(QStringLiteral("清空"), this);
    m_listOps = new QPushButton(QStringLiteral("列表操作"), this);
    m_countLabel = new QLabel(this);

    m_listMenu = new QMenu(this);
    // std::nullopt exports every listed number; each carrier entry exports only the numbers
    // CarrierNumbers assigns to that carrier under the current rule values.
    m_listMenu->addAction(QStringLiteral("导出列表号码"), this, [this] { ExportNumbers(std::nullopt); });
    m_listMenu->addSeparator();
    m_listMenu->addAction(QStringLiteral("导出移动号码"), this, [this] { ExportNumbers(Carrier::Mobile); });
    m_listMenu->addAction(QStringLiteral("导出联通号码"), this, [this] { ExportNumbers(Carrier::Unicom); });
    m_listMenu->addAction(QStringLiteral("导出电信号码"), this, [this] { ExportNumbers(Carrier::Telecom); });
    m_listMenu->addAction(QStringLiteral("删除移动号码"), this, [this] { DeleteCarrier(Carrier::Mobile); });
    m_listMenu->addAction(QStringLiteral("删除联通号码"), this, [this] { DeleteCarrier(Carrier::Unicom); });
    m_listMenu->addAction(QStringLiteral("删除电信号码"), this, [this] { DeleteCarrier(Carrier::Telecom); });
    m_listOps->setMenu(m_listMenu);

    auto* typed = new QHBoxLayout;
    typed->addWidget(new QLabel(QStringLiteral("输入号码:"), this));
    typed->addWidget(m_number, 1);

    auto* listButtons = new QGridLayout;
    listButtons->addWidget(m_load, 0, 0);
    listButtons->addWidget(m_addCard, 0, 1);
    listButtons->addWidget(m_listOps, 0, 2);
    listButtons->addWidget(m_delete, 1, 0);
    listButtons->addWidget(m_clear, 1, 1);

    // The statics of the original form are captions only: their numbers never change.
    auto* stats = new QGroupBox(QStringLiteral("号码统计"), this);
    auto* statsLayout = new QHBoxLayout(stats);
    statsLayout->addWidget(m_countLabel);
    statsLayout->addWidget(new QLabel(QStringLiteral("移动  [0]"), stats));
    statsLayout->addWidget(new QLabel(QStringLiteral("小灵通[0]"), stats));
    statsLayout->addStretch(1);

    auto* right = new QVBoxLayout;
    right->addLayout(typed);
    right->addWidget(m_list, 1);
    right->addLayout(listButtons);
    right->addWidget(stats);

    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 3);
    main->addLayout(right, 2);

    // This connection comes before the SaveDraft one, so an over-limit edit is rolled back first.
    // The rollback's own textChanged reaches only SaveDraft, because OnContentChanged returns
    // early, and then the original signal's SaveDraft reads the restored text, so the draft never
    // holds the refused text.
    connect(m_content, &QPlainTextEdit::textChanged, this, &CMessageSendEx::OnContentChanged);
    connect(m_salutation, &QCheckBox::toggled, this, &CMessageSendEx::OnPlaceholderToggled);
    connect(m_name, &QCheckBox::toggled, this, &CMessageSendEx::OnPlaceholderToggled);
    connect(m_scheduled, &QCheckBox::toggled, this, &CMessageSendEx::OnScheduledToggled);
    // Only the person's click switches the request mode (the screen sets the box itself too).
    connect(m_authorisation, &QCheckBox::clicked, this, &CMessageSendEx::OnAuthorisationClicked);
    connect(m_number, &QLineEdit::returnPressed, this, &CMessageSendEx::TakeTypedNumber);
    connect(m_send, &QPushButton::clicked, this, &CMessageSendEx::Send);
    connect(m_preview, &QPushButton::clicked, this, &CMessageSendEx::Preview);
    connect(m_load, &QPushButton::clicked, this, &CMessageSendEx::LoadNumbers);
    connect(m_delete, &QPushButton::clicked, this, &CMessageSendEx::DeleteSelected);
    connect(m_clear, &QPushButton::clicked, this, &CMessageSendEx::ClearAll);
    connect(m_addCard, &QPushButton::clicked, this, &CMessageSendEx::addCardRequested);
    connect(m_phrase, &QPushButton::clicked, this, &CMessageSendEx::InsertPhrase);

    // Every change of the message, its options or the typed number goes into the draft.
    connect(m_content, &QPlainTextEdit::textChanged, this, &CMessageSendEx::SaveDraft);
    connect(m_number, &QLineEdit::textChanged, this, &CMessageSendEx::SaveDraft);
    // The authorisation box is not in this list; OnAuthorisationClicked saves the draft itself.
    for (QCheckBox* box : {m_salutation, m_name, m_scheduled})
        connect(box, &QCheckBox::toggled, this, &CMessageSendEx::SaveDraft);
    connect(m_date, &QDateEdit::dateChanged, this, &CMessageSendEx::SaveDraft);
    connect(m_time, &QTimeEdit::timeChanged, this, &CMessageSendEx::SaveDraft);
}

// A null draft detaches: SaveDraft then does nothing and folder rows go to the screen's own
// vector. A draft already marked saved is loaded into the controls, and SaveDraft then writes the
// state back, so a fresh draft starts out as a copy of the screen with saved set.
void CMessageSendEx::UseDraft(SendDraft* draft) {
    m_draft = draft;
    if (!m_draft) return;
    if (m_draft->saved) RestoreDraft();
    SaveDraft();
}

void CMessageSendEx::RestoreDraft() {
    // While restoring, SaveDraft is blocked: each setChecked and setText below emits a signal, and
    // saving then would overwrite the draft's remaining fields with the old control values before
    // they are restored.
    m_restoring = true;
    // An account held to a fixed text keeps the text the screen was given.
    const bool fixedText = !RestrictedContent(m_ctx, m_authorisation->isChecked(), m_ctx.authorisation.WContent).content.empty();
    if (!fixedText) SetContent(m_draft->content.toStdString());
    // Salutation and name exclude each other: the toggles keep the other box's state right.
    m_salutation->setChecked(m_draft->bySalutation);
    m_name->setChecked(m_draft->byName && !m_draft->bySalutation);
    m_scheduled->setChecked(m_draft->scheduled);
    if (m_draft->date.isValid()) m_date->setDate(m_draft->date);
    if (m_draft->time.isValid()) m_time->setTime(m_draft->time);
    // Called directly because setChecked emits toggled only on a change; when the box already had
    // the draft's state, the date and time enabling is still brought in line.
    OnScheduledToggled(m_scheduled->isChecked());
    m_number->setText(m_draft->typedNumber);
    m_restoring = false;
    // A final recount after all options are back, since the placeholder boxes change the counted
    // length.
    Recount();
}

// The date and time are stored even when scheduling is off, so they come back as last chosen.
void CMessageSendEx::SaveDraft() {
    if (!m_draft || m_restoring) return;
    m_draft->saved = true;
    m_draft->content = m_content->toPlainText();
    m_draft->typedNumber = m_number->text();
    m_draft->bySalutation = m_salutation->isChecked();
    m_draft->byName = m_name->isChecked();
    m_draft->scheduled = m_scheduled->isChecked();
    m_draft->date = m_date->date();
    m_draft->time = m_time->time();
}

void CMessageSendEx::FirstShow() {
    // The order matters because the last SetContent wins: the hint first, then the trial text for
    // a trial account, then the request text when the authorisation box starts checked. Each
    // SetContent recounts.
    const MessageRuleValues rules = m_ctx.RuleValues();
    SetContent(kContentHint);
    // A trial account may send only the fixed trial text.
    if (m_ctx.session.UserType == kTrialUserType && m_ctx.Branding().TrilSMSKG == "1") SetContent(m_ctx.Branding().TrilSMS);

    // The signature always goes with the message and always counts; the box shows that.
    m_signature->setChecked(!rules.SignName.empty());
    m_signature->setEnabled(false);
    m_signature->setToolTip(QStringLiteral("签名总是随短信发送"));
    // "请求授权" belongs to white-list accounts; it starts in the session's request mode, and
    // then the content is the authorisation-request text.
    m_authorisation->setVisible(WhiteList());
    m_authorisation->setEnabled(WhiteList());
    m_authorisation->setChecked(WhiteList() && m_ctx.session.AskAuthorisation);
    if (m_authorisation->isChecked()) SetContent(m_ctx.authorisation.WContent);
    RefreshRecipients();
}

// The first show skips the refresh because FirstShow already filled the list; each later show
// rebuilds it from the shared recipients vector, which may have changed while the screen was
// hidden.
void CMessageSendEx::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shown) RefreshRecipients();
    m_shown = true;
}

// ---------------------------------------------------------------- content and counts

void CMessageSendEx::InsertPhrase() {
    CInsertMessageDialog dialog(m_ctx, m_ui, this);
    if (dialog.exec() == QDialog::Accepted) UsePhrase(dialog.Chosen());
}

void CMessageSendEx::UsePhrase(const QString& text) {
    // The phrase replaces the message; the counts follow.
    SetContent(text.toStdString());
}

bool CMessageSendEx::WhiteList() const { return m_ctx.session.UserType == kWhiteListUserType; }

// Either box counts as a placeholder; the length limit and the counts both depend on it.
bool CMessageSendEx::Placeholder() const { return m_salutation->isChecked() || m_name->isChecked(); }

std::string CMessageSendEx::Content() const { return m_content->toPlainText().toStdString(); }

// m_settingText keeps OnContentChanged from treating text set by code as an edit, so it is
// accepted at any length and becomes m_acceptedText, the base the next rollback returns to.
void CMessageSendEx::SetContent(const std::string& text) {
    m_settingText = true;
    m_content->setPlainText(Q(text));
    m_settingText = false;
    m_acceptedText = m_content->toPlainText();
    Recount();
}

void CMessageSendEx::OnContentChanged() {
    if (m_settingText) return;
    const QString text = m_content->toPlainText();
    const int limit = ContentLimit(Placeholder(), m_ctx.RuleValues());
    // An edit that makes the content longer than the limit is undone, as a limited box refuses it.
    if (text != QString::fromUtf8(kContentHint) && text.size() > limit && text.size() > m_acceptedText.size()) {
        // The cursor goes back to where the insertion began. Example: 68 accepted characters,
        // limit 70, five pasted at position 10 give 73 characters with the cursor at 15; 15 - (73
        // - 68) = 10. The result is then clamped between 0 and the restored length.
        const int position = std::max(0, m_content->textCursor().position() - int(text.size() - m_acceptedText.size()));
        m_settingText = true;
        m_content->setPlainText(m_acceptedText);
        m_settingText = false;
        QTextCursor cursor = m_content->textCursor();
        cursor.setPosition(std::min(position, int(m_acceptedText.size())));
        m_content->setTextCursor(cursor);
        return;
    }
    m_acceptedText = text;
    Recount();
}

// ScreenLength gives the counted length for the current options and rules. ScreenParts also takes
// the recipients, so the parts label is recomputed after list changes as well as text changes. The
// first number shown is the per-part length from the rules.
void CMessageSendEx::Recount() {
    const MessageRuleValues rules = m_ctx.RuleValues();
    const std::string content = Content();
    m_currentLength = ScreenLength(content, Placeholder(), rules);
    m_lengthLabel->setText(QStringLiteral("单条长度%1,当前长度%2 签名：%3")
                               .arg(rules.LongSMSLen)
                               .arg(m_currentLength)
                               .arg(Q(rules.SignName)));
    m_partsLabel->setText(QStringLiteral("条数[%1]").arg(ScreenParts(content, m_currentLength, m_recipients, rules)));
    m_countLabel->setText(QStringLiteral("数量[%1]").arg(m_recipients.size()));
}

void CMessageSendEx::OnPlaceholderToggled() {
    // Salutation and name share the one placeholder: either one, never both.
    m_name->setEnabled(!m_salutation->isChecked());
    m_salutation->setEnabled(!m_name->isChecked());
    Recount();
}

// Only the enabling changes; the chosen date and time are kept while off.
void CMessageSendEx::OnScheduledToggled(bool on) {
    m_date->setEnabled(on);
    m_time->setEnabled(on);
}

void CMessageSendEx::OnAuthorisationClicked(bool on) {
    // The request text goes into the box (or the box empties), the mode and the service follow,
    // and the numbers chosen so far leave the list: the two modes pick from different contacts.
    SetAuthorisationRequestMode(m_ctx, m_client, on);
    SetContent(on ? m_ctx.authorisation.WContent : std::string());
    m_recipients.clear();
    FolderRows().clear();
    m_list->clear();
    Recount();
    SaveDraft();
}

// RestrictedContent decides whether the account is held to a fixed text; an empty text means free
// editing, and the result is false. With always false (Preview), it acts only when the trimmed
// content differs from the fixed text. With always true (any key or click in the box), it resets
// the text and shows the reason every time. True means the text was reset and the caller should
// stop.
bool CMessageSendEx::EnforceFixedContent(bool always) {
    const FixedContent fixed = RestrictedContent(m_ctx, m_authorisation->isChecked(), m_ctx.authorisation.WContent);
    if (fixed.content.empty()) return false;
    if (!always && TrimBlanks(Content()) == fixed.content) return false;
    SetContent(fixed.content);
    Inform(m_ui, fixed.message);
    return true;
}

bool CMessageSendEx::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_content || watched == m_content->viewport()) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // Entering the box clears the hint so the person types into an empty box; any other
            // text is left as it is.
            if (m_content->toPlainText() == QString::fromUtf8(kContentHint)) SetContent(std::string());
            break;
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A restricted account cannot edit: the fixed text comes back with the reason.
            if (EnforceFixedContent(true)) return true;
            break;
        default:
            break;
        }
    }
    // Events of other objects, and events not stopped above, go on as usual.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the number list

void CMessageSendEx::AddRow(const std::string& number, const std::string& name) {
    auto* item = new QListWidgetItem(Q(name.empty() ? number : name), m_list);
    item->setData(Qt::UserRole, Q(number));
    item->setToolTip(Q(number));
}

// Folder rows carry no number: "删除" passes them by and only clearing the list removes them.
void CMessageSendEx::AddFolderRow(const QString& text) {
    auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirIcon), text, m_list);
    item->setData(Qt::UserRole + 1, true);
}

// A null item counts as not a folder row.
bool CMessageSendEx::IsFolderRow(const QListWidgetItem* item) { return item && item->data(Qt::UserRole + 1).toBool(); }

// With a draft, the folder rows live in it and last as long as it does; without one, a vector
// owned by the screen is created on first use.
std::vector<SendFolderRow>& CMessageSendEx::FolderRows() {
    if (m_draft) return m_draft->folderRows;
    if (!m_ownFolderRows) m_ownFolderRows = std::make_unique<std::vector<SendFolderRow>>();
    return *m_ownFolderRows;
}

void CMessageSendEx::FillRows() {
    const auto names = ContactNames(m_ctx.db);
    // A folder row keeps the numbers still in the list; one left with none has gone with them.
    const std::unordered_set<std::string> listed(m_recipients.begin(), m_recipients.end());
    std::unordered_set<std::string> underFolders;
    std::vector<SendFolderRow>& folders = FolderRows();
    for (auto it = folders.begin(); it != folders.end();) {
        // Example: a folder holding A, B and C after B left the recipients keeps A and C; once all
        // three are gone the folder row is dropped.
        std::erase_if(it->numbers, [&](const std::string& n) { return !listed.count(n); });
        if (it->numbers.empty()) {
            it = folders.erase(it);
            continue;
        }
        underFolders.insert(it->numbers.begin(), it->numbers.end());
        ++it;
    }
    // Repainting is held off while the whole list is rebuilt row by row.
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    for (const std::string& n : m_recipients) {
        // A number under a folder is shown only through its folder row. The others get one row
        // each in recipients order, and the folder rows follow them.
        if (underFolders.count(n)) continue;
        const auto it = names.find(n);
        AddRow(n, it == names.end() ? std::string() : it->second);
    }
    for (const SendFolderRow& f : folders) AddFolderRow(f.text);
    m_list->setUpdatesEnabled(true);
}

// The pairs are (name, number). Empty numbers, and numbers already listed or repeated earlier in
// the same batch, are skipped (insert reports them). Rows are appended without a rebuild, so the
// existing rows stay.
void CMessageSendEx::AddCardNumbers(const std::vector<std::pair<std::string, std::string>>& cards) {
    m_ui.SetStatusText("正在从名片夹添加号码....");
    std::unordered_set<std::string> listed(m_recipients.begin(), m_recipients.end());
    m_list->setUpdatesEnabled(false);
    for (const auto& [name, number] : cards) {
        if (number.empty() || !listed.insert(number).second) continue;
        AddRow(number, name);
        m_recipients.push_back(number);
    }
    m_list->setUpdatesEnabled(true);
    m_ui.SetStatusText("从名片夹添加号码完成");
    Recount();
}

// Only the first folder of a batch claims numbers: those in the recipients that have neither their
// own row nor a folder. Example: recipients A, B, C with a row for A only and no folders give the
// first folder B and C. Later folders of the same batch start empty, and the next FillRows drops
// them.
void CMessageSendEx::AddFolderRows(const std::vector<std::pair<std::string, std::string>>& folders) {
    std::unordered_set<std::string> shown;
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem* item = m_list->item(row);
        if (!IsFolderRow(item)) shown.insert(item->data(Qt::UserRole).toString().toStdString());
    }
    std::unordered_set<std::string> underFolders;
    for (const SendFolderRow& f : FolderRows()) underFolders.insert(f.numbers.begin(), f.numbers.end());
    bool first = true;
    for (const auto& folder : folders) {
        SendFolderRow entry;
        entry.text = Q(folder.first);
        if (first)
            for (const std::string& n : m_recipients)
                if (!shown.count(n) && !underFolders.count(n)) entry.numbers.push_back(n);
        first = false;
        AddFolderRow(entry.text);
        FolderRows().push_back(std::move(entry));
    }
    Recount();
}

void CMessageSendEx::RefreshRecipients() {
    if (m_sending) return;  // the send works on its own copy; the screen refills after it
    FillRows();
    Recount();
}

// AddTypedNumber checks the text and adds it to the recipients on success; a refusal with an empty
// message ends quietly. The field is cleared only on success, so a refused number can be corrected
// in place.
void CMessageSendEx::TakeTypedNumber() {
    if (WhiteList()) {
        Inform(m_ui, "白名单用户，不能直接录入号码发送！");
        return;
    }
    const std::string typed = m_number->text().toStdString();
    std::string message;
    if (!AddTypedNumber(m_recipients, typed, message)) {
        if (!message.empty()) Inform(m_ui, message);
        return;
    }
    // After a success the code takes the last recipient as the number just added and looks up its
    // contact name for the row.
    const std::string& number = m_recipients.back();
    AddRow(number, ContactName(m_ctx.db, number));
    m_number->clear();
    Recount();
}

void CMessageSendEx::LoadNumbers() {
    // White-list accounts add numbers only from the card folder, never from a file or by typing.
    if (WhiteList()) {
        Inform(m_ui, "白名单用户用户必须先导入手机号码到名片管理里面再添加名片发送");
        return;
    }
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("请选择要加载的文件名"), QString(),
                                                      QStringLiteral("文本文档 (*.txt);;Excel Files (*.xls *.xlsx)"));
    if (!path.isEmpty()) LoadNumbersFrom(path);
}

void CMessageSendEx::LoadNumbersFrom(const QString& path) {
    // The check is repeated because this method is public and can be called without going through
    // LoadNumbers.
    if (WhiteList()) {
        Inform(m_ui, "白名单用户用户必须先导入手机号码到名片管理里面再添加名片发送");
        return;
    }
    // The extension chooses the reader: a workbook, else a text file.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool workbook = suffix == QLatin1String("xls") || suffix == QLatin1String("xlsx");
    NumberFilterResult result;
    std::string error;
    bool read = false;
    if (workbook) {
        m_ui.SetStatusText("正在从Excel表格加载数据.....");
        read = ReadNumberWorkbook(path.toStdString(), result, error, m_recipients);
    } else {
        m_ui.SetStatusText("正在从文件加载数据.....");
        read = ReadNumberFile(path.toStdString(), result, error, m_recipients);
    }
    // The status text is cleared and the reader's error is shown; the recipients are left to the
    // reader call above.
    if (!read) {
        m_ui.SetStatusText("");
        Inform(m_ui, error);
        return;
    }
    // The accepted numbers are merged into the recipients, then the list is rebuilt, which keeps
    // the folder rows that still have numbers.
    MergeNumbers(m_recipients, result.taken);
    FillRows();
    m_ui.SetStatusText("数据加载完成");
    Recount();
    Inform(m_ui, "您已成功导入文件中的有效号码!");
}

void CMessageSendEx::DeleteSelected() {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        Inform(m_ui, "请选择一项再删除!");
        return;
    }
    // From the last row to the first; only rows holding an 11-digit number go.
    int removed = 0;
    // Walking from the last row keeps the indexes of the rows not yet visited valid while takeItem
    // removes rows.
    for (int row = m_list->count() - 1; row >= 0; --row) {
        QListWidgetItem* item = m_list->item(row);
        if (!item->isSelected()) continue;
        const std::string number = item->data(Qt::UserRole).toString().toStdString();
        if (!IsDeletableNumber(number)) continue;
        // Only the first matching recipient is erased.
        const auto it = std::find(m_recipients.begin(), m_recipients.end(), number);
        if (it != m_recipients.end()) m_recipients.erase(it);
        delete m_list->takeItem(row);
        ++removed;
    }
    // No row removed means every selected row was a folder row or held a number that
    // IsDeletableNumber refuses.
    if (removed == 0) Inform(m_ui, "当存在直接添加整个目录的操作时，不能直接删除目录 需清空后再重新添加!");
    Recount();
}

void CMessageSendEx::ClearAll() {
    // Nothing is cleared unless the person confirms; the folder rows go along with the numbers.
    if (!m_ui.DestructiveQuestion("您确认要清除所有添加的手机号码？", "询问", MsgIcon::Question)) return;
    m_recipients.clear();
    FolderRows().clear();
    m_list->clear();
    Recount();
}

void CMessageSendEx::DeleteCarrier(Carrier carrier) {
    // The rebuild after removal also drops folder rows left with no numbers.
    RemoveCarrierNumbers(m_recipients, carrier, m_ctx.RuleValues());
    RefreshRecipients();
}

void CMessageSendEx::DeletePhsNumbers() {
    RemovePhsNumbers(m_recipients);
    RefreshRecipients();
}

void CMessageSendEx::ExportNumbers(std::optional<Carrier> carrier) {
    // Checked before the file dialog, so an empty list never opens it; ExportNumbersTo repeats the
    // check because it can be called directly.
    if (m_recipients.empty()) {
        Inform(m_ui, "没有可导出的手机号码!");
        return;
    }
    QFileDialog dialog(this, QStringLiteral("输入要导入的文件名"), QString(), QStringLiteral("文本文档 Files (*.txt)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    ExportNumbersTo(dialog.selectedFiles().first(), carrier);
}

void CMessageSendEx::ExportNumbersTo(const QString& path, std::optional<Carrier> carrier) {
    if (m_recipients.empty()) {
        Inform(m_ui, "没有可导出的手机号码!");
        return;
    }
    const std::vector<std::string> numbers =
        carrier ? CarrierNumbers(m_recipients, *carrier, m_ctx.RuleValues()) : m_recipients;
    if (!WriteNumberFile(path.toStdString(), numbers)) {
        Inform(m_ui, "创建导出文件失败!");
        return;
    }
    Inform(m_ui, "导出手机号码列表完成!");
}

// ---------------------------------------------------------------- sending

void CMessageSendEx::Send() {
    // m_sending stops a second send while the engine runs, and it also makes RefreshRecipients
    // leave the list alone meanwhile.
    if (m_sending) return;
    NormalSendInput in;
    in.content = Content();
    in.numbers = m_recipients;
    in.bySalutation = m_salutation->isChecked();
    in.byName = m_name->isChecked();
    in.scheduled = m_scheduled->isChecked();
    const QDate d = m_date->date();
    const QTime t = m_time->time();
    // The minute shown, seconds 0: the time checked and sent is the one the person sees.
    in.at = DateTime{d.year(), d.month(), d.day(), t.hour(), t.minute(), 0};
    in.askAuthorisation = m_authorisation->isChecked();
    in.authorisationMode = m_ctx.session.AskAuthorisation;
    in.authorisationText = m_ctx.authorisation.WContent;
    // The authorised count is passed only when the authorisation data was loaded; otherwise the
    // input keeps its default.
    if (m_ctx.authorisation.loaded) in.authorisedCount = m_ctx.authorisation.IcountPs;

    // The window keeps painting while the engine waits for the service; the button stays
    // off so the send cannot start twice.
    m_sending = true;
    m_send->setEnabled(false);
    const NormalSendOutcome out = NormalSend(m_ctx, m_client, m_ui, in, Now());
    m_send->setEnabled(true);
    m_sending = false;

    // Text the outcome asks to put back replaces the box; SetContent recounts, and its textChanged
    // saves the draft.
    if (!out.restoreContent.empty()) SetContent(out.restoreContent);
    // For white-list accounts the box follows the request state the outcome reports.
    if (WhiteList()) m_authorisation->setChecked(out.askAuthorisation);
    if (out.engineRan) {
        // What went out leaves the list; numbers never submitted stay for a resend.
        m_recipients = out.notSubmitted;
        FillRows();
    }
    // The abnormal-number check asks the service again after every send that put numbers out
    // (also one that stopped part-way: those numbers may still be refused).
    if (out.acceptedNumbers > 0) m_ctx.abnormalCheck.OnSendCompleted(static_cast<long>(out.submittedParts));
    // After a full send the options return to their defaults. OnScheduledToggled is called
    // directly because an already unchecked box emits no toggled, and the date and time must still
    // be disabled.
    if (out.result == NormalSendResult::Sent) {
        m_salutation->setChecked(false);
        m_name->setChecked(false);
        m_scheduled->setChecked(false);
        m_salutation->setEnabled(true);
        m_name->setEnabled(true);
        OnScheduledToggled(false);
    }
    Recount();
    // sendCompleted fires only for a full send; balanceChanged and batchRecorded fire whenever the
    // engine ran, failed runs included.
    if (out.result == NormalSendResult::Sent) emit sendCompleted();
    // A send that reached the engine charged the balance (or read it back from the service),
    // also when it failed or stopped part-way.
    if (out.engineRan) emit balanceChanged();
    if (out.engineRan) emit batchRecorded();
}

void CMessageSendEx::Preview() {
    // For an account held to a fixed text whose content differs, the text is reset, the reason is
    // shown and no preview dialog opens.
    if (EnforceFixedContent(false)) return;
    CPreviewMsg dialog(m_ui, this);
    if (dialog.exec() != QDialog::Accepted) return;
    PreviewTo(dialog.Number(), dialog.Salutation());
}

// The number is trimmed before use; the balance pane is told only when the preview message was
// sent.
void CMessageSendEx::PreviewTo(const QString& number, const QString& salutation) {
    PreviewSendInput in;
    in.content = Content();
    in.number = number.trimmed().toStdString();
    in.salutation = salutation.toStdString();
    if (PreviewSend(m_ctx, m_client, m_ui, in).result == PreviewSendResult::Sent) emit balanceChanged();
}

}  // namespace dovl
