#pragma once
// dovl-cli phrases: the phrase library of an account's local database, without a window.

namespace dovl {

class AppContext;
class ConsoleUiPort;

namespace cli {

// Parses its own options from the whole command line (global options included) and runs one
// of list, add, import. Returns the exit code.
int RunPhrases(AppContext& ctx, ConsoleUiPort& ui, int argc, char** argv);

}  // namespace cli
}  // namespace dovl
