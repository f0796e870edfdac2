#pragma once
// The contact list of a folder as a table model: "序号" and the visible columns, a first page
// at once and a further page each time the view asks for more (scrolling to the end), so a
// large folder opens at once and never loads in one huge step; FetchRest loads what is left.
// Also lists quick-search results, whose rows tell their folder in a tool tip.
#include <QAbstractTableModel>
#include <QHash>
#include <memory>
#include <vector>

#include "addressbook/ContactList.h"

namespace dovl {

class AppContext;
class UiPort;

class ContactTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ContactTableModel(AppContext& ctx, UiPort& ui, QObject* parent = nullptr);

    // The rows of the first page and of every further page (positive; 500 each by default).
    void SetPageSizes(int first, int next);

    // Lists a folder (0: an empty list). False when the database fails.
    bool Fill(int folder);
    // Lists the quick-search results (refusals are shown by the core). False when refused.
    bool Search(const QString& column, const QString& text);
    // Lists the contacts matching a search condition with its bound values (advanced search).
    bool SearchWhere(const std::string& where, const std::vector<SqlParam>& params);
    void Clear();

    const ContactList& List() const { return *m_list; }
    int Folder() const { return m_list->Folder(); }
    bool IsSearchResult() const { return m_list->IsSearchResult(); }
    // "名片数：%d": the folder's total, or the number of search results.
    QString CounterText() const;
    // The number (手机号码) of a listed row.
    std::string Number(int row) const;
    int LoadedRows() const { return m_shown; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Appends every row of the folder not listed yet.
    void FetchRest();

private:
    QString FolderName(int id) const;
    void Append(int limit);

    AppContext& m_ctx;
    UiPort& m_ui;
    std::unique_ptr<ContactList> m_list;
    int m_firstPage = ContactList::kPageSize;
    int m_nextPage = ContactList::kPageSize;
    int m_shown = 0;         // rows the views know of
    bool m_exhausted = false;  // the last fetch added nothing: the folder holds no more rows
    mutable QHash<int, QString> m_folderNames;
};

}  // namespace dovl
