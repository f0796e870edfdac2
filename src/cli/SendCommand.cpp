#include <iostream>

#include "CliCommon.h"
#include "ConsoleUiPort.h"

namespace dovl::cli {

// Not built yet: the command refuses instead of pretending to work.
int RunSend(AppContext&, ServiceClient&, ConsoleUiPort&, const Args&) {
    std::cerr << "dovl-cli send: not available in this version\n";
    return kExitUsage;
}

}  // namespace dovl::cli
