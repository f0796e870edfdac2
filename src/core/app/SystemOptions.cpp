/*
 * Reads the single option row of 系统选项表 into a SystemOptions, field by field by column name, and
 * reports false when the query fails or returns no row, so the caller can keep its current
 * options.
 */
#include "app/SystemOptions.h"

#include "store/CADODatabase.h"
#include "store/CADORecordset.h"

namespace dovl {

bool LoadSystemOptions(CADODatabase& db, SystemOptions& options) {
    CADORecordset rs(db);
    if (!rs.Open("SELECT * FROM 系统选项表") || rs.IsEOF()) return false;
    // The row is read into a fresh object, so every field starts from the struct defaults rather
    // than the caller's old values, and the result is moved in only at the end.
    SystemOptions o;
    rs.GetFieldValue("发送生日祝福", o.SendBirthday);
    rs.GetFieldValue("检查新版本", o.CheckNewVersion);
    rs.GetFieldValue("插入分段信息", o.InsertSegmentInfo);
    rs.GetFieldValue("插入称呼", o.InsertSalutation);
    rs.GetFieldValue("记录保存期限", o.KeepDays);
    rs.GetFieldValue("开机自动运行", o.AutoRun);
    rs.GetFieldValue("清除前备份", o.BackupBeforeClear);
    rs.GetFieldValue("落款位置", o.SignaturePosition);
    rs.GetFieldValue("短信落款", o.Signature);
    rs.GetFieldValue("生日祝福内容", o.BirthdayText);
    rs.GetFieldValue("发送时间", o.BirthdaySendTime);
    options = std::move(o);
    return true;
}

}  // namespace dovl
