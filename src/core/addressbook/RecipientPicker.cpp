/*
 * Reads the send screen's recipients from one folder through OpenFolder. OpenFolder picks the
 * folder SQL depending on whether the folder has references and filters rows by status with
 * SendingFilter. Page appends rows and moves m_key to the last 记录编号 read. FirstPage restarts from
 * key 0 and restores the previous folder and key if the query fails; NextPage continues from m_key
 * once a folder is set. FolderContacts and FolderNumbers read a whole folder at once and replace
 * their output only on success.
 */
#include "addressbook/RecipientPicker.h"

#include "addressbook/AddressBookSql.h"
#include "app/AppContext.h"
#include "store/CADORecordset.h"

namespace dovl {
namespace {

// Opens `columns` of the folder's permitted rows in 记录编号 order, at most `limit` (0: all)
// after the paging key `after`, through the folder's own index and its references apart.
bool OpenFolder(AppContext& ctx, CADORecordset& rs, const std::string& columns, int folder, int limit, int after) {
    bool references = false;
    if (!FolderHasReferences(ctx.db, folder, references)) return false;
    return rs.Open(FolderPageSql(references, columns, limit, after, SendingFilter(ctx), kOfferedReferences),
                   FolderPageParams(references, limit, folder, after));
}

}  // namespace

std::string SendingFilter(const AppContext& ctx) {
    if (IsWhiteListAccount(ctx)) {
        // A white-list account that asks for authorisation gets contacts that are neither 未授权 nor
        // 已授权. Otherwise it gets 已授权 only. Other accounts exclude 退订 and 无效. The IS NULL branches
        // keep contacts with no status, which the comparisons alone would drop.
        if (ctx.session.AskAuthorisation) return "(状态<>'未授权' AND 状态<>'已授权' OR 状态 IS NULL)";
        return "状态 ='已授权'";
    }
    return "(状态<>'退订' AND 状态<>'无效' OR 状态 IS NULL)";
}

// Reads the fields by position, so the query must select the number, the name and the 记录编号 in that
// order.
std::vector<PickerRow> ReadPickerRows(CADORecordset& rs) {
    std::vector<PickerRow> rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        PickerRow row;
        rs.GetFieldValue(0, row.number);
        rs.GetFieldValue(1, row.name);
        rs.GetFieldValue(2, row.recordId);
        rows.push_back(std::move(row));
    }
    return rows;
}

bool RecipientPicker::Page(int folder, int after, int limit, std::vector<PickerRow>& rows) {
    CADORecordset rs(m_ctx.db);
    if (!OpenFolder(m_ctx, rs, "手机号码, 姓名, 记录编号", folder, limit, after)) return false;
    std::vector<PickerRow> read = ReadPickerRows(rs);
    m_folder = folder;
    // An empty page leaves the key unchanged, so the next call asks after the same key again.
    if (!read.empty()) m_key = read.back().recordId;
    rows.insert(rows.end(), read.begin(), read.end());
    return true;
}

bool RecipientPicker::FirstPage(int folder, int limit, std::vector<PickerRow>& rows) {
    std::vector<PickerRow> read;
    const int oldFolder = m_folder, oldKey = m_key;
    m_key = 0;
    if (!Page(folder, 0, limit, read)) {
        m_folder = oldFolder;
        m_key = oldKey;
        return false;
    }
    rows = std::move(read);
    return true;
}

bool RecipientPicker::NextPage(int limit, std::vector<PickerRow>& rows) {
    // Before any successful page there is no folder to continue, and that is not an error.
    if (m_folder == 0) return true;
    return Page(m_folder, m_key, limit, rows);
}

bool RecipientPicker::FolderContacts(int folder, std::vector<NamedNumber>& contacts) {
    // For a white-list account the names stay empty and only the numbers are filled.
    const bool numbersOnly = IsWhiteListAccount(m_ctx);
    CADORecordset rs(m_ctx.db);
    if (!OpenFolder(m_ctx, rs, "手机号码, 姓名", folder, 0, 0)) return false;
    std::vector<NamedNumber> read;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        NamedNumber pair;
        rs.GetFieldValue(0, pair.second);
        if (!numbersOnly) rs.GetFieldValue(1, pair.first);
        read.push_back(std::move(pair));
    }
    contacts = std::move(read);
    return true;
}

bool RecipientPicker::FolderNumbers(int folder, std::vector<std::string>& numbers) {
    CADORecordset rs(m_ctx.db);
    if (!OpenFolder(m_ctx, rs, "手机号码", folder, 0, 0)) return false;
    std::vector<std::string> read;
    for (; !rs.IsEOF(); rs.MoveNext()) read.push_back(rs.GetFieldText("手机号码"));
    numbers = std::move(read);
    return true;
}

}  // namespace dovl
