/*
 * Reads and edits the two-way view's groups and members in the local database, and reads
 * per-number unread counts from the message table. Each editing call first checks its input or
 * asks through the UI port. On a database failure it reports through DbFailure and returns 0 or
 * false. The reading calls fill a local vector and move it into the caller's vector only on
 * success, so a failed query leaves the caller's data untouched. Group deletion puts both deletes
 * in one transaction so that a group and its members go together.
 */
#include "conversation/TalkGroups.h"

#include "UiPort.h"
#include "addressbook/AddressBookSql.h"
#include "app/AppContext.h"
#include "send/MessageRules.h"
#include "store/CADORecordset.h"

namespace dovl {
namespace {

constexpr const char* kNotice = "提示";
constexpr const char* kQuestion = "询问";

}  // namespace

// Appends the database's own error description to a fixed failure text; this is shared by every
// editing call that fails on the database.
void TalkGroups::DbFailure() {
    m_ui.MessageBox("本地数据库操作失败!" + m_ctx.db.GetErrorDescription(), kNotice, MsgIcon::Information);
}

bool TalkGroups::Fill(std::vector<TalkGroup>& groups) {
    std::vector<TalkGroup> read;
    CADORecordset rs(m_ctx.db);
    if (!rs.Open("SELECT ID, 群组名称 FROM 互动群组表 ORDER BY ID")) return false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        TalkGroup g;
        rs.GetFieldValue("ID", g.id);
        g.name = rs.GetFieldText("群组名称");
        read.push_back(std::move(g));
    }
    // One query for all members keeps a large tree quick to fill.
    CADORecordset ms(m_ctx.db);
    if (!ms.Open("SELECT ID, 群组ID, 成员名称 FROM 互动群组成员表 ORDER BY 群组ID, ID")) return false;
    // Both queries sort by group ID, so at is a cursor that only moves forward. With groups 1 and
    // 3 and members of groups 1, 2 and 3, the member of 2 stops the cursor at group 3. It fails
    // the equality test and is skipped, and the member of 3 then lands in group 3.
    size_t at = 0;
    for (; !ms.IsEOF(); ms.MoveNext()) {
        int group = 0;
        ms.GetFieldValue("群组ID", group);
        while (at < read.size() && read[at].id < group) ++at;
        // Once the cursor has passed the last group, every remaining member has a larger group ID
        // than any group, so the loop can stop.
        if (at == read.size()) break;
        if (read[at].id != group) continue;  // a member of a group that no longer exists
        TalkMember m;
        ms.GetFieldValue("ID", m.id);
        m.number = ms.GetFieldText("成员名称");
        read[at].members.push_back(std::move(m));
    }
    groups = std::move(read);
    return true;
}

int TalkGroups::NewGroup(const std::string& name) {
    // The name is inserted as given, without the trimming and checks that RenameGroup applies.
    if (!m_ctx.db.Execute("INSERT INTO 互动群组表 (群组名称) VALUES (?)", {name})) {
        DbFailure();
        return 0;
    }
    // The new row's ID comes from the database's last-insert value, narrowed to int; 0 is what
    // callers see on failure.
    return static_cast<int>(m_ctx.db.LastInsertId());
}

bool TalkGroups::RenameGroup(int id, const std::string& name) {
    // The trimmed name is both checked and stored, so surrounding blanks never reach the table.
    const std::string trimmed = TrimText(name);
    if (trimmed.empty()) {
        m_ui.MessageBox("群组名称不能为空!", kNotice, MsgIcon::Information);
        return false;
    }
    if (trimmed.find('\'') != std::string::npos) {
        m_ui.MessageBox("群组名称不能包含[']符号!", kNotice, MsgIcon::Information);
        return false;
    }
    if (!m_ctx.db.Execute("UPDATE 互动群组表 SET 群组名称 = ? WHERE ID = ?", {trimmed, id})) {
        DbFailure();
        return false;
    }
    return true;
}

bool TalkGroups::DeleteGroup(int id, const std::string& name) {
    if (!m_ui.DestructiveQuestion("您确认要删除群组 [" + name + "] 及群组下所有成员？", kQuestion)) return false;
    DbTransaction tx(m_ctx.db);
    // Short-circuit order matters here. No delete runs unless the transaction began, the member
    // delete runs only after the group delete succeeded, and Commit is called only when both did.
    bool ok = tx.Active() && m_ctx.db.Execute("DELETE FROM 互动群组表 WHERE ID = ?", {id}) &&
              m_ctx.db.Execute("DELETE FROM 互动群组成员表 WHERE 群组ID = ?", {id}) && tx.Commit();
    if (!ok) DbFailure();
    return ok;
}

