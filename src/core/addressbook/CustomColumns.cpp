/*
 * Manages the column definitions in 名片列自定义 together with the matching columns of 用户表. Add, Modify
 * and Delete first check the name: trimmed, not empty, no apostrophe, not already taken,
 * acceptable and quotable. They then run the ALTER TABLE and the definition change in one
 * DbTransaction, returning before Commit if a statement fails. CheckHiddenChange is the shared
 * hiding rule: a white-list account may not change the flag at all, and 姓名 and 手机号码 can never be
 * hidden. Refuse shows a message and returns false, and Fail does the same with the database
 * failure text.
 */
#include "addressbook/CustomColumns.h"

#include "UiPort.h"
#include "addressbook/AddressBookSql.h"
#include "app/AppContext.h"
#include "store/CADORecordset.h"

namespace dovl {
namespace {

constexpr const char* kBadNameText = "自定义列名称只能为中英文.(不能加其他符号)!";

bool NeverHidden(const std::string& name) { return name == "姓名" || name == "手机号码"; }

}  // namespace

bool CustomColumns::Refuse(const std::string& text, const std::string& caption) {
    m_ui.MessageBox(text, caption, MsgIcon::Information);
    return false;
}

bool CustomColumns::Fail() { return Refuse(kDbFailedText); }

bool CustomColumns::List(std::vector<ColumnDefinition>& columns) {
    columns.clear();
    CADORecordset rs(m_ctx.db);
    // Sorting by fldType, then ID, puts the system columns (type 1) before the custom ones (type
    // 2).
    if (!rs.Open("SELECT * FROM 名片列自定义 WHERE tblName = '用户表' ORDER BY fldType, ID")) return false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        ColumnDefinition d;
        rs.GetFieldValue("ID", d.id);
        d.name = rs.GetFieldText("vwName");
        rs.GetFieldValue("vwWidth", d.width);
        rs.GetFieldValue("fldType", d.type);
        int hidden = 0;
        // isHide is read as an integer, and any nonzero value means hidden.
        rs.GetFieldValue("isHide", hidden);
        d.hidden = hidden != 0;
        columns.push_back(std::move(d));
    }
    return true;
}

// Scans every definition; if two share a name, the last one wins. `found` is only meaningful when
// this returns true.
bool CustomColumns::Find(const std::string& name, ColumnDefinition& def, bool& found) {
    std::vector<ColumnDefinition> all;
    if (!List(all)) return false;
    found = false;
    for (const ColumnDefinition& d : all)
        if (d.name == name) {
            def = d;
            found = true;
        }
    return true;
}

bool CustomColumns::CheckHiddenChange(const std::string& name, bool hide) {
    // This rule covers showing as well as hiding.
    if (IsWhiteListAccount(m_ctx)) return Refuse(name + "白名单用户，不能使用隐藏功能!");
    if (hide && NeverHidden(name)) return Refuse(name + "不能设置为隐藏!");
    return true;
}

bool CustomColumns::Add(const std::string& rawName, int width, bool hidden) {
    const std::string name = TrimText(rawName);
    if (name.empty()) return Refuse("列显示名称不能为空!");
    if (ContainsApostrophe(name)) return Refuse("列显示名称不能包含[']符号!");
    ColumnDefinition existing;
    bool found = false;
    if (!Find(name, existing, found)) return Fail();
    if (found) return Refuse("列显示名称不能重复!");
    // The hiding rule is checked only when the new column starts hidden.
    if (hidden && !CheckHiddenChange(name, true)) return false;
    std::string quoted;
    if (!IsAcceptableColumnName(name) || !QuoteColumnName(name, quoted)) return Refuse(kBadNameText, "添加自定义列失败");
    DbTransaction tx(m_ctx.db);
    if (!tx.Active()) return Fail();
    // The database refuses a name that is already a column of 用户表.
    if (!m_ctx.db.Execute("ALTER TABLE 用户表 ADD " + quoted + " CHAR(100)")) return Refuse(kBadNameText, "添加自定义列失败");
    // fldType 2 marks the new definition as custom, and hidden is stored as 1 or 0.
    if (!m_ctx.db.Execute("INSERT INTO 名片列自定义 (vwName, vwWidth, fldType, isHide, tblName ) VALUES (?, ?, 2, ?, '用户表')",
                          {name, width, hidden ? 1 : 0}) ||
        !tx.Commit())
        return Fail();
    m_ui.MessageBox("列添加成功!", kNoticeCaption, MsgIcon::Information);
    return true;
}

