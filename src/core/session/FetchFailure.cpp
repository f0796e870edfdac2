/*
 * Gets the reason from ExchangeFailureReason and writes the log line and the pane text only when
 * it is non-empty. Callers set their failed flag from the returned text, so a silent code leaves
 * no trace anywhere.
 */
#include "session/FetchFailure.h"

#include "UiPort.h"
#include "app/AppContext.h"
#include "service/ServiceConventions.h"
#include "service/SysLog.h"

namespace dovl {

std::string ReportFetchFailure(const AppContext& ctx, UiPort& ui, const std::string& page, const std::string& what,
                               int result, const std::string& reply, const std::string& transportError,
                               const char* silentCode) {
    std::string failure = ExchangeFailureReason(result, reply, transportError, silentCode);
    if (failure.empty()) return failure;
    WriteSysLog(ctx.InstallDir(), page + " " + what + ": " + failure);
    ui.SetStatusText(what + ": " + failure);
    return failure;
}

}  // namespace dovl
