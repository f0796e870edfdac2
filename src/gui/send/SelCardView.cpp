/*
 * Backs the recipient picker's contact list. SelCardModel pages a folder's contacts through a
 * RecipientPicker, and SelCardView shows them in a row-selecting table whose context menu hands
 * rows to the send screen shown at the time. A folder choice calls ShowFolder, which resets the
 * model to the first page. The views' fetch requests then append pages for as long as the last
 * page came back full. Every failed query ends in the same notice box.
 */
#include "send/SelCardView.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "CMainFrame.h"
#include "QtUiPort.h"
#include "addressbook/AddressBookSql.h"
#include "send/CMessageSendEx.h"
#include "send/RecipientPickerPanes.h"

namespace dovl {

// ---------------------------------------------------------------- model

SelCardModel::SelCardModel(AppContext& ctx, QObject* parent) : QAbstractTableModel(parent), m_picker(ctx) {}

bool SelCardModel::Load(int folder) {
    std::vector<PickerRow> rows;
    // The query runs before the reset, so a failed query leaves the old rows in place. A folder of
    // 0 or less skips the query and resets the picker instead.
    if (folder > 0 && !m_picker.FirstPage(folder, RecipientPicker::kFirstPage, rows)) return false;
    beginResetModel();
    if (folder <= 0) m_picker.Reset();
    m_rows = std::move(rows);
    // Only a full first page means more may follow. For a folder of 650 with pages of 300 then
    // 500: the first 300 rows are full, so m_more is set; the next page brings 350 of 500, so it
    // is cleared.
    m_more = folder > 0 && static_cast<int>(m_rows.size()) == RecipientPicker::kFirstPage;
    endResetModel();
    return true;
}

bool SelCardModel::LoadMore() {
    // With nothing left to load, the call counts as a success.
    if (!m_more) return true;
    std::vector<PickerRow> rows;
    if (!m_picker.NextPage(RecipientPicker::kNextPage, rows)) return false;
    // m_more is updated before the empty check, so an empty page ends the paging without any
    // notice to the views.
    m_more = static_cast<int>(rows.size()) == RecipientPicker::kNextPage;
    if (rows.empty()) return true;
    const int first = static_cast<int>(m_rows.size());
    // The new rows are announced as the range after the existing ones: 300 loaded and 200 arriving
    // gives rows 300..499.
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    m_rows.insert(m_rows.end(), rows.begin(), rows.end());
    endInsertRows();
    return true;
}

int SelCardModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(m_rows.size()); }

int SelCardModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant SelCardModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
    const PickerRow& row = m_rows[static_cast<size_t>(index.row())];
    // Column 0 shows the number; any other column shows the name.
    return QString::fromStdString(index.column() == 0 ? row.number : row.name);
}

QVariant SelCardModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    return section == 0 ? QStringLiteral("手机号码") : QStringLiteral("姓名");
}

bool SelCardModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && m_more; }

void SelCardModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent) && !LoadMore()) m_more = false;  // a failing page ends the paging
}

// ---------------------------------------------------------------- view

SelCardView::SelCardView(CMainFrame& frame, QWidget* parent) : QWidget(parent), m_frame(frame) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_caption = new QLabel(QStringLiteral("名片明细清单"), this);
    m_model = new SelCardModel(frame.Context(), this);
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_caption);
    layout->addWidget(m_table, 1);
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = Menu();
        // popup returns at once, so the menu frees itself when it closes instead of here.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_table->viewport()->mapToGlobal(pos));
    });
}

// The one notice shared by every failed query of this view.
void SelCardView::Fail() { m_frame.Ui().MessageBox(kDbFailedText, kNoticeCaption, MsgIcon::Information); }

void SelCardView::ShowFolder(int folder) {
    if (!m_model->Load(folder)) Fail();
}

void SelCardView::LoadMore() {
    if (!m_model->LoadMore()) Fail();
}

QMenu* SelCardView::Menu() {
    auto* menu = new QMenu(this);
    connect(menu->addAction(QStringLiteral("添加已选中号码")), &QAction::triggered, this, &SelCardView::AddSelected);
    connect(menu->addAction(QStringLiteral("添加所有号码")), &QAction::triggered, this, &SelCardView::AddAll);
    return menu;
}

void SelCardView::AddSelected() {
    QModelIndexList rows = m_table->selectionModel()->selectedRows();
    // The selection comes back in clicking order; sorting by row hands the contacts over in list
    // order.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<NamedNumber> cards;
    for (const QModelIndex& index : rows) {
        const PickerRow& row = m_model->Row(index.row());
        cards.emplace_back(row.name, row.number);
    }
    // When no send screen is shown, the selection is dropped without a message.
    if (CMessageSendEx* screen = ShownSendScreen(m_frame)) screen->AddCardNumbers(cards);
}

void SelCardView::AddAll() {
    // A view with no folder listed adds nothing.
    if (m_model->Folder() <= 0) return;
    // A separate picker reads the whole folder anew, so contacts in pages not yet loaded are
    // included and the model's own picker is not used.
    RecipientPicker picker(m_frame.Context());
    std::vector<NamedNumber> cards;
    if (!picker.FolderContacts(m_model->Folder(), cards)) return Fail();
    if (CMessageSendEx* screen = ShownSendScreen(m_frame)) screen->AddCardNumbers(cards);
}

}  // namespace dovl
