#pragma once
// The command ids of the menu, the tool bar and the tray menu.
namespace dovl {

enum CommandId : int {
    kCmdLogin = 129,              // tool bar "登录"
    kCmdUserManage = 130,         // tool bar "用户管理"
    kCmdBillQuery = 131,          // tool bar "帐单查询"
    kCmdUpgrade = 132,            // tool bar "软件升级"
    kCmdBackup = 133,             // tool bar "数据备份" (drop-down only)
    kCmdRestore = 134,            // tool bar "数据还原"
    kCmdSettings = 135,           // tool bar "系统设置"
    kCmdGuide = 136,              // tool bar "使用指南"
    kCmdBirthdayPrompt = 142,     // "显示生日祝福提示窗口"
    kCmdBackupLocal = 32816,      // "备份数据到本地" / "备份到本地"
    kCmdBackupServer = 32817,     // "备份数据到服务器" / "备份到服务器"
    kCmdMenuLogin = 32846,        // "登录 Ctrl+L": posts 129
    kCmdClearData = 32849,        // "清除数据"
    kCmdChangePassword = 32853,   // "修改密码"
    kCmdMenuSettings = 32855,     // "系统设置": posts 135
    kCmdWebSite = 32856,          // "访问企业网站(&W)", tray "岚拓网站"
    kCmdMail = 32857,             // "发邮件给我们(&E)"
    kCmdRestoreWindow = 32858,    // tray "打开鸥讯通"
    kCmdTaskSweep = 32859,        // the task-reminder sweep (no menu item)
    kCmdHistory = 32868,          // "历史记录"
    kCmdMenuRestore = 32872,      // "数据还原": posts 134
    kCmdMenuBillQuery = 32874,    // "帐单查询": posts 131
    kCmdMenuGuide = 32875,        // "使用指南"
    kCmdBillDetail = 32877,       // bill detail (no menu item)
    kCmdPurchaseQuery = 32880,    // "查询充值记录"
    kCmdWhiteListSystem = 32902,  // "自助白名单管理系统"
    kCmdPurchaseQuery2 = 32915,   // the same query in mode 2 (no menu item)
    kCmdMenuUserManage = 32917,   // "帐户管理": posts 130
    kCmdDownloadAuthorised = 32920,  // "下载已授权号码"
    kCmdAbout = 57664,            // "关于(&A)..."
    kCmdExit = 57665,             // "退出(&X)"
};

}  // namespace dovl
