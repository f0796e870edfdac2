/*
 * Builds the contact list from 用户表. BuildColumns keeps the visible column definitions that still
 * exist as columns, SelectList turns their quoted names into a select list, and Load reads each
 * result row into a ContactRow. Fill and NextPage page through one folder in 记录编号 order, with
 * m_key holding the last listed id. Search and SearchWhere list matches over the whole table and
 * set m_search, which stops paging. Every entry point except NextPage starts with Reset, because
 * Load needs m_columns to match the query's leading fields, with the three row fields always last.
 */
#include "addressbook/ContactList.h"

#include <cctype>

#include "UiPort.h"
#include "addressbook/AddressBookSql.h"
#include "app/AppContext.h"
#include "store/CADORecordset.h"

namespace dovl {

// Clears `names` first, so a failed query leaves an empty list rather than stale names. Rows come
// in ID order, which is the display order.
bool VisibleContactColumns(CADODatabase& db, std::vector<std::string>& names) {
    names.clear();
    CADORecordset rs(db);
    if (!rs.Open("SELECT * FROM 名片列自定义 WHERE tblName = '用户表' AND isHide = FALSE ORDER BY ID")) return false;
    for (; !rs.IsEOF(); rs.MoveNext()) names.push_back(rs.GetFieldText("vwName"));
    return true;
}

std::string ContactList::SelectList() const {
    // The shown columns (all of them when none is defined), then what every row carries.
    std::string list;
    // Joins the quoted names with ", ", so two columns a and b give "a, b".
    for (const std::string& q : m_quoted) list += (list.empty() ? "" : ", ") + q;
    if (list.empty()) list = "*";
    // The three aliased fields always come last, even after "*", because Load reads them by
    // position after the shown columns.
    return list + ", 记录编号 AS 行_记录编号, 组别 AS 行_组别, 手机号码 AS 行_手机号码";
}

bool ContactList::Load(const std::string& sql, const std::vector<SqlParam>& params) {
    CADORecordset rs(m_ctx.db);
    if (!rs.Open(sql, params)) return false;
    // Example: five shown columns plus the three trailing fields give eight fields, so shown is 5
    // and the trailing fields are at indexes 5, 6 and 7.
    const int shown = rs.GetFieldCount() - 3;
    // With no defined columns, the headings come from the "*" result itself. Because this happens
    // only while m_columns is empty, a later NextPage does not add them again.
    if (m_quoted.empty() && m_columns.empty())
        for (int c = 0; c < shown; ++c) m_columns.push_back(rs.GetFieldName(c));
    const bool whiteList = IsWhiteListAccount(m_ctx);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        ContactRow row;
        // The serial continues across pages: after 500 loaded rows, the next page's first row gets
        // 501.
        row.serial = static_cast<int>(m_rows.size()) + 1;
        rs.GetFieldValue(shown, row.recordId);
        rs.GetFieldValue(shown + 1, row.folder);
        rs.GetFieldValue(shown + 2, row.number);
        for (int c = 0; c < shown; ++c) {
            std::string v;
            rs.GetFieldValue(c, v);
            row.fields.push_back(ContactDisplayText(m_columns[static_cast<size_t>(c)], v, whiteList));
        }
        // After the loop, m_key is the last row's 记录编号, which is the key NextPage continues from.
        // An empty result leaves it unchanged.
        m_key = row.recordId;
        m_rows.push_back(std::move(row));
    }
    return true;
}

// m_folder is kept, so NextPage relies on m_search, not the folder, to refuse paging a search
// result.
void ContactList::Reset() {
    m_rows.clear();
    m_hits.clear();
    m_columns.clear();
    m_quoted.clear();
    m_search = false;
    m_total = 0;
    m_key = 0;
}

// m_columns and m_quoted grow together and stay parallel. A failed read returns before anything is
// added.
bool ContactList::BuildColumns() {
    std::vector<std::string> names, existing;
    if (!VisibleContactColumns(m_ctx.db, names) || !UserTableColumns(m_ctx.db, existing)) return false;
    for (const std::string& n : names) {
        std::string q;
        // A definition whose column is missing, or a name no statement can carry, is not shown.
        if (!HasColumn(existing, n) || !QuoteColumnName(n, q)) continue;
        m_columns.push_back(n);
        m_quoted.push_back(q);
    }
    return true;
}

