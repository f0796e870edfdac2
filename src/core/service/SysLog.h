#pragma once
// The diagnostic log "syslog.txt" in the program folder. Each entry is a line
// "-----------" + time stamp, the text, and an empty line; every line feed is written as
// CR LF. The log is appended to, never trimmed, and a log that cannot be written is skipped
// silently: logging never stops the work it describes.
#include <string>
#include <string_view>

#include "platform/DateTime.h"

namespace dovl {

// Appends one entry stamped with the current local time. `installDir` ends with "/".
void WriteSysLog(const std::string& installDir, std::string_view text);
// The same with a given time stamp.
void WriteSysLog(const std::string& installDir, std::string_view text, const DateTime& stamp);

// The text with its secrets replaced by "***": the values of ActiveID and of password
// parameters ("ActiveID=abc&" -> "ActiveID=***&", also as attributes and elements such as
// <ActiveID>...</ActiveID>) and any free-standing 40-digit hexadecimal password hash.
std::string MaskLogSecrets(std::string_view text);

}  // namespace dovl
