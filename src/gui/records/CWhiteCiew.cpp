/*
 * Shows the failed numbers of the chosen filter in a record table, one page at a time. Refresh
 * reads the counters and the first page into m_rows. LoadMore appends the page after the last
 * loaded row's ID once the scroll bar reaches its end. Show then rebuilds the whole model from
 * m_rows. The radio buttons, the context menu and the buttons lead to the delete, clear, copy,
 * export and upload commands, which work through the frame's context, UI port and client and then
 * reload or reshow the list. m_more is the only guard on paging: it stays true while the last page
 * read came back full.
 */
#include "records/CWhiteCiew.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "CMainFrame.h"
#include "QtUiPort.h"
#include "app/AppContext.h"
#include "platform/DateTime.h"
#include "records/CWiteTypePort.h"

namespace dovl {
namespace {

// Converts the std::string values coming from the records layer into QStrings with
// QString::fromStdString, which reads them as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Index of the "手机号码" caption in Show's column list (序号 0, 姓名 1, 手机号码 2); CopyNumbers reads the
// selection from this column, so the two must change together.
constexpr int kNumberColumn = 2;

}  // namespace

CWhiteCiew::CWhiteCiew(CMainFrame& frame, QWidget* parent) : QWidget(parent), m_frame(frame) {
    m_choosePath = FileDialogPathChooser(this);
    // Default upload-source chooser: a modal CWiteTypePort that gives nullopt on cancel;
    // SetUploadTypeChooser can replace it.
    m_chooseType = [this]() -> std::optional<WhiteListSource::Kind> {
        CWiteTypePort dialog(this);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.Choice();
    };
    m_model = new QStandardItemModel(this);
    m_table = MakeRecordTable(this, m_model);
    m_counter = new QLabel(QStringLiteral("记录：0 条数：0"), this);

    m_notWhite = new QRadioButton(QStringLiteral("非白名单"), this);
    m_all = new QRadioButton(QStringLiteral("全部"), this);
    // The check is set before the toggled connections exist, so construction starts no extra
    // SetFilter; it matches m_filter's default.
    m_notWhite->setChecked(true);
    // Switching filters fires toggled on both buttons, one with false and one with true; only the
    // newly checked one calls SetFilter, so one switch gives one Refresh.
    connect(m_notWhite, &QRadioButton::toggled, this, [this](bool on) {
        if (on) SetFilter(FailedFilter::NotWhiteListed);
    });
    connect(m_all, &QRadioButton::toggled, this, [this](bool on) {
        if (on) SetFilter(FailedFilter::All);
    });

    m_menu = new QMenu(this);
    // Gives each action its caption as object name so Command(text) can find it again with
    // findChild.
    auto add = [this](const QString& text, void (CWhiteCiew::*slot)()) {
        QAction* a = m_menu->addAction(text);
        a->setObjectName(text);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("复制选中列号码"), &CWhiteCiew::CopyNumbers);
    add(QStringLiteral("删除记录"), &CWhiteCiew::DeleteSelected);
    add(QStringLiteral("清除所有"), &CWhiteCiew::ClearAll);
    add(QStringLiteral("清空已生成过白名单文件"), &CWhiteCiew::ClearFileMade);
    // The position arrives in viewport coordinates, so it is mapped from the viewport, not from
    // the table, before the menu pops up.
    connect(m_table, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_menu->popup(m_table->viewport()->mapToGlobal(p)); });

    // Each button also takes its caption as object name for Button(text); the menu's actions are
    // children of m_menu, not QPushButtons, so captions shared with the menu do not collide.
    auto button = [this](const QString& text, void (CWhiteCiew::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(text);
        if (slot) connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    QPushButton* exportButton = button(QStringLiteral("导出记录"), &CWhiteCiew::ExportList);
    QPushButton* upload = button(QStringLiteral("上传白名单"), &CWhiteCiew::UploadWhiteListFile);
    QPushButton* clear = button(QStringLiteral("清除所有"), &CWhiteCiew::ClearAll);
    QPushButton* del = button(QStringLiteral("删除记录"), &CWhiteCiew::DeleteSelected);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_notWhite);
    bar->addWidget(m_all);
    for (QPushButton* b : {exportButton, upload, clear, del}) bar->addWidget(b);
    bar->addStretch(1);
    bar->addWidget(m_counter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(m_table, 1);

    // Scrolled to the end: the next 500.
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // value > 0 keeps a list too short to scroll (maximum 0) from paging, and m_more stops
        // paging after a short page.
        if (m_more && value > 0 && value == m_table->verticalScrollBar()->maximum()) LoadMore();
    });
    // Fills the first page at once, so the counters and rows are there before the page is first
    // shown.
    Refresh();
}

CWhiteCiew::~CWhiteCiew() = default;

// Null when no action has that caption.
QAction* CWhiteCiew::Command(const QString& text) const { return m_menu->findChild<QAction*>(text); }
QPushButton* CWhiteCiew::Button(const QString& text) const { return findChild<QPushButton*>(text); }

void CWhiteCiew::UploadWhiteListFile() {
    // An empty chooser counts the same as a cancelled one.
    const std::optional<WhiteListSource::Kind> kind = m_chooseType ? m_chooseType() : std::nullopt;
    if (!kind) {
        // A cancelled choice still updates the status bar before returning.
        m_frame.Ui().SetStatusText("操作完成.....");
        return;
    }
    {
        // The transfer blocks the window until it ends.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The wait cursor is set before the upload and restored after it returns.
        SystemClock clock;
        UploadWhiteList(m_frame.Context(), m_frame.Client(), m_frame.Ui(), WhiteListSource::Failed(*kind), clock);
        QApplication::restoreOverrideCursor();
    }
    // Reloads after every upload that was started, since the upload may change the rows' statuses.
    Refresh();
}

