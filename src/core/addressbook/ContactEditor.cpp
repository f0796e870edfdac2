/*
 * Checks and writes a single contact of 用户表. Load reads a row by its number into a ContactRecord.
 * Check normalises and validates input into a Checked value that holds the trimmed number, the
 * status, the birthday string and bracketed custom columns. Add and Modify both run Check before
 * building their statement. Every refusal shows an information box through the UiPort and returns
 * false, so callers only see false. Modify also carries a number change over to 用户复制表 within one
 * transaction.
 */
#include "addressbook/ContactEditor.h"

#include "UiPort.h"
#include "addressbook/AddressBookSql.h"
#include "app/AppContext.h"
#include "platform/DateTime.h"
#include "platform/TextCodec.h"
#include "send/MessageRules.h"
#include "store/CADORecordset.h"

namespace dovl {
namespace {

// "、" separates the words and "或" comes before the last, so {"订阅","退订","无效"} gives "订阅、退订或无效".
std::string JoinWords(const std::vector<std::string>& words) {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) out += (i == 0 ? "" : (i + 1 == words.size() ? "或" : "、")) + words[i];
    return out;
}

}  // namespace

// Always false, so a check can end with `return Refuse(...)`.
bool ContactEditor::Refuse(const std::string& text) {
    m_ui.MessageBox(text, kNoticeCaption, MsgIcon::Information);
    return false;
}

// Only definitions with fldType 2 for 用户表 are read, in ID order. A definition whose vwName is no
// current column of 用户表 is skipped, so a later read or write of it cannot fail on a missing
// column.
bool ContactEditor::CustomColumns(std::vector<std::string>& names) {
    names.clear();
    std::vector<std::string> existing;
    CADORecordset rs(m_ctx.db);
    if (!UserTableColumns(m_ctx.db, existing) ||
        !rs.Open("SELECT * FROM 名片列自定义 WHERE tblName = '用户表' AND fldType = 2 ORDER BY fldType, ID"))
        return false;
    // A definition whose column is missing takes no value.
    for (; !rs.IsEOF(); rs.MoveNext())
        if (HasColumn(existing, rs.GetFieldText("vwName"))) names.push_back(rs.GetFieldText("vwName"));
    return true;
}

// `record` is reset first, so a missing number leaves it empty. An empty 性别 becomes 未知 and an
// empty 状态 the first status word. A failure of CustomColumns only leaves the custom values out; it
// does not fail the load.
bool ContactEditor::Load(const std::string& number, ContactRecord& record) {
    record = {};
    CADORecordset rs(m_ctx.db);
    if (!rs.Open("SELECT * FROM 用户表 WHERE 手机号码 = ?", {number}) || rs.IsEOF()) return false;
    rs.GetFieldValue("记录编号", record.recordId);
    rs.GetFieldValue("组别", record.folder);
    ContactInput& f = record.fields;
    f.name = rs.GetFieldText("姓名");
    f.salutation = rs.GetFieldText("称呼");
    f.number = rs.GetFieldText("手机号码");
    f.sex = rs.GetFieldText("性别");
    if (f.sex.empty()) f.sex = "未知";
    f.status = rs.GetFieldText("状态");
    if (f.status.empty()) f.status = ContactStatusChoices(IsWhiteListAccount(m_ctx)).front();
    std::string birthday;
    rs.GetFieldValue("生日", birthday, "%Y-%m-%d");
    f.birthday = birthday.substr(0, 10) == "1800-01-01" ? "" : birthday.substr(0, 10);
    f.remark = rs.GetFieldText("备注");
    std::vector<std::string> custom;
    if (CustomColumns(custom))
        for (const std::string& c : custom) f.custom.emplace_back(c, TrimText(rs.GetFieldText(c)));
    return true;
}

