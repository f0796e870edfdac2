#pragma once
// The member picker's reading of the address book: a folder's contacts 500 at a time in
// 记录编号 order (keyed by the last row's 记录编号), copied members joined in. A white-list
// account sees only authorised contacts, or in authorisation-request mode only new ones;
// other accounts see every contact.
#include <string>
#include <vector>

#include "addressbook/RecipientPicker.h"

namespace dovl {

class AppContext;

class TalkMemberPicker {
public:
    static constexpr int kPage = 500;

    explicit TalkMemberPicker(AppContext& ctx) : m_ctx(ctx) {}

    // The status condition for the account ("1 = 1" for accounts other than white-list ones).
    std::string StatusFilter() const;
    // The folder's first page; the key moves to its last row. False when the query fails.
    bool FirstPage(int folder, std::vector<PickerRow>& rows);
    // The next page after the key, appended. False when the query fails.
    bool NextPage(std::vector<PickerRow>& rows);
    bool HasMore() const { return m_more; }
    int Folder() const { return m_folder; }

private:
    bool Page(int folder, int after, std::vector<PickerRow>& rows);

    AppContext& m_ctx;
    int m_folder = 0;
    int m_key = 0;
    bool m_more = false;
};

}  // namespace dovl
