#pragma once
// dovl-cli users: the sub-accounts of an account without a window (list, add, allot, delete,
// reset a password) and the own password change, over the same core as the "用户管理" dialog.

namespace dovl {

class AppContext;
class ConsoleUiPort;
class ServiceClient;

namespace cli {

// Parses its own options from the whole command line and runs one `users` verb. Returns the
// exit code.
int RunUsers(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, int argc, char** argv);

}  // namespace cli
}  // namespace dovl
