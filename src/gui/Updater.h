#pragma once
// The software updater: an outside program named in setup.ini (key UpdaterCommand). When no
// command is set the person is told so; no downloaded file is ever run.
#include <string>

namespace dovl {

class AppContext;
class UiPort;

inline constexpr const char* kUpdaterCommandKey = "UpdaterCommand";
inline constexpr const char* kNoUpdaterText = "未配置升级程序（setup.ini 的 UpdaterCommand 项），请从官方网站获取新版本。";

// Starts the configured updater detached (no shell; the text is split into program and
// arguments). True when it started; otherwise a message with caption "提示" says why.
bool StartUpdater(const AppContext& ctx, UiPort& ui);

}  // namespace dovl
