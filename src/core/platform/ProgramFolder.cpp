#include "platform/ProgramFolder.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace dovl {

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
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(dir, ec);
    if (ec) return {};
    if (!std::filesystem::exists(p, ec)) {
        std::filesystem::create_directories(p, ec);
        if (ec) return {};
        ::chmod(p.c_str(), 0700);
    }
    if (!std::filesystem::is_directory(p, ec)) return {};
    std::string out = p.lexically_normal().string();
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

}  // namespace dovl
