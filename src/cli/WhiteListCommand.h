#pragma once
// dovl-cli whitelist: the white-list upload and the white-list status of an account without a
// window, over the same core operations as the "异常记录" page and the address book.

namespace dovl {

class AppContext;
class ConsoleUiPort;
class ServiceClient;

namespace cli {

// Parses its own options from the whole command line and runs `whitelist upload` or
// `whitelist status`. Returns the exit code.
int RunWhiteList(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, int argc, char** argv);

}  // namespace cli
}  // namespace dovl
