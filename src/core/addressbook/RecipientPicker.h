#pragma once
// The recipient picker's reading of the address book: a folder's contacts that may be sent to,
// page by page for the contact view (in 记录编号 order, keyed by the last row's 记录编号), and
// whole folders for the add commands. A folder lists the contacts it owns and those it copies
// from other folders (用户复制表); copied numbers starting with "0" are not offered.
#include <string>
#include <utility>
#include <vector>

namespace dovl {

class AppContext;
class CADORecordset;

// The status condition on 用户表 for the account: a white-list account sends to authorised
// numbers only, or, in authorisation-request mode, to numbers not asked yet; any other
// account to all but unsubscribed and invalid numbers.
std::string SendingFilter(const AppContext& ctx);
// The references of a folder the picker offers: copied numbers starting with "0" are not.
inline constexpr const char* kOfferedReferences = "手机号码 NOT LIKE '0%'";

struct PickerRow {
    std::string number;  // 手机号码
    std::string name;    // 姓名
    int recordId = 0;    // 记录编号
};

// Reads the rest of an open recordset whose first three columns are 手机号码, 姓名, 记录编号.
std::vector<PickerRow> ReadPickerRows(CADORecordset& rs);

// (name, number) as the send screen takes them.
using NamedNumber = std::pair<std::string, std::string>;

class RecipientPicker {
public:
    static constexpr int kFirstPage = 300;
    static constexpr int kNextPage = 500;

    explicit RecipientPicker(AppContext& ctx) : m_ctx(ctx) {}

    // The folder's first `limit` permitted rows; the paging key moves to the last one. False
    // when the query fails (the rows and the key stay as they were).
    bool FirstPage(int folder, int limit, std::vector<PickerRow>& rows);
    // The next `limit` permitted rows after the paging key, appended to `rows`.
    bool NextPage(int limit, std::vector<PickerRow>& rows);
    // No folder listed.
    void Reset() { m_folder = 0; m_key = 0; }
    int Folder() const { return m_folder; }
    int PagingKey() const { return m_key; }

    // Every permitted contact of a folder as (name, number), in 记录编号 order. White-list
    // accounts get the numbers only (the names stay empty).
    bool FolderContacts(int folder, std::vector<NamedNumber>& contacts);
    // Every permitted number of a folder, in 记录编号 order.
    bool FolderNumbers(int folder, std::vector<std::string>& numbers);

private:
    bool Page(int folder, int after, int limit, std::vector<PickerRow>& rows);

    AppContext& m_ctx;
    int m_folder = 0;
    int m_key = 0;
};

}  // namespace dovl