bool TalkGroups::DeleteMember(int memberId, const std::string& number) {
    if (!m_ui.DestructiveQuestion("您确认要删除 [" + number + "] 成员？", kQuestion)) return false;
    // Deletes by member ID alone; the number only fills the question text.
    if (!m_ctx.db.Execute("DELETE FROM 互动群组成员表 WHERE ID = ?", {memberId})) {
        DbFailure();
        return false;
    }
    return true;
}

int TalkGroups::AddMember(int groupId, const std::string& number) {
    const std::string n = TrimText(number);
    if (!IsValidPhoneNumber(n)) {
        m_ui.MessageBox("[" + n + "] 不是有效的手机号码，不能添加!", kNotice, MsgIcon::Information);
        return 0;
    }
    CADORecordset rs(m_ctx.db);
    // The duplicate check searches every group, not just groupId. A number already in group 5 is
    // therefore refused for group 7 too, which keeps each number in at most one group.
    if (!rs.Open("SELECT ID FROM 互动群组成员表 WHERE 成员名称 = ?", {n})) {
        DbFailure();
        return 0;
    }
    // Any row at all means the trimmed number is already a member somewhere.
    if (!rs.IsEOF()) {
        m_ui.MessageBox(n + " 已添加，不能添加重复的号码!", kNotice, MsgIcon::Information);
        return 0;
    }
    if (!m_ctx.db.Execute("INSERT INTO 互动群组成员表 (群组ID, 成员名称) VALUES (?, ?)", {groupId, n})) {
        DbFailure();
        return 0;
    }
    return static_cast<int>(m_ctx.db.LastInsertId());
}

int TalkGroups::AddMembers(int groupId, const std::vector<std::string>& numbers) {
    int added = 0;
    for (const std::string& n : numbers)
        if (AddMember(groupId, n) > 0) ++added;
    return added;
}

std::optional<MemberPlace> TalkGroups::Locate(const std::string& number) {
    CADORecordset rs(m_ctx.db);
    // The number is trimmed as AddMember stores it. A failed query and no match both give nullopt,
    // and only the first matching row is read.
    if (!rs.Open("SELECT ID, 群组ID FROM 互动群组成员表 WHERE 成员名称 = ?", {TrimText(number)}) || rs.IsEOF())
        return std::nullopt;
    MemberPlace p;
    rs.GetFieldValue("ID", p.memberId);
    rs.GetFieldValue("群组ID", p.groupId);
    return p;
}

bool TalkGroups::Unread(std::vector<UnreadCount>& numbers) {
    CADORecordset rs(m_ctx.db);
    // Counts only rows whose 是否已读 equals 0, giving one row per number in number order.
    if (!rs.Open("SELECT 手机号码, COUNT(*) AS 条数 FROM 短信互动表 WHERE 是否已读 = ? GROUP BY 手机号码 ORDER BY 手机号码", {0}))
        return false;
    std::vector<UnreadCount> read;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        UnreadCount u;
        u.number = rs.GetFieldText("手机号码");
        rs.GetFieldValue("条数", u.unread);
        read.push_back(std::move(u));
    }
    numbers = std::move(read);
    return true;
}

bool TalkGroups::Conversations(std::vector<UnreadCount>& numbers) {
    CADORecordset rs(m_ctx.db);
    // The SUM over CASE counts a number's unread rows while still listing numbers that have none
    // unread. MAX(ID) stands for the latest message, so sorting it descending puts the most recent
    // exchange first.
    if (!rs.Open("SELECT 手机号码, SUM(CASE WHEN 是否已读 = 0 THEN 1 ELSE 0 END) AS 未读, MAX(ID) AS 最后 FROM 短信互动表 "
                 "GROUP BY 手机号码 ORDER BY 最后 DESC"))
        return false;
    std::vector<UnreadCount> read;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        UnreadCount u;
        u.number = rs.GetFieldText("手机号码");
        rs.GetFieldValue("未读", u.unread);
        read.push_back(std::move(u));
    }
    numbers = std::move(read);
    return true;
}

}  // namespace dovl