bool CustomColumns::Modify(const std::string& oldName, const std::string& rawName, int width, bool hidden) {
    ColumnDefinition def;
    bool found = false;
    if (!Find(oldName, def, found)) return Fail();
    if (!found) return Refuse("请选择要修改的列!");
    // A system column's name box is read-only: it keeps its name.
    const std::string name = def.IsSystem() ? def.name : TrimText(rawName);
    if (name.empty()) return Refuse("列显示名称不能为空!");
    if (ContainsApostrophe(name)) return Refuse("列显示名称不能包含[']符号!");
    // The trimmed new name is compared with the stored one, so surrounding spaces alone do not
    // count as a rename.
    const bool renamed = name != def.name;
    if (renamed) {
        ColumnDefinition other;
        bool taken = false;
        if (!Find(name, other, taken)) return Fail();
        if (taken) return Refuse("列显示名称不能重复!");
    }
    // The hiding rule applies only when the flag actually changes.
    if (hidden != def.hidden && !CheckHiddenChange(name, hidden)) return false;
    std::string oldQuoted, newQuoted;
    // Both names are quoted before anything changes, so a bad name fails before the transaction
    // starts.
    if (renamed && (!IsAcceptableColumnName(name) || !QuoteColumnName(name, newQuoted) || !QuoteColumnName(def.name, oldQuoted)))
        return Refuse(kBadNameText, "修改自定义列失败");
    if (renamed && !m_ui.Question("修改列名称将丢失该列旧数据，是否继续？", kQuestionCaption)) return false;

    DbTransaction tx(m_ctx.db);
    if (!tx.Active()) return Fail();
    if (renamed) {
        // The new column first: a name the database refuses leaves the old column and its
        // definition as they were.
        if (!m_ctx.db.Execute("ALTER TABLE 用户表 ADD " + newQuoted + " CHAR(100)")) return Refuse(kBadNameText, "修改自定义列失败");
        // The old column's values are not copied over, which is why the question above warns about
        // losing them.
        if (!m_ctx.db.Execute("ALTER TABLE 用户表 DROP COLUMN " + oldQuoted)) return Fail();
    }
    // The definition row is found by its old name, because vwName may be changing in this same
    // statement.
    if (!m_ctx.db.Execute("UPDATE 名片列自定义 SET vwName = ?, vwWidth = ?, isHide = ? WHERE vwName = ? AND tblName = '用户表'",
                          {name, width, hidden ? 1 : 0, def.name}) ||
        !tx.Commit())
        return Fail();
    m_ui.MessageBox("列修改成功!", kNoticeCaption, MsgIcon::Information);
    return true;
}

bool CustomColumns::Delete(const std::string& name) {
    ColumnDefinition def;
    bool found = false;
    if (!Find(name, def, found)) return Fail();
    if (!found) return Refuse("请选择要删除的自定义列!");
    if (def.IsSystem()) return Refuse("只能删除自定义列!");
    std::string quoted;
    if (!QuoteColumnName(def.name, quoted)) return Fail();
    DbTransaction tx(m_ctx.db);
    // The definition row and the column go together in one transaction.
    if (!tx.Active() ||
        !m_ctx.db.Execute("DELETE FROM 名片列自定义 WHERE vwName = ? AND tblName = '用户表'", {def.name}) ||
        !m_ctx.db.Execute("ALTER TABLE 用户表 DROP COLUMN " + quoted) || !tx.Commit())
        return Fail();
    return true;
}

// Every change is checked before anything is written, so one refused change writes nothing. Names
// that match no definition are not checked, and their UPDATE changes no row.
bool CustomColumns::SaveHiddenFlags(const std::vector<std::pair<std::string, bool>>& flags) {
    std::vector<ColumnDefinition> all;
    if (!List(all)) return Fail();
    for (const auto& [name, hide] : flags)
        for (const ColumnDefinition& d : all)
            if (d.name == name && d.hidden != hide && !CheckHiddenChange(name, hide)) return false;
    DbTransaction tx(m_ctx.db);
    if (!tx.Active()) return Fail();
    // Every flag is written, including the ones that did not change.
    for (const auto& [name, hide] : flags)
        if (!m_ctx.db.Execute("UPDATE 名片列自定义 SET isHide = ? WHERE vwName = ? AND tblName = '用户表'", {hide ? 1 : 0, name}))
            return Fail();
    return tx.Commit() || Fail();
}

}  // namespace dovl
