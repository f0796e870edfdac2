#pragma once
// The end of a dovl-cli run that logged in: the log-off sequence runs when the command ends,
// whatever its outcome, and also when the run is interrupted by SIGINT or SIGTERM, so the
// service does not hold the user as logged in for minutes afterwards.
namespace dovl {

class AppContext;
class ServiceClient;
class UiPort;

namespace cli {

// Call first in main, before any other thread starts: SIGINT and SIGTERM are then taken by
// one thread that logs off the session recorded by ArmLogoff (if any) and ends the process
// with 128 + the signal number.
void InstallSignalLogoff();

// Records the session just logged in (service, session id, account, user) for a log-off on
// a signal.
void ArmLogoff(const AppContext& ctx);

// The log-off sequence of the window's close (SessionKeeper::CloseSession) when the session
// is online; afterwards a signal ends the process at once.
void EndSession(AppContext& ctx, ServiceClient& client, UiPort& ui);

}  // namespace cli
}  // namespace dovl
