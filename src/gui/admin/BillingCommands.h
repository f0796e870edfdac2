#pragma once
// Installs the billing commands on the main frame: "帐单查询" (131, menu 32874) and the recharge
// query in its two modes (32880, 32915), which the frame runs after its own checks.
namespace dovl {

class CMainFrame;

void InstallBillingCommands(CMainFrame& frame);

}  // namespace dovl