// `out` is reset and works on a copy of `input`. Only the number and the custom values are
// trimmed. Uniqueness is checked only when adding or when the number changes, so saving a contact
// under its own number is not refused.
bool ContactEditor::Check(const ContactInput& input, bool adding, const std::string& oldNumber, Checked& out) {
    out = {};
    out.in = input;
    ContactInput& in = out.in;
    in.number = TrimText(in.number);
    if (in.number.empty()) return Refuse("手机号码不能为空，请重新输入!");
    if (!IsValidPhoneNumber(in.number)) return Refuse("手机号码格式不正确(手机为11位1开头)，请重新输入!");
    if (adding || in.number != oldNumber) {
        CADORecordset rs(m_ctx.db);
        if (!rs.Open("SELECT * FROM 用户表 WHERE 手机号码 = ?", {in.number})) return Refuse(kDbFailedText);
        if (!rs.IsEOF()) return Refuse("手机号码已存在，请重新输入!");
    }
    bool apostrophe = ContainsApostrophe(in.salutation) || ContainsApostrophe(in.name) || ContainsApostrophe(in.remark);
    for (const auto& [column, value] : in.custom) apostrophe = apostrophe || ContainsApostrophe(value);
    if (apostrophe) return Refuse("录入内容不能包含[']符号!");

    // The dialog's field limits, for input that does not come through its boxes.
    struct Limit {
        const char* field;
        const std::string& value;
        size_t max;
    } limits[] = {{"姓名", in.name, 14}, {"称呼", in.salutation, 10}, {"备注", in.remark, 400}};
    // Limits are counted in UTF-16 units, so a 14-character Chinese name passes even though it
    // takes 42 bytes.
    for (const Limit& l : limits)
        if (Utf16Length(l.value) > l.max) return Refuse(std::string(l.field) + "不能超过" + std::to_string(l.max) + "个字!");

    if (in.sex.empty()) in.sex = "未知";
    if (in.sex != "未知" && in.sex != "男" && in.sex != "女") return Refuse("性别只能为未知、男或女!");
    const bool whiteList = IsWhiteListAccount(m_ctx);
    const std::vector<std::string> choices = ContactStatusChoices(whiteList);
    if (in.status.empty()) in.status = choices.front();
    bool known = false;
    for (const std::string& c : choices) known = known || c == in.status;
    if (!known) return Refuse("状态只能为" + JoinWords(choices) + "!");
    // For an ordinary account 订阅 is stored as NULL, which Load and ContactDisplayText turn back
    // into 订阅. A white-list account never gets NULL, so its first word is written out.
    out.nullStatus = !whiteList && in.status == "订阅";

    // With no birthday given, the stored value is the 1800-01-01 sentinel, which the display turns
    // back into an empty field.
    out.birthday = kNoBirthday;
    if (!TrimText(in.birthday).empty()) {
        auto date = ParseDateTime(TrimText(in.birthday));
        if (!date) return Refuse("生日日期格式不正确!");
        // Any time part that was parsed is dropped, so the stored birthday is the date at
        // midnight.
        date->hour = date->minute = date->second = 0;
        out.birthday = date->ToString();
    }

    std::vector<std::string> defined;
    if (!CustomColumns(defined)) return Refuse(kDbFailedText);
    // Each custom column must be one of the defined names, which are compared exactly, and must be
    // bracket-quotable. Its trimmed value may hold at most 100 UTF-16 units.
    for (const auto& [column, value] : in.custom) {
        bool found = false;
        for (const std::string& d : defined) found = found || d == column;
        std::string quoted;
        if (!found || !QuoteColumnName(column, quoted)) return Refuse("自定义列[" + column + "]不存在!");
        std::string v = TrimText(value);
        if (Utf16Length(v) > 100) return Refuse(column + "不能超过100个字!");
        out.custom.emplace_back(quoted, v);
    }
    return true;
}

// The folder must be a positive number that exists in 目录表, and this is checked before the input.
// Columns, placeholders and values are appended together, so they stay in the same order. With
// nullStatus, 状态 is left out of the INSERT.
bool ContactEditor::Add(int folder, const ContactInput& input) {
    {
        CADORecordset rs(m_ctx.db);
        if (folder <= 0 || !rs.Open("SELECT 目录编号 FROM 目录表 WHERE 目录编号 = ?", {folder}) || rs.IsEOF())
            return Refuse("请选择需要添加的目录!");
    }
    Checked c;
    if (!Check(input, true, "", c)) return false;
    std::string columns = "组别, 姓名, 称呼, 手机号码, 性别, ";
    std::string values = "?, ?, ?, ?, ?, ";
    std::vector<SqlParam> params = {folder, c.in.name, c.in.salutation, c.in.number, c.in.sex};
    if (!c.nullStatus) {
        columns += "状态, ";
        values += "?, ";
        params.emplace_back(c.in.status);
    }
    columns += "备注, 生日";
    values += "?, ?";
    params.emplace_back(c.in.remark);
    params.emplace_back(c.birthday);
    for (const auto& [quoted, value] : c.custom) {
        columns += ", " + quoted;
        values += ", ?";
        params.emplace_back(value);
    }
    if (!m_ctx.db.Execute("INSERT INTO 用户表 (" + columns + ") VALUES (" + values + ")", params)) return Refuse(kDbFailedText);
    return true;
}

// Load by the old number supplies the row's 记录编号, which the UPDATE targets, so the number itself
// may change.
bool ContactEditor::Modify(const std::string& oldNumber, const ContactInput& input) {
    ContactRecord current;
    if (oldNumber.empty() || !Load(oldNumber, current)) return Refuse("请选择要修改的名片!");
    Checked c;
    if (!Check(input, false, oldNumber, c)) return false;
    std::string sql = "UPDATE 用户表 SET 姓名 = ?, 称呼 = ?, 手机号码 = ?, 性别 = ?, 备注 = ?, 生日 = ?";
    std::vector<SqlParam> params = {c.in.name, c.in.salutation, c.in.number, c.in.sex, c.in.remark, c.birthday};
    // A white-list account's modification leaves the status as it is.
    if (!IsWhiteListAccount(m_ctx)) {
        if (c.nullStatus) {
            sql += ", 状态 = NULL";
        } else {
            sql += ", 状态 = ?";
            params.emplace_back(c.in.status);
        }
    }
    for (const auto& [quoted, value] : c.custom) {
        sql += ", " + quoted + " = ?";
        params.emplace_back(value);
    }
    sql += " WHERE 记录编号 = ?";
    params.emplace_back(current.recordId);
    DbTransaction tx(m_ctx.db);
    // Both updates commit together or not at all. Without the second update, folders that
    // reference the old number would lose the contact after a renumbering. An inactive transaction
    // refuses before anything is written.
    if (!tx.Active() || !m_ctx.db.Execute(sql, params) ||
        !m_ctx.db.Execute("UPDATE 用户复制表 SET  手机号码 = ? WHERE 手机号码 = ?", {c.in.number, oldNumber}) || !tx.Commit())
        return Refuse(kDbFailedText);
    return true;
}

}  // namespace dovl
