#pragma once
// dovl-cli contacts: the address book of an account's local database, without a window.

namespace dovl {

class AppContext;
class ConsoleUiPort;

namespace cli {

// Parses its own options from the whole command line (global options included) and runs one
// of folders, list, add, delete. Returns the exit code.
int RunContacts(AppContext& ctx, ConsoleUiPort& ui, int argc, char** argv);

}  // namespace cli
}  // namespace dovl
