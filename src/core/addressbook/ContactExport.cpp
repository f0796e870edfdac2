/*
 * Checks the folder choice, exports one folder's contacts or every contact to a workbook, and
 * turns the export's outcome into a message. ExportFolder builds its field list as the fixed
 * system columns followed by each custom column that still exists in 用户表. Both exports clear
 * m_cancelled first and hand their result to Finish. Finish sets m_cancelled only for the
 * kExportCancelled error.
 */
#include "addressbook/ContactExport.h"

#include "UiPort.h"
#include "addressbook/AddressBookSql.h"
#include "addressbook/ContactFolders.h"
#include "app/AppContext.h"
#include "store/CADORecordset.h"

namespace dovl {

bool ContactExport::CheckFolder(int folder) {
    if (folder <= 0) {
        m_ui.MessageBox("请选择需要导出名片的目录!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    CADORecordset rs(m_ctx.db);
    long count = 0;
    // kInFolder is bound with the folder number twice. A failed open or read shows the database
    // failure, not "no contacts".
    if (!rs.Open(std::string("SELECT COUNT(*) FROM 用户表 WHERE ") + kInFolder, {folder, folder}) ||
        !rs.GetFieldValue(0, count)) {
        m_ui.MessageBox(kDbFailedText, kNoticeCaption, MsgIcon::Information);
        return false;
    }
    if (count == 0) {
        m_ui.MessageBox("没有可导出的名片资料!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    return true;
}

std::string ContactExport::FolderSheetName(int folder) {
    return "名片资料_" + ContactFolders(m_ctx, m_ui).FolderName(folder);
}

bool ContactExport::ExportFolder(int folder, const std::string& path, const ExportProgress& progress) {
    // Reset here so that WasCancelled reports only on this export.
    m_cancelled = false;
    // 生日 is formatted as text, so the sheet gets "yyyy-mm-dd" rather than a date value.
    std::string fields = "手机号码,姓名,称呼,性别,format(生日, 'yyyy-mm-dd') AS 生日,状态,备注";
    CADORecordset rs(m_ctx.db);
    if (!rs.Open("SELECT vwName FROM 名片列自定义 WHERE fldType = 2 AND tblName = '用户表' ORDER BY ID")) {
        m_ui.MessageBox(kDbFailedText, kNoticeCaption, MsgIcon::Information);
        return false;
    }
    std::vector<std::string> present;
    // Definitions whose column is absent from 用户表 are skipped instead of being named in the
    // SELECT.
    UserTableColumns(m_ctx.db, present);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        // Custom column names reach the statement only as bracketed identifiers.
        const std::string name = rs.GetFieldText("vwName");
        std::string quoted;
        if (HasColumn(present, name) && QuoteColumnName(name, quoted)) fields += "," + quoted;
    }
    const std::string folderName = ContactFolders(m_ctx, m_ui).FolderName(folder);
    std::string error;
    const bool ok = ExportQuery(m_ctx.db, fields, std::string("用户表 WHERE ") + kInFolder + " ORDER BY 记录编号",
                                {folder, folder}, path, "名片资料_" + folderName, error, progress);
    return Finish(ok, error, "从[" + folderName + "]导出名片资料到[" + path + "]完成！");
}

bool ContactExport::ExportAll(const std::string& path, const ExportProgress& progress) {
    m_cancelled = false;
    std::string error;
    const bool ok = ExportAllContacts(m_ctx.db, path, "名片资料", error, progress);
    return Finish(ok, error, "导出所有名片资料到[" + path + "]完成！");
}

// Success shows doneText. An error equal to kExportCancelled returns false with no message. Any
// other error is shown after the failure prefix.
bool ContactExport::Finish(bool ok, const std::string& error, const std::string& doneText) {
    if (ok) {
        m_ui.MessageBox(doneText, kNoticeCaption, MsgIcon::Information);
        return true;
    }
    if (error == kExportCancelled) {
        m_cancelled = true;
        return false;
    }
    m_ui.MessageBox("导出名片资料失败：" + error, kNoticeCaption, MsgIcon::Information);
    return false;
}

}  // namespace dovl
