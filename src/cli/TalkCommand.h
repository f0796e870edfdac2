#pragma once
// dovl-cli talk: the two-way conversations of an account without a window.

namespace dovl {

class AppContext;
class ConsoleUiPort;
class ServiceClient;

namespace cli {

struct Args;

// "talk --account A list": the conversations of the account's local database, most recent
// first, with their unread counts. "talk --account A --user U NUMBER TEXT": logs in, opens the
// number's conversation (its messages become read) and sends TEXT as an answer. Returns the
// exit code.
int RunTalk(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, const Args& a);

}  // namespace cli
}  // namespace dovl
