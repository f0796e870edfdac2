#pragma once
// The authorisation side of a white-list account: the numbers the service has authorised,
// fetched at login ("TmContent.asp") and marked in the address book; the authorisation-request
// switch ("TmContentKG.asp"); and the download of all authorised numbers to a file
// ("TmContentX.asp").
#include <functional>
#include <string>
#include <vector>

namespace dovl {

class AppContext;
class ServiceClient;
class UiPort;

// Numbers marked per transaction.
inline constexpr std::size_t kAuthorisedChunk = 10000;

// The numbers of a "phone" text: every number ends at a "*" (blanks around it dropped, empty
// items skipped); text after the last "*" is not a number.
std::vector<std::string> SplitStarList(const std::string& phone);

struct AuthorisedSyncResult {
    bool answered = false;             // the reply carried the authorisation data
    std::size_t numbers = 0;           // numbers in "phone"
    std::vector<std::size_t> chunks;   // numbers per transaction, in order
    bool storeFailed = false;          // a chunk could not be written (later chunks not tried)
};

// Applies one "TmContent.asp" reply: IcountPs, enabled and WContent into ctx.authorisation,
// the authorisation-request mode of the session from `enabled`, and 状态 '已授权' for every
// listed contact, one transaction per kAuthorisedChunk numbers (values bound); then hint 122.
AuthorisedSyncResult ApplyAuthorisedNumbers(AppContext& ctx, UiPort& ui, const std::string& reply);

// The white-list number update of a login: asks "TmContent.asp" and applies the reply. The
// reply's ErrorNum is not tested: a failed exchange leaves the data empty (not loaded).
AuthorisedSyncResult SyncAuthorisedNumbers(AppContext& ctx, ServiceClient& client, UiPort& ui);

// "请求授权" switched: the session's authorisation-request mode follows and the service is told
// ("TmContentKG.asp", Endbled 1 or 0; its reply is not read).
void SetAuthorisationRequestMode(AppContext& ctx, ServiceClient& client, bool on);

// "下载已授权号码": refuses offline ("您尚未在线登录!") and for other account types; asks
// `chooseFile` for the target (empty: cancelled); fetches "TmContentX.asp" and writes its
// numbers one a line, then "\n\n", whole or not at all. True when the file was written.
bool DownloadAuthorisedNumbers(AppContext& ctx, ServiceClient& client, UiPort& ui,
                               const std::function<std::string()>& chooseFile);

}  // namespace dovl
