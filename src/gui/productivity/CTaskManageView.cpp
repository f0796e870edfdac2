/*
 * Shows the rows of a Reminders object with add, modify, delete, clear and cancel buttons. Every
 * change goes through m_list, then Refresh reloads it and refills the table and the record
 * counter. SetClock rebuilds m_list, so a test clock must be set before the List() reference is
 * kept. Reminder dialogs pass through RunDialog, which attaches a number picker and then calls the
 * replaceable runner.
 */
#include "productivity/CTaskManageView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "CMainFrame.h"
#include "QtUiPort.h"
#include "app/AppContext.h"
#include "productivity/CAddTaskDialog.h"
#include "productivity/CTaskNumberPicker.h"
#include "records/RecordTableHelpers.h"

namespace dovl {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CTaskManageView::CTaskManageView(CMainFrame& frame, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_runDialog([](CAddTaskDialog& d) { return d.exec(); }) {
    // Runs first, so m_list exists when Refresh runs at the end of the constructor. A null clock
    // selects the system clock.
    SetClock(nullptr);
    m_model = new QStandardItemModel(this);
    m_table = MakeRecordTable(this, m_model);
    m_counter = new QLabel(this);

    auto* buttons = new QHBoxLayout;
    auto add = [this, buttons](const QString& text, void (CTaskManageView::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(text);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    add(QStringLiteral("添加任务"), &CTaskManageView::AddTask);
    add(QStringLiteral("修改任务"), &CTaskManageView::ModifyTask);
    add(QStringLiteral("删除任务"), &CTaskManageView::DeleteTasks);
    add(QStringLiteral("清空任务"), &CTaskManageView::ClearTasks);
    add(QStringLiteral("取消任务"), &CTaskManageView::CancelTasks);
    buttons->addStretch(1);
    buttons->addWidget(m_counter);
    connect(m_table, &QTableView::doubleClicked, this, &CTaskManageView::ModifyTask);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(buttons);
    layout->addWidget(m_table, 1);
    Refresh();
}

CTaskManageView::~CTaskManageView() = default;

void CTaskManageView::SetClock(const Clock* clock) {
    m_clock = clock ? clock : &m_systemClock;
    // A new Reminders replaces the old one and drops its state. It keeps a reference to *m_clock,
    // so that clock must outlive it.
    m_list = std::make_unique<Reminders>(m_frame.Context(), m_frame.Client(), m_frame.Ui(), *m_clock);
    // True asks for the balance to be fetched, false only for it to be shown. Each request runs
    // only when the frame supplies that hook.
    m_list->refreshBalance = [this](bool fetch) {
        const FrameHooks& hooks = m_frame.Hooks();
        if (fetch && hooks.queryBalance) hooks.queryBalance();
        else if (!fetch && hooks.showBalance) hooks.showBalance();
    };
}

// Buttons are found by object name, which the constructor sets to the caption.
QPushButton* CTaskManageView::Button(const QString& text) const { return findChild<QPushButton*>(text); }

void CTaskManageView::OnUpdate(int hint) {
    // Hint 0 refreshes too, as does the sweeps' hint.
    if (hint == kHintSweep || hint == 0) Refresh();
}

void CTaskManageView::showEvent(QShowEvent* event) {
    // Refreshes on every show, so the table is current when the page comes back into view.
    QWidget::showEvent(event);
    Refresh();
}

void CTaskManageView::Refresh() {
    m_list->Refresh();
    std::vector<RecordTableRow> rows;
    // Each row carries its id, so SelectedRecordIds can map the selection back to reminders.
    for (const ReminderRow& r : m_list->Rows()) rows.push_back({r.id, {Q(r.status), Q(r.time), Q(r.numbers), Q(r.text)}});
    FillRecordTable(m_table, m_model,
                    {QStringLiteral("状态"), QStringLiteral("提醒时间"), QStringLiteral("提醒手机号码"), QStringLiteral("提醒内容")},
                    rows);
    m_counter->setText(QStringLiteral("记录条数:%1").arg(rows.size()));
}

int CTaskManageView::RunDialog(CAddTaskDialog& dialog) {
    AppContext& ctx = m_frame.Context();
    // The picker is parented to the reminder dialog and gives no numbers when cancelled.
    dialog.SetNumberPicker([this, &ctx, &dialog] {
        CTaskNumberPicker picker(ctx, m_frame.Ui(), &dialog);
        return picker.exec() == QDialog::Accepted ? picker.Chosen() : std::vector<std::string>{};
    });
    return m_runDialog(dialog);
}

void CTaskManageView::AddTask() {
    // A non-empty string is the account's reason for refusing, and it is shown before any dialog
    // opens.
    if (std::string why = ReminderAccountRefusal(m_frame.Context()); !why.empty()) {
        m_frame.Ui().MessageBox(why, "提示", MsgIcon::Information);
        return;
    }
    CAddTaskDialog dialog(m_frame.Context(), QStringLiteral("新增短信提醒"), this);
    ReminderInput start;
    // The suggested time is one hour from now with seconds set to zero; for example, 09:15:42
    // becomes 10:15:00.
    start.at = m_clock->Now().AddSeconds(3600);
    start.at.second = 0;
    dialog.SetValues(start);
    // The acceptor is true only for ReminderResult::Done. The dialog's result code is ignored, and
    // the table refreshes either way.
    dialog.SetAcceptor([this](const ReminderInput& in) { return m_list->Add(in).result == ReminderResult::Done; });
    RunDialog(dialog);
    Refresh();
}

void CTaskManageView::ModifyTask() {
    const std::vector<int> ids = SelectedRecordIds(m_table);
    // Only the first selected ID is edited. An ID that Find no longer knows counts as no
    // selection.
    const ReminderRow* row = ids.empty() ? nullptr : m_list->Find(ids.front());
    if (!row) {
        m_frame.Ui().MessageBox("请选择要修改的任务!", "提示", MsgIcon::Information);
        return;
    }
    // The lambda captures the ID by value, not the row pointer.
    const int id = row->id;
    CAddTaskDialog dialog(m_frame.Context(), QStringLiteral("修改任务提醒"), this);
    dialog.SetValues({row->at, row->numbers, row->text});
    dialog.SetAcceptor([this, id](const ReminderInput& in) { return m_list->Modify(id, in).result == ReminderResult::Done; });
    RunDialog(dialog);
    Refresh();
}

void CTaskManageView::DeleteTasks() {
    // The selection goes to Reminders as is, empty included, as it does for Cancel below.
    m_list->Delete(SelectedRecordIds(m_table));
    Refresh();
}

void CTaskManageView::ClearTasks() {
    m_list->Clear();
    Refresh();
}

void CTaskManageView::CancelTasks() {
    m_list->Cancel(SelectedRecordIds(m_table));
    Refresh();
}

}  // namespace dovl
