#pragma once
// The program's data folder: every bare file name the program uses (ini files, databases,
// syslog.txt) is taken relative to it.
#include <optional>
#include <string>
#include <vector>

namespace dovl {

// Picks the folder: `explicitDir` (from --data-dir) when given, else $DOVL_HOME, else
// $XDG_DATA_HOME/dovl, else ~/.local/share/dovl. Creates it (mode 0700) when missing.
// Returns the path with a trailing "/", or an empty text when it cannot be created.
std::string ResolveInstallDir(const std::optional<std::string>& explicitDir = std::nullopt);

// True when `name` is a plain file name that stays inside the folder it is joined to:
// not empty, no path separator of either kind, not "." or "..", no NUL.
bool IsPlainFileName(const std::string& name);

// Keeps the data folder private to its user. A folder that other users may enter or read is
// set to 0700 when this user owns it and it is not a shared (sticky) folder; otherwise it is
// left alone and a warning says so. The program's own files in it (ini files, databases,
// syslog.txt, kept replies) that others may read are set to 0600. Returns what was done or
// found, one line each, for the log and the console; empty when all was private already.
std::vector<std::string> SecureDataFolder(const std::string& dir);

// Removes the temporary files that an interrupted write leaves in the folder: "<name>.tmp.<pid>"
// (atomic rewrites), "<name>.new.<pid>" (new database files) and "<name>.compact.<pid>"
// (database copies) whose process no longer runs. Returns the names removed.
std::vector<std::string> RemoveStaleTemporaries(const std::string& dir);

}  // namespace dovl
