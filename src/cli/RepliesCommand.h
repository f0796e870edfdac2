#pragma once
// dovl-cli replies: the replies stored in an account's local database, without a window.

namespace dovl {

class AppContext;
class ConsoleUiPort;

namespace cli {

// Parses its own options from the whole command line (--account, --from, --to, --number) and
// prints the matching replies, oldest first, then the counter. Returns the exit code.
int RunReplies(AppContext& ctx, ConsoleUiPort& ui, int argc, char** argv);

}  // namespace cli
}  // namespace dovl
