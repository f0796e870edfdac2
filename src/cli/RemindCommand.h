#pragma once
// dovl-cli remind: the task reminders of an account without a window (add, list, cancel), over
// the same core operations as the reminder page.

namespace dovl {

class AppContext;
class ConsoleUiPort;
class ServiceClient;

namespace cli {

// Parses its own options from the whole command line and runs `remind add`, `remind list` or
// `remind cancel ID...`. Returns the exit code.
int RunRemind(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, int argc, char** argv);

}  // namespace cli
}  // namespace dovl
