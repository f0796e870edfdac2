#pragma once
// The contact list of the address book: the visible columns, a folder's rows a page at a time
// with the folder's total as counter, and the quick search over the whole address book.
#include <string>
#include <vector>

#include "store/SqlParam.h"

namespace dovl {

class AppContext;
class CADODatabase;
class UiPort;

// The names of the columns the list shows (名片列自定义, not hidden, in ID order).
bool VisibleContactColumns(CADODatabase& db, std::vector<std::string>& names);

struct ContactRow {
    int serial = 0;                   // 序号, from 1
    int recordId = 0;                 // 记录编号
    int folder = 0;                   // 组别 (the owner)
    std::string number;               // 手机号码
    std::vector<std::string> fields;  // display texts, one per column
};

struct FolderHit {
    int id = 0;
    std::string name;
};

class ContactList {
public:
    static constexpr int kPageSize = 500;

    ContactList(AppContext& ctx, UiPort& ui) : m_ctx(ctx), m_ui(ui) {}

    // Lists a folder: the columns, the count of the whole folder and its first `firstPage`
    // rows. Ends a search result.
    bool Fill(int folder, int firstPage = kPageSize);
    // Appends up to `limit` rows after the last one listed (0: all of them). False when the
    // query fails; adds nothing after a search or when everything is listed.
    bool NextPage(int limit = 0);
    // Quick search of `text` in `column` over the whole address book. Refuses empty text and
    // an apostrophe. An 11-digit text also finds the folders holding that number (the first
    // is the one to select) and lists that contact itself.
    bool Search(const std::string& column, const std::string& text);
    // Lists the contacts that match a search condition built elsewhere (`where` with its bound
    // values), over the whole address book; a search result like the quick search.
    bool SearchWhere(const std::string& where, const std::vector<SqlParam>& params);

    const std::vector<std::string>& Columns() const { return m_columns; }
    const std::vector<ContactRow>& Rows() const { return m_rows; }
    int Folder() const { return m_folder; }
    // The counter: the folder's total, or the number of search results.
    int Total() const { return m_total; }
    std::string CounterText() const { return "名片数：" + std::to_string(m_total); }
    bool IsSearchResult() const { return m_search; }
    // The folders holding the number of an 11-digit search, owner first.
    const std::vector<FolderHit>& SearchFolders() const { return m_hits; }
    // The 记录编号 of the last listed row (the paging key); 0 when none.
    int PagingKey() const { return m_key; }

private:
    void Reset();
    bool BuildColumns();
    bool Load(const std::string& sql, const std::vector<SqlParam>& params);
    std::string SelectList() const;

    AppContext& m_ctx;
    UiPort& m_ui;
    std::vector<std::string> m_columns;
    std::vector<std::string> m_quoted;
    std::vector<ContactRow> m_rows;
    std::vector<FolderHit> m_hits;
    int m_folder = 0;
    int m_total = 0;
    int m_key = 0;
    bool m_search = false;
};

}  // namespace dovl
