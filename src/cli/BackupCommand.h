#pragma once
// dovl-cli backup and restore: copies of an account's local database and bringing groups of its
// tables back, over the same core operations as the menu commands and the restore dialog.

namespace dovl {

class AppContext;
class ConsoleUiPort;
class ServiceClient;

namespace cli {

// Parses its own options from the whole command line and runs `backup` or `restore` (the
// command word given in `verb`). Returns the exit code.
int RunBackup(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, int argc, char** argv);
int RunRestore(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, int argc, char** argv);

}  // namespace cli
}  // namespace dovl
