#pragma once
// A failed fetch of replies or delivery reports may have cost items the service hands out only
// once, so every failure is logged and shown; only the page's "nothing to fetch" code is silent.
#include <string>

namespace dovl {

class AppContext;
class UiPort;

// The reason the exchange with `page` failed, written to syslog.txt as "<page> <what>: <reason>"
// and to the message pane as "<what>: <reason>"; empty (nothing written) when the reply carries
// `silentCode` or did not fail.
std::string ReportFetchFailure(const AppContext& ctx, UiPort& ui, const std::string& page, const std::string& what,
                               int result, const std::string& reply, const std::string& transportError,
                               const char* silentCode);

}  // namespace dovl
