/*
 * Serves one number's history: a title from the address book, its messages newest first, and their
 * deletion after asking. Rows holds whatever the last Refresh read.
 */
#include "conversation/TalkRecords.h"

#include "UiPort.h"
#include "app/AppContext.h"
#include "store/CADORecordset.h"

namespace dovl {

std::string TalkRecords::Title() const {
    CADORecordset rs(m_ctx.db);
    std::string name;
    if (rs.Open("SELECT 姓名 FROM 用户表 WHERE 手机号码 = ?", {m_number}) && !rs.IsEOF()) name = rs.GetFieldText("姓名");
    return (name.empty() ? m_number : name) + " 的历史互动记录";
}

bool TalkRecords::Refresh() {
    // Cleared first, so a failed query leaves Rows empty rather than stale.
    m_rows.clear();
    CADORecordset rs(m_ctx.db);
    // ID DESC breaks ties between messages with the same 回复时间.
    if (!rs.Open("SELECT ID, 回复时间, 消息类型, 互动内容 FROM 短信互动表 WHERE 手机号码 = ? ORDER BY 回复时间 DESC, ID DESC",
                 {m_number}))
        return false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        TalkMessage m;
        rs.GetFieldValue("ID", m.id);
        rs.GetFieldValue("回复时间", m.time);
        m.type = rs.GetFieldText("消息类型");
        m.text = rs.GetFieldText("互动内容");
        m_rows.push_back(std::move(m));
    }
    return true;
}

bool TalkRecords::DeleteAll() {
    if (!m_ui.DestructiveQuestion("您确认要删除 [" + m_number + "] 的所有历史互动记录？", "询问")) return false;
    const bool ok = m_ctx.db.Execute("DELETE FROM 短信互动表 WHERE 手机号码 = ?", {m_number});
    if (!ok) m_ui.MessageBox("本地数据库操作失败!" + m_ctx.db.GetErrorDescription(), "提示", MsgIcon::Information);
    // Refreshed whether or not the delete worked, so Rows matches the table afterwards. The return
    // value still reports the delete itself.
    Refresh();
    return ok;
}

}  // namespace dovl
