#pragma once
// Opening links and documents with the desktop's handler. Links come from the service's branding
// texts, so only web and mail links are opened; anything else (file:, custom schemes) is refused.
#include <string>

namespace dovl {

// True when `url` is an http(s) link ("www...." counts as one), or a mailto: link when
// `allowMail` is set.
bool IsOpenableLink(const std::string& url, bool allowMail = false);
// Opens the link when IsOpenableLink accepts it; false otherwise or when the desktop fails.
bool OpenLink(const std::string& url, bool allowMail = false);
// Opens a local document of the data folder by its bare file name; false when it is missing.
bool OpenLocalDocument(const std::string& installDir, const std::string& fileName);

}  // namespace dovl
