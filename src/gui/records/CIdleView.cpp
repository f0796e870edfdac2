/*
 * Builds the scheduled-batch page around a ScheduledList, which holds the data and makes the
 * service calls. Each context-menu action and button calls one ScheduledList operation on the
 * table's selected IDs and then calls Refresh. Refresh reloads the list and rebuilds the table and
 * the counter from it. The two cancel actions are shared by the context menu and the cancel
 * button's drop-down. Refresh also runs when the page is shown and on some update hints. Viewing
 * details depends on an opener set from outside.
 */
#include "records/CIdleView.h"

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

#include "CMainFrame.h"
#include "FrameHooks.h"
#include "QtUiPort.h"
#include "records/RecordTableHelpers.h"

namespace dovl {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CIdleView::CIdleView(CMainFrame& frame, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_list(std::make_unique<ScheduledList>(frame.Context(), frame.Client(), frame.Ui())) {
    m_choosePath = FileDialogPathChooser(this);
    // ScheduledList can call this to refresh the balance; nothing happens when the frame has no
    // query hook.
    m_list->refreshBalance = [this] {
        if (m_frame.Hooks().queryBalance) m_frame.Hooks().queryBalance();
    };
    m_model = new QStandardItemModel(this);
    m_table = MakeRecordTable(this, m_model);
    m_counter = new QLabel(this);

    m_menu = new QMenu(this);
    auto add = [this](const QString& text, void (CIdleView::*slot)()) {
        QAction* a = m_menu->addAction(text);
        // The object name equals the caption, which is how Command finds the action later.
        a->setObjectName(text);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("复制短信内容"), &CIdleView::CopyText);
    add(QStringLiteral("删除记录"), &CIdleView::DeleteSelected);
    QAction* details = add(QStringLiteral("查看明细"), &CIdleView::ViewDetails);
    add(QStringLiteral("清除所有"), &CIdleView::ClearAll);
    add(QStringLiteral("导出记录"), &CIdleView::ExportList);
    m_menu->addSeparator();
    QAction* cancelSelected = add(QStringLiteral("取消选中定时"), &CIdleView::CancelSelected);
    QAction* cancelAll = add(QStringLiteral("取消所有定时"), &CIdleView::CancelAll);
    // Details start disabled, in the menu here and on the button below, until SetDetailOpener
    // installs an opener.
    details->setEnabled(false);
    connect(m_table, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_menu->popup(m_table->viewport()->mapToGlobal(p)); });

    auto* cancel = new QPushButton(QStringLiteral("取消发送"), this);
    auto* cancelMenu = new QMenu(cancel);
    // The same QAction objects back the cancel button's menu, so the context menu and the button
    // share one enabled state and one slot.
    cancelMenu->addAction(cancelSelected);
    cancelMenu->addAction(cancelAll);
    cancel->setMenu(cancelMenu);
    m_details = new QPushButton(QStringLiteral("查看明细"), this);
    m_details->setEnabled(false);
    connect(m_details, &QPushButton::clicked, this, &CIdleView::ViewDetails);
    auto* del = new QPushButton(QStringLiteral("删除记录"), this);
    connect(del, &QPushButton::clicked, this, &CIdleView::DeleteSelected);
    auto* clear = new QPushButton(QStringLiteral("清除所有"), this);
    connect(clear, &QPushButton::clicked, this, &CIdleView::ClearAll);
    auto* exportButton = new QPushButton(QStringLiteral("导出记录"), this);
    connect(exportButton, &QPushButton::clicked, this, &CIdleView::ExportList);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cancel, m_details, del, clear, exportButton}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_counter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(buttons);
    layout->addWidget(m_table, 1);
    Refresh();
}

CIdleView::~CIdleView() = default;

// Looks the action up by object name, which add set to the caption; a caption not in the menu
// gives null.
QAction* CIdleView::Command(const QString& text) const { return m_menu->findChild<QAction*>(text); }

void CIdleView::SetDetailOpener(std::function<void(int, const std::string&, const std::string&)> opener) {
    m_openDetails = std::move(opener);
    // Passing an empty function disables both the details button and the menu action again.
    const bool on = static_cast<bool>(m_openDetails);
    m_details->setEnabled(on);
    if (QAction* a = Command(QStringLiteral("查看明细"))) a->setEnabled(on);
}

void CIdleView::OnUpdate(int hint) {
    // Refreshes on the sweep and send-record hints, and also on hint 0.
    if (hint == kHintSweep || hint == kHintSendRecords || hint == 0) Refresh();
}

void CIdleView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Refresh();
}

void CIdleView::Refresh() {
    m_list->Refresh();
    std::vector<RecordTableRow> rows;
    // Each batch becomes a row keyed by its ID, holding status, time, the three counts and the
    // text, in the same order as the captions below.
    for (const ScheduledBatch& b : m_list->Rows())
        rows.push_back({b.id, {Q(b.status), Q(b.time), QString::number(b.submitted), QString::number(b.sent),
                               QString::number(b.failed), Q(b.text)}});
    FillRecordTable(m_table, m_model,
                    {QStringLiteral("定时状态"), QStringLiteral("时间"), QStringLiteral("已提交"), QStringLiteral("已发送"),
                     QStringLiteral("发送失败"), QStringLiteral("短信内容")},
                    rows);
    m_counter->setText(Q(m_list->CounterText()));
}

void CIdleView::CancelSelected() {
    m_list->CancelSelected(SelectedRecordIds(m_table));
    Refresh();
}

void CIdleView::CancelAll() {
    // The list's order as shown: the core walks it from the bottom.
    m_list->CancelAll();
    Refresh();
}

void CIdleView::ViewDetails() {
    // Only the first ID that SelectedRecordIds returns is opened, even when several rows are
    // selected; the list is refreshed afterwards.
    const std::vector<int> ids = SelectedRecordIds(m_table);
    if (ids.empty()) {
        m_frame.Ui().MessageBox("请选择要查看明细记录的记录!", "提示", MsgIcon::Information);
        return;
    }
    for (const ScheduledBatch& b : m_list->Rows())
        if (b.id == ids.front() && m_openDetails) m_openDetails(b.id, b.status, b.text);
    Refresh();
}

void CIdleView::DeleteSelected() {
    m_list->Delete(SelectedRecordIds(m_table));
    Refresh();
}

void CIdleView::ClearAll() {
    m_list->Clear();
    Refresh();
}

void CIdleView::CopyText() {
    std::string text;
    if (m_list->CopyText(SelectedRecordIds(m_table), text)) QApplication::clipboard()->setText(Q(text));
}

void CIdleView::ExportList() {
    // The list is reloaded first so that the empty check sees current data rather than what was
    // last displayed.
    m_list->Refresh();
    if (m_list->Rows().empty()) {
        m_list->Export({});  // says there is nothing to export
        return;
    }
    const QString path = m_choosePath(QStringLiteral("定时记录.xlsx"));
    // An empty path exports nothing.
    if (!path.isEmpty()) m_list->Export(path.toStdString());
}

}  // namespace dovl
