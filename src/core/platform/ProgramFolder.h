#pragma once
// The program's data folder: every bare file name the program uses (ini files, databases,
// syslog.txt) is taken relative to it.
#include <optional>
#include <string>

namespace dovl {

// Picks the folder: `explicitDir` (from --data-dir) when given, else $DOVL_HOME, else
// $XDG_DATA_HOME/dovl, else ~/.local/share/dovl. Creates it (mode 0700) when missing.
// Returns the path with a trailing "/", or an empty text when it cannot be created.
std::string ResolveInstallDir(const std::optional<std::string>& explicitDir = std::nullopt);

// True when `name` is a plain file name that stays inside the folder it is joined to:
// not empty, no path separator of either kind, not "." or "..", no NUL.
bool IsPlainFileName(const std::string& name);

}  // namespace dovl
