#pragma once
// The option row of 系统选项表.
#include <optional>
#include <string>

#include "platform/DateTime.h"

namespace dovl {

class CADODatabase;

struct SystemOptions {
    int SendBirthday = 0;          // 发送生日祝福
    int CheckNewVersion = 0;       // 检查新版本
    int InsertSegmentInfo = 0;     // 插入分段信息
    int InsertSalutation = 0;      // 插入称呼
    int KeepDays = 0;              // 记录保存期限
    std::string Signature;         // 短信落款
    std::string BirthdayText;      // 生日祝福内容
    std::optional<DateTime> BirthdaySendTime;  // 发送时间 (only the time of day matters)
    int AutoRun = 0;               // 开机自动运行
    int BackupBeforeClear = 0;     // 清除前备份
    int SignaturePosition = 0;     // 落款位置
};

// Fills `options` from the first row of "SELECT * FROM 系统选项表"; false (options untouched)
// when the query fails or yields no row.
bool LoadSystemOptions(CADODatabase& db, SystemOptions& options);

}  // namespace dovl