bool ContactList::Fill(int folder, int firstPage) {
    Reset();
    m_folder = folder;
    if (!BuildColumns()) return false;
    bool references = false;
    if (!FolderHasReferences(m_ctx.db, folder, references)) return false;
    CADORecordset count(m_ctx.db);
    if (!count.Open(FolderCountSql(references), FolderCountParams(references, folder)) || count.IsEOF()) return false;
    // m_total counts the whole folder, not the rows loaded, so the counter shows the full size
    // while only the first page is listed.
    count.GetFieldValue(0, m_total);
    return Load(FolderPageSql(references, SelectList(), firstPage, 0), FolderPageParams(references, firstPage, folder, 0));
}

bool ContactList::NextPage(int limit) {
    // There is nothing to append after a search or before any folder was filled, and that is not
    // treated as an error.
    if (m_search || m_folder == 0) return true;
    bool references = false;
    if (!FolderHasReferences(m_ctx.db, m_folder, references)) return false;
    // Whether the folder has references is queried again for each page instead of being kept from
    // Fill.
    return Load(FolderPageSql(references, SelectList(), limit, m_key), FolderPageParams(references, limit, m_folder, m_key));
}

// The checks run before Reset, so a refused search leaves the current list and its paging state
// untouched.
bool ContactList::Search(const std::string& column, const std::string& rawText) {
    const std::string text = TrimText(rawText);
    if (text.empty()) {
        m_ui.MessageBox("搜索内容不能为空!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    if (ContainsApostrophe(text)) {
        m_ui.MessageBox("搜索内容不能包含[']符号!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    // The searched column must be one of the list's defined columns.
    std::string quotedColumn;
    {
        CADORecordset rs(m_ctx.db);
        std::vector<std::string> existing;
        // The column must have a definition row (hidden or not), must exist in 用户表 and must be
        // quotable. Any failure, including a failed query, gives the same notice.
        if (!rs.Open("SELECT vwName FROM 名片列自定义 WHERE tblName = '用户表' AND vwName = ?", {column}) || rs.IsEOF() ||
            !UserTableColumns(m_ctx.db, existing) || !HasColumn(existing, column) || !QuoteColumnName(column, quotedColumn)) {
            m_ui.MessageBox("没有可搜索的列[" + column + "]!", kNoticeCaption, MsgIcon::Information);
            return false;
        }
    }
    Reset();
    m_search = true;
    if (!BuildColumns()) return false;

    bool elevenDigits = text.size() == 11;
    // Only exactly eleven ASCII digits pass: "13800000000" does, while ten digits or one letter
    // fail.
    for (char c : text) elevenDigits = elevenDigits && std::isdigit(static_cast<unsigned char>(c));
    bool ok;
    if (elevenDigits) {
        CADORecordset rs(m_ctx.db);
        // Collects each folder that owns the number (用户表) and each folder that references it
        // (用户复制表).
        if (!rs.Open("SELECT a.目录编号, a.目录名称 FROM 目录表 a INNER JOIN 用户表 b ON a.目录编号 = b.组别 WHERE b.手机号码 = ? "
                     "UNION ALL SELECT a.目录编号, a.目录名称 FROM 目录表 a INNER JOIN 用户复制表 b ON a.目录编号 = b.组别 "
                     "WHERE b.手机号码 = ?",
                     {text, text}))
            return false;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            FolderHit hit;
            rs.GetFieldValue(0, hit.id);
            rs.GetFieldValue(1, hit.name);
            m_hits.push_back(std::move(hit));
        }
        // The 11-digit case matches the number column exactly and ignores the chosen column.
        ok = Load("SELECT " + SelectList() + " FROM 用户表 WHERE 手机号码 = ?", {text});
    } else {
        // The column name goes in as a quoted identifier. The text is bound as a contains-pattern
        // with backslash as the escape character.
        ok = Load("SELECT " + SelectList() + " FROM 用户表 WHERE " + quotedColumn + " LIKE ? ESCAPE '\\' ORDER BY 记录编号",
                  {ContainsPattern(text)});
    }
    // The counter of a search is the number of rows found.
    m_total = static_cast<int>(m_rows.size());
    return ok;
}

// `where` is pasted into the statement as it stands; only `params` are bound.
bool ContactList::SearchWhere(const std::string& where, const std::vector<SqlParam>& params) {
    Reset();
    m_search = true;
    if (!BuildColumns()) return false;
    const bool ok = Load("SELECT " + SelectList() + " FROM 用户表 WHERE " + where + " ORDER BY 记录编号", params);
    m_total = static_cast<int>(m_rows.size());
    return ok;
}

}  // namespace dovl
