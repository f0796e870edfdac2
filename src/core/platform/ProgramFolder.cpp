/*
 * Finds, creates and protects the program's data folder. ResolveInstallDir picks the folder,
 * creates it when missing and returns it with a trailing slash. SecureDataFolder narrows the
 * permissions of that folder and of the files IsProgramFile recognises, and reports each change or
 * warning as one line of text. RemoveStaleTemporaries deletes temporaries whose name ends in a
 * marker and the id of a process that no longer runs. The calls share no state; each works from
 * the folder path alone.
 */
#include "platform/ProgramFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace dovl {
namespace {

// Keeps the permission, setuid, setgid and sticky bits and prints them as four octal digits; for
// example, a folder mode of 040755 gives "0755". Eight bytes hold the four digits and the
// terminator.
std::string Octal(unsigned mode) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04o", mode & 07777);
    return buf;
}

bool EndsWith(const std::string& s, std::string_view tail) { return s.size() >= tail.size() && s.ends_with(tail); }

// The files the program itself writes into the folder.
bool IsProgramFile(const std::string& name) {
    return EndsWith(name, ".ini") || EndsWith(name, ".mdb") || name == "syslog.txt" || EndsWith(name, ".pending") ||
           name.find(".mdb.broken-") != std::string::npos || EndsWith(name, ".mdb-journal");
}

// The process id of a temporary's name "<name><marker><digits>", or 0 when it is none.
pid_t TemporaryOwner(const std::string& name) {
    // For example, "book.mdb.tmp.4321" finds ".tmp." and yields 4321. The last occurrence of a
    // marker is used, and a marker at the very start is not a temporary. At most nine digits are
    // accepted, so the number always fits in long and pid_t; otherwise the next marker is tried.
    for (std::string_view marker : {".tmp.", ".new.", ".compact."}) {
        size_t at = name.rfind(marker);
        if (at == std::string::npos || at == 0) continue;
        std::string digits = name.substr(at + marker.size());
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        return static_cast<pid_t>(std::stol(digits));
    }
    return 0;
}

// Signal 0 only checks whether the process exists. Success, or EPERM (the process exists but
// belongs to another user), counts as running. A pid of 0 or below is never signalled, because
// kill would then address a process group.
bool ProcessRuns(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

std::string ResolveInstallDir(const std::optional<std::string>& explicitDir) {
    std::string dir;
    if (explicitDir && !explicitDir->empty()) {
        dir = *explicitDir;
    } else if (const char* home = std::getenv("DOVL_HOME"); home && *home) {
        dir = home;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        dir = std::string(xdg) + "/dovl";
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        dir = std::string(h) + "/.local/share/dovl";
    } else {
        return {};
    }
    // For example, with no explicit folder, DOVL_HOME and XDG_DATA_HOME unset and HOME=/home/u,
    // the result is "/home/u/.local/share/dovl/". Each failure along the way yields an empty text.
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(dir, ec);
    if (ec) return {};
    // Only a folder created here is set to 0700; an existing folder keeps its mode, which
    // SecureDataFolder can check.
    if (!std::filesystem::exists(p, ec)) {
        std::filesystem::create_directories(p, ec);
        if (ec) return {};
        ::chmod(p.c_str(), 0700);
    }
    if (!std::filesystem::is_directory(p, ec)) return {};
    std::string out = p.lexically_normal().string();
    // A trailing slash is added when lexically_normal left none, so bare file names can be
    // appended directly.
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

// Rejects anything that could leave the folder when joined to it: separators of both kinds, the
// two dot names, and an embedded NUL that would cut the path short in C calls.
bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

std::vector<std::string> SecureDataFolder(const std::string& dir) {
    std::vector<std::string> notes;
    struct stat st {};
    // stat follows a link to the folder; a missing path or one that is not a directory gives no
    // notes.
    if (dir.empty() || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return notes;
    // Any group or other permission bit counts as access by other users.
    if ((st.st_mode & 077) != 0) {
        // A shared folder such as /tmp (sticky) or one of another user is never changed.
        if (st.st_uid == ::geteuid() && (st.st_mode & S_ISVTX) == 0 && ::chmod(dir.c_str(), 0700) == 0)
            notes.push_back("数据文件夹 " + dir + " 的权限为 " + Octal(st.st_mode) + "，已改为 0700");
        else
            notes.push_back("警告: 数据文件夹 " + dir + " 的权限为 " + Octal(st.st_mode) +
                            "，其他用户可以访问其中的文件(含数据库密钥)，请改为 0700 或换用私有文件夹");
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (!IsProgramFile(name)) continue;
        struct stat fs {};
        // lstat: a link is never followed out of the folder.
        if (::lstat(entry.path().c_str(), &fs) != 0 || !S_ISREG(fs.st_mode) || (fs.st_mode & 077) == 0) continue;
        // A file owned by another user, or a failed chmod, only produces a warning.
        if (fs.st_uid == ::geteuid() && ::chmod(entry.path().c_str(), 0600) == 0)
            notes.push_back("文件 " + name + " 的权限为 " + Octal(fs.st_mode) + "，已改为 0600");
        else
            notes.push_back("警告: 文件 " + name + " 的权限为 " + Octal(fs.st_mode) + "，其他用户可以读取");
    }
    return notes;
}

std::vector<std::string> RemoveStaleTemporaries(const std::string& dir) {
    std::vector<std::string> removed;
    std::error_code ec;
    // A folder that cannot be read ends the loop at once through ec; an error removing a single
    // file is kept in rmError, and that file is skipped.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        const pid_t owner = TemporaryOwner(name);
        // The own process id is skipped, because its temporaries may be in use right now.
        if (owner == 0 || owner == ::getpid() || ProcessRuns(owner)) continue;
        std::error_code rmError;
        if (entry.is_regular_file(rmError) && std::filesystem::remove(entry.path(), rmError)) removed.push_back(name);
    }
    return removed;
}

}  // namespace dovl
