/*
 * Reads a folder's contacts for the member picker in keyed pages. FirstPage resets the key and
 * replaces the caller's rows. NextPage continues from the folder and key that Page last stored and
 * appends. Once a short page shows there is no more, NextPage adds nothing.
 */
#include "conversation/TalkMemberPicker.h"

#include "addressbook/AddressBookSql.h"
#include "app/AppContext.h"
#include "store/CADORecordset.h"

namespace dovl {

std::string TalkMemberPicker::StatusFilter() const {
    if (!IsWhiteListAccount(m_ctx)) return "1 = 1";
    return m_ctx.session.AskAuthorisation ? "(状态 ='新号码')" : "(状态 ='已授权')";
}

bool TalkMemberPicker::Page(int folder, int after, std::vector<PickerRow>& rows) {
    CADORecordset rs(m_ctx.db);
    const std::string sql = "SELECT TOP " + std::to_string(kPage) +
                            " 手机号码, 姓名, 记录编号 FROM 用户表 WHERE (组别 = ? OR 手机号码 IN (SELECT 手机号码 FROM "
                            "用户复制表 WHERE 组别 = ?)) AND " +
                            StatusFilter() + " AND 记录编号 > ? ORDER BY 记录编号";
    if (!rs.Open(sql, {folder, folder, after})) return false;
    std::vector<PickerRow> read = ReadPickerRows(rs);
    m_folder = folder;
    // A full page of 500 may be followed by more, while 499 rows end paging. When exactly 500
    // remain, the next call reads none and clears m_more; m_key stays, since an empty page has no
    // last row.
    m_more = static_cast<int>(read.size()) == kPage;
    if (!read.empty()) m_key = read.back().recordId;
    rows.insert(rows.end(), read.begin(), read.end());
    return true;
}

bool TalkMemberPicker::FirstPage(int folder, std::vector<PickerRow>& rows) {
    std::vector<PickerRow> read;
    m_key = 0;
    if (!Page(folder, 0, read)) return false;
    rows = std::move(read);
    return true;
}

bool TalkMemberPicker::NextPage(std::vector<PickerRow>& rows) {
    // Folder 0 means no page has been read yet. Returning true here means nothing was added, not
    // that a query ran.
    if (m_folder == 0 || !m_more) return true;
    return Page(m_folder, m_key, rows);
}

}  // namespace dovl