void CWhiteCiew::OnUpdate(int hint) {
    // Hint 0 also reloads, along with the two named hints; any other hint is ignored.
    if (hint == kHintFailedNumbers || hint == kHintAddressBook || hint == 0) Refresh();
}

void CWhiteCiew::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Every time the page becomes visible it reads the database again, so changes made elsewhere
    // show up.
    Refresh();
}

void CWhiteCiew::SetFilter(FailedFilter filter) {
    m_filter = filter;
    // Blocks the radio buttons' signals so the setChecked calls below do not re-enter SetFilter
    // through toggled; the page then refreshes once, at the end.
    const QSignalBlocker a(m_notWhite), b(m_all);
    m_notWhite->setChecked(filter == FailedFilter::NotWhiteListed);
    m_all->setChecked(filter == FailedFilter::All);
    Refresh();
}

void CWhiteCiew::LoadCounters() {
    FailedCounters c;
    // The counters follow the current filter, like the rows.
    LoadFailedCounters(m_frame.Context().db, m_filter, c);
    m_counter->setText(Q(FailedCounterText(c)));
}

void CWhiteCiew::Refresh() {
    // No starting ID asks for the first page. m_more is true only for a full page; if the total is
    // exactly one full page, the next LoadMore gets nothing and clears it.
    LoadFailedNumbers(m_frame.Context().db, m_filter, std::nullopt, m_rows);
    m_more = m_rows.size() == static_cast<std::size_t>(kFailedPageSize);
    LoadCounters();
    Show();
}

bool CWhiteCiew::LoadMore() {
    // With nothing loaded there is no last ID to continue after.
    if (m_rows.empty()) return false;
    std::vector<FailedNumberRow> more;
    // Continues after the ID of the last row read, not after the shown sort order; on a failed
    // read m_more keeps its value.
    if (!LoadFailedNumbers(m_frame.Context().db, m_filter, m_rows.back().id, more)) return false;
    m_more = more.size() == static_cast<std::size_t>(kFailedPageSize);
    // m_more is updated before this early return, so an empty page stops further paging.
    if (more.empty()) return false;
    m_rows.insert(m_rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    Show();
    return true;
}

void CWhiteCiew::Show() {
    std::vector<RecordTableRow> rows;
    rows.reserve(m_rows.size());
    // Each row's ID goes into the table twice: as the hidden ID that SelectedRecordIds reads back,
    // and as the shown "序号" cell.
    for (const FailedNumberRow& r : m_rows)
        rows.push_back({static_cast<int>(r.id), {QString::number(r.id), Q(r.name), Q(r.number), QString::number(r.count),
                                                 Q(r.time), Q(r.status)}});
    FillRecordTable(m_table, m_model,
                    {QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("手机号码"), QStringLiteral("数量"),
                     QStringLiteral("接收时间"), QStringLiteral("状态")},
                    rows);
    // The time reads on one line ("2026-12-13 14:36"), not wrapped under its date.
    if (!rows.empty()) m_table->resizeColumnToContents(4);
}

void CWhiteCiew::DeleteSelected() {
    const std::vector<int> selected = SelectedRecordIds(m_table);
    std::vector<long> ids(selected.begin(), selected.end());
    std::vector<long> deleted;
    // Only the IDs in `deleted` leave m_rows; on failure the list stays as it is. No reload
    // follows, so the pages already loaded stay in place.
    if (!DeleteFailedNumbers(m_frame.Context(), m_frame.Ui(), ids, deleted)) return;
    // The deleted rows leave the list; what stays keeps its place.
    std::erase_if(m_rows, [&](const FailedNumberRow& r) { return std::find(deleted.begin(), deleted.end(), r.id) != deleted.end(); });
    // The counters are read again because the deletion changed them.
    LoadCounters();
    Show();
}

void CWhiteCiew::ClearAll() {
    // Reloads only when the clear reports success.
    if (ClearFailedNumbers(m_frame.Context(), m_frame.Ui())) Refresh();
}

void CWhiteCiew::ClearFileMade() {
    // Reloads only when the clear reports success, since the rows' statuses may have changed.
    if (ClearFailedNumbersFileMade(m_frame.Context(), m_frame.Ui())) Refresh();
}

void CWhiteCiew::CopyNumbers() {
    std::vector<std::string> numbers;
    // selectedRows gives one index per fully selected row, in the order the rows were selected;
    // sorting by row puts the numbers top to bottom as shown.
    QModelIndexList rows = m_table->selectionModel()->selectedRows(kNumberColumn);
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& i : rows) numbers.push_back(i.data().toString().toStdString());
    std::string text;
    // The clipboard changes only when FailedNumbersToCopy accepts the selection and builds the
    // text.
    if (FailedNumbersToCopy(m_frame.Ui(), numbers, text)) QApplication::clipboard()->setText(Q(text));
}

void CWhiteCiew::ExportList() {
    // Checks for something to export before asking for a path; an empty path means the dialog was
    // cancelled.
    if (!HasFailedNumbersToExport(m_frame.Context(), m_frame.Ui(), m_filter)) return;
    const QString path = m_choosePath(QStringLiteral("异常记录.xlsx"));
    if (!path.isEmpty()) ExportFailedNumberList(m_frame.Context(), m_frame.Ui(), m_filter, path.toStdString());
}

}  // namespace dovl
