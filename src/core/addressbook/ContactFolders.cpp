/*
 * Manages the folder table 目录表. LoadAll reads the flat rows and LoadTree nests copies of them. The
 * change methods trim and validate the name, check siblings through SiblingExists, write, and then
 * call UpdateViews with kHintAddressBook. Query failures in the change methods go through Fail,
 * which shows kDbFailedText. Each method opens its own recordset, and nothing is kept between
 * calls.
 */
#include "addressbook/ContactFolders.h"

#include <functional>

#include "UiPort.h"
#include "addressbook/AddressBookSql.h"
#include "app/AppContext.h"
#include "store/CADORecordset.h"

namespace dovl {

// Always false, so that callers can write `return Fail();`.
bool ContactFolders::Fail() {
    m_ui.MessageBox(kDbFailedText, kNoticeCaption, MsgIcon::Information);
    return false;
}

bool ContactFolders::LoadAll(std::vector<ContactFolder>& folders) {
    folders.clear();
    CADORecordset rs(m_ctx.db);
    if (!rs.Open("SELECT *  FROM 目录表 ORDER BY 目录编号")) return false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        ContactFolder f;
        rs.GetFieldValue("目录编号", f.id);
        rs.GetFieldValue("目录名称", f.name);
        rs.GetFieldValue("上级目录", f.parent);
        folders.push_back(std::move(f));
    }
    return true;
}

bool ContactFolders::LoadTree(std::vector<ContactFolder>& roots) {
    roots.clear();
    std::vector<ContactFolder> all;
    if (!LoadAll(all)) return false;
    // Children under each item in 目录编号 order; a folder whose chain never reaches a root
    // (a broken parent number) is not shown, and a cycle cannot recurse forever.
    std::function<void(ContactFolder&, int)> fill = [&](ContactFolder& item, int depth) {
        // fill at depth 65 returns before adding children. The tree therefore holds at most 66
        // levels: roots are level 0, and level-65 items have no children.
        if (depth > 64) return;
        for (const ContactFolder& f : all)
            if (f.parent == item.id && f.id != item.id) {
                // fill works on children.back() in place. That reference stays valid because the
                // next push_back on the same vector happens only after the recursive call returns.
                item.children.push_back(f);
                fill(item.children.back(), depth + 1);
            }
    };
    // The tree holds copies of the rows in `all`. Each root is filled after it has been pushed.
    for (const ContactFolder& f : all)
        if (f.parent == 0) {
            roots.push_back(f);
            fill(roots.back(), 0);
        }
    return true;
}

std::string ContactFolders::FolderName(int id) {
    CADORecordset rs(m_ctx.db);
    // A missing folder and a failed query both give "".
    if (!rs.Open("SELECT 目录名称 FROM 目录表 WHERE 目录编号 = ?", {id}) || rs.IsEOF()) return {};
    return rs.GetFieldText("目录名称");
}

