#pragma once
// Installs the administration commands on the main frame: "系统设置", the two backups,
// "数据还原"; the rotating copy on exit; and the stored proxy on the frame's client.
namespace dovl {

class CMainFrame;
class SessionKeeper;

void InstallAdminCommands(CMainFrame& frame, SessionKeeper& keeper);

}  // namespace dovl
