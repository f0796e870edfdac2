#pragma once
// The contact list of a folder as a table model: "序号" and the visible columns, the first 500
// rows at once and the rest of the folder when the view asks for more (scrolling to the end, or
// "下一个"), so a large folder opens at once. Also lists quick-search results, whose rows tell
// their folder in a tool tip.
#include <QAbstractTableModel>
#include <QHash>
#include <memory>

#include "addressbook/ContactList.h"

namespace dovl {

class AppContext;
class UiPort;

class ContactTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ContactTableModel(AppContext& ctx, UiPort& ui, QObject* parent = nullptr);

    // Lists a folder (0: an empty list). False when the database fails.
    bool Fill(int folder);
    // Lists the quick-search results (refusals are shown by the core). False when refused.
    bool Search(const QString& column, const QString& text);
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

private:
    QString FolderName(int id) const;

    AppContext& m_ctx;
    UiPort& m_ui;
    std::unique_ptr<ContactList> m_list;
    int m_shown = 0;         // rows the views know of
    bool m_exhausted = false;  // the last fetch added nothing: the folder holds no more rows
    mutable QHash<int, QString> m_folderNames;
};

}  // namespace dovl
