/*
 * Presents a ContactList as a paged table. Fill starts a folder with its first page, and Search
 * and SearchWhere replace the rows with results. The views' fetch requests and FetchRest append
 * more rows through Append. m_shown is the row count the views have been told of, kept in step
 * with the list after each reset or insert. m_exhausted stops fetching once a page adds nothing.
 */
#include "widgets/ContactTableModel.h"

#include <algorithm>

#include "addressbook/ContactFolders.h"

namespace dovl {

ContactTableModel::ContactTableModel(AppContext& ctx, UiPort& ui, QObject* parent)
    : QAbstractTableModel(parent), m_ctx(ctx), m_ui(ui), m_list(std::make_unique<ContactList>(ctx, ui)) {}

void ContactTableModel::SetPageSizes(int first, int next) {
    // Sizes below 1 become 1: SetPageSizes(0, -5) gives pages of one row each.
    m_firstPage = std::max(1, first);
    m_nextPage = std::max(1, next);
}

bool ContactTableModel::Fill(int folder) {
    beginResetModel();
    m_exhausted = false;
    bool ok = true;
    m_folderNames.clear();
    // A folder of 0 or less replaces the list with a fresh one instead of querying, so the list
    // reads as empty.
    if (folder > 0) ok = m_list->Fill(folder, m_firstPage);
    else m_list = std::make_unique<ContactList>(m_ctx, m_ui);
    // m_shown is read after the fill even when the fill fails, so the views match whatever rows
    // the list holds.
    m_shown = static_cast<int>(m_list->Rows().size());
    endResetModel();
    return ok;
}

bool ContactTableModel::Search(const QString& column, const QString& text) {
    // A refused search leaves the list as it was; the core keeps its rows until it searches.
    beginResetModel();
    const bool ok = m_list->Search(column.toStdString(), text.toStdString());
    m_shown = static_cast<int>(m_list->Rows().size());
    // The folder-name cache is emptied with each new listing, so tool tips read names again from
    // the database.
    m_folderNames.clear();
    endResetModel();
    return ok;
}

bool ContactTableModel::SearchWhere(const std::string& where, const std::vector<SqlParam>& params) {
    beginResetModel();
    const bool ok = m_list->SearchWhere(where, params);
    m_shown = static_cast<int>(m_list->Rows().size());
    m_folderNames.clear();
    endResetModel();
    return ok;
}

void ContactTableModel::Clear() { Fill(0); }

QString ContactTableModel::CounterText() const { return QString::fromStdString(m_list->CounterText()); }

std::string ContactTableModel::Number(int row) const {
    // Rows outside the shown range give an empty number.
    if (row < 0 || row >= m_shown) return {};
    return m_list->Rows()[static_cast<size_t>(row)].number;
}

int ContactTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_shown; }

int ContactTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_list->Columns().size()) + 1;
}

QVariant ContactTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_shown) return {};
    const ContactRow& row = m_list->Rows()[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        // Column 0 is the serial; column c shows field c-1 of the row.
        if (index.column() == 0) return row.serial;
        const size_t c = static_cast<size_t>(index.column() - 1);
        return c < row.fields.size() ? QString::fromStdString(row.fields[c]) : QString();
    }
    // Only search results get a tool tip naming each row's folder, looked up through the cache.
    if (role == Qt::ToolTipRole && m_list->IsSearchResult())
        return QStringLiteral("名片所属目录[%1]").arg(FolderName(row.folder));
    return {};
}

QVariant ContactTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return {};
    if (section == 0) return QStringLiteral("序号");
    const size_t c = static_cast<size_t>(section - 1);
    return c < m_list->Columns().size() ? QString::fromStdString(m_list->Columns()[c]) : QVariant();
}

bool ContactTableModel::canFetchMore(const QModelIndex& parent) const {
    // More rows are fetched only for a folder listing with fewer rows shown than the list's total,
    // and only while the last fetch added something.
    return !parent.isValid() && !m_exhausted && !m_list->IsSearchResult() && m_list->Folder() > 0 &&
           m_shown < m_list->Total();
}

void ContactTableModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent)) Append(m_nextPage);
}

void ContactTableModel::FetchRest() {
    // Passes the same guard as fetchMore, so search results and empty lists are left as they are.
    if (canFetchMore({})) Append(0);
}

void ContactTableModel::Append(int limit) {
    const bool ok = m_list->NextPage(limit);
    const int now = static_cast<int>(m_list->Rows().size());
    // A failed query, or a page with no new rows, marks the list exhausted, so canFetchMore stops
    // the views asking again.
    if (!ok || now == m_shown) {
        m_exhausted = true;
        return;
    }
    // All rows new since the last notice are announced together: 500 shown and 1000 now gives rows
    // 500..999.
    beginInsertRows({}, m_shown, now - 1);
    m_shown = now;
    endInsertRows();
}

QString ContactTableModel::FolderName(int id) const {
    auto it = m_folderNames.find(id);
    // The first lookup of an id queries the folder name; later lookups come from the mutable
    // cache, which lets the const data() fill it.
    if (it == m_folderNames.end()) {
        ContactFolders folders(m_ctx, m_ui);
        it = m_folderNames.insert(id, QString::fromStdString(folders.FolderName(id)));
    }
    return it.value();
}

}  // namespace dovl