bool ContactFolders::ValidName(const std::string& name) {
    if (name.empty()) {
        m_ui.MessageBox("目录名称不能为空!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    return true;
}

bool ContactFolders::SiblingExists(int parent, const std::string& name, int exceptId, bool& exists) {
    CADORecordset rs(m_ctx.db);
    // Rename passes its own number as exceptId; the other callers pass 0. False only when the
    // query fails, and `exists` is left untouched then.
    if (!rs.Open("SELECT * FROM 目录表 WHERE 上级目录 = ? AND 目录名称 = ? AND 目录编号 <> ?", {parent, name, exceptId}))
        return false;
    exists = !rs.IsEOF();
    return true;
}

bool ContactFolders::Insert(int parent, const std::string& name, int* newId) {
    // 目录全名 is written as the bare name for children as well as roots.
    if (!m_ctx.db.Execute("INSERT INTO 目录表 (目录名称, 上级目录, 目录全名 ) VALUES (?, ?, ?)", {name, parent, name})) return Fail();
    CADORecordset rs(m_ctx.db);
    int id = 0;
    // The new number is read back as the highest 目录编号 with this parent and name. If that lookup
    // fails, newId gets 0, yet the insert still counts as success.
    if (rs.Open("SELECT 目录编号 FROM 目录表 WHERE 上级目录 = ? AND 目录名称 = ? ORDER BY 目录编号 DESC", {parent, name}) && !rs.IsEOF())
        rs.GetFieldValue("目录编号", id);
    if (newId) *newId = id;
    m_ui.UpdateViews(kHintAddressBook);
    return true;
}

bool ContactFolders::NewRoot(const std::string& rawName, int* newId) {
    // Trimmed before validation, so the emptiness and sibling checks see the trimmed name.
    const std::string name = TrimText(rawName);
    if (!ValidName(name)) return false;
    bool exists = false;
    if (!SiblingExists(0, name, 0, exists)) return Fail();
    if (exists) {
        m_ui.MessageBox("已存在同名根目录!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    return Insert(0, name, newId);
}

bool ContactFolders::NewChild(int parent, const std::string& rawName, int* newId) {
    std::vector<ContactFolder> all;
    // Unlike LoadTree's caller, a load failure here is shown as a database failure.
    if (!LoadAll(all)) return Fail();
    if (all.empty()) {
        m_ui.MessageBox("请先添加根目录!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    bool known = false;
    for (const ContactFolder& f : all) known = known || f.id == parent;
    // Example: if parent 7 was deleted elsewhere, the first root in 目录编号 order is used. If no row
    // has 上级目录 0, the request is refused as if no folder existed.
    if (parent <= 0 || !known) {
        // Nothing selected (or the selection is gone): the first root.
        parent = 0;
        for (const ContactFolder& f : all)
            if (f.parent == 0) {
                parent = f.id;
                break;
            }
        if (parent == 0) {
            m_ui.MessageBox("请先添加根目录!", kNoticeCaption, MsgIcon::Information);
            return false;
        }
    }
    const std::string name = TrimText(rawName);
    if (!ValidName(name)) return false;
    bool exists = false;
    if (!SiblingExists(parent, name, 0, exists)) return Fail();
    if (exists) {
        m_ui.MessageBox("已存在同名目录!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    return Insert(parent, name, newId);
}

bool ContactFolders::Rename(int id, const std::string& rawName) {
    CADORecordset rs(m_ctx.db);
    // A non-positive id, a failed query and a missing row all show the same selection message.
    if (id <= 0 || !rs.Open("SELECT 上级目录 FROM 目录表 WHERE 目录编号 = ?", {id}) || rs.IsEOF()) {
        m_ui.MessageBox("请选择需要修改的目录!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    int parent = 0;
    rs.GetFieldValue("上级目录", parent);
    const std::string name = TrimText(rawName);
    if (!ValidName(name)) return false;
    bool exists = false;
    // Excluding the folder itself lets a rename to its current name pass.
    if (!SiblingExists(parent, name, id, exists)) return Fail();
    if (exists) {
        m_ui.MessageBox("已存在同名目录!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    if (!m_ctx.db.Execute("UPDATE 目录表 SET 目录名称 = ?, 目录全名 = ? WHERE 目录编号 = ?", {name, name, id})) return Fail();
    m_ui.UpdateViews(kHintAddressBook);
    return true;
}

bool ContactFolders::Delete(int id) {
    std::vector<ContactFolder> all;
    if (!LoadAll(all)) return Fail();
    const ContactFolder* folder = nullptr;
    for (const ContactFolder& f : all)
        if (f.id == id) folder = &f;
    if (id <= 0 || !folder) {
        m_ui.MessageBox("请选择需要删除的目录!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    // This counts every folder in the table, not only roots. With two roots, deleting one of them
    // is allowed.
    if (all.size() == 1) {
        m_ui.MessageBox("至少需要保留一个根目录！", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    for (const ContactFolder& f : all)
        if (f.parent == id && f.id != id) {
            m_ui.MessageBox("不能删除" + folder->name + " 目录！(含有子目录)", kNoticeCaption, MsgIcon::Information);
            return false;
        }
    if (!m_ui.Question("您确认要删除目录[" + folder->name + "]及目录下所有名片？", kQuestionCaption)) return false;
    // The four deletes run in one transaction and are committed only when each one succeeded. The
    // orphan sweep must follow the 用户表 delete, so that it sees the removed numbers.
    DbTransaction tx(m_ctx.db);
    if (!tx.Active()) return Fail();
    if (!m_ctx.db.Execute("DELETE FROM 目录表 WHERE 目录编号 = ?", {id}) ||
        !m_ctx.db.Execute("DELETE FROM 用户表 WHERE 组别 = ?", {id}) ||
        !m_ctx.db.Execute("DELETE FROM 用户复制表 WHERE 组别 = ?", {id}) ||
        // References other folders held to the deleted contacts go with them, so a number
        // entered again later does not reappear in those folders.
        !m_ctx.db.Execute("DELETE FROM 用户复制表 WHERE NOT EXISTS (SELECT 1 FROM 用户表 u WHERE u.手机号码 = 用户复制表.手机号码)") ||
        !tx.Commit())
        return Fail();
    m_ui.UpdateViews(kHintAddressBook);
    return true;
}

}  // namespace dovl
