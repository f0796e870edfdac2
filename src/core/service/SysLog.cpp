/*
 * Writes time-stamped entries to syslog.txt in the install folder, passing the text through
 * MaskLogSecrets first. The masker walks the text once, byte by byte, and replaces a value with
 * "***" in three places: after name= or name=" with a secret name, inside <Name>...</Name> with a
 * secret name, and over a free-standing run of 40 hexadecimal digits. Everything else is copied
 * unchanged. The writer builds the whole entry with CR LF line ends, then appends it in one open,
 * write and close pass.
 */
#include "service/SysLog.h"

#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace dovl {
namespace {

// Letters, digits and underscore make up a name; casting to unsigned char keeps bytes above 0x7F
// from reaching isalnum as negative values.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Names whose values are secrets: the session id and every password parameter
// (Password, NewPassword, ...).
bool IsSecretName(std::string_view name) {
    const std::string n = Lower(name);
    // Case is ignored, so "NEWPASSWORD", "userPwd" and "activeID" all count.
    return n == "activeid" || n.ends_with("password") || n.ends_with("pwd");
}

// Start of the name that ends just before `end`.
std::size_t NameStart(std::string_view text, std::size_t end) {
    // Walks back over name characters. When the byte before end is not one, it returns end itself,
    // which callers read as no name.
    std::size_t start = end;
    while (start > 0 && IsNameChar(text[start - 1])) --start;
    return start;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        // A write error or a zero-byte write ends the loop; a short write is resumed with the rest
        // of the data.
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::string MaskLogSecrets(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // name=value (parameters) and name="value" (attributes)
        if (c == '=') {
            const std::size_t start = NameStart(text, i);
            // Only the name directly before the '=' counts. In "x Password=1" that name is
            // Password; in "Password =1" the byte before '=' is a blank, so nothing is masked.
            if (start < i && IsSecretName(text.substr(start, i - start))) {
                out += '=';
                std::size_t j = i + 1;
                // A quoted value is masked up to its matching quote. With no closing quote,
                // everything to the end of the text is masked and no quote is added.
                if (j < text.size() && (text[j] == '"' || text[j] == '\'')) {
                    const char quote = text[j];
                    std::size_t close = text.find(quote, j + 1);
                    if (close == std::string_view::npos) close = text.size();
                    out += quote;
                    out += "***";
                    if (close < text.size()) out += quote;
                    i = close < text.size() ? close + 1 : close;
                } else {
                    // The value ends at the next pair, tag or blank, or where a "--" marker
                    // follows it directly (the time-out log line).
                    while (j < text.size() && text[j] != '&' && text[j] != '<' && text[j] != '>' &&
                           !std::isspace(static_cast<unsigned char>(text[j])) && text.substr(j, 2) != "--")
                        ++j;
                    // An empty value stays empty: "Pwd=&a=1" is copied unchanged, while
                    // "Pwd=abc&a=1" becomes "Pwd=***&a=1".
                    if (j > i + 1) out += "***";
                    i = j;
                }
                continue;
            }
        }
        // <Name>value</Name>
        if (c == '>' && i > 0) {
            const std::size_t start = NameStart(text, i);
            // The name must follow '<' directly. So the start tag's content up to the next '<' is
            // masked, while the end tag </ActiveID>, with '/' before its name, is copied.
            if (start < i && start > 0 && text[start - 1] == '<' && IsSecretName(text.substr(start, i - start))) {
                out += '>';
                std::size_t j = text.find('<', i + 1);
                if (j == std::string_view::npos) j = text.size();
                if (j > i + 1) out += "***";
                i = j;
                continue;
            }
        }
        // A free-standing run of exactly 40 hexadecimal digits: a password hash.
        if (std::isxdigit(static_cast<unsigned char>(c)) && (i == 0 || !IsNameChar(text[i - 1]))) {
            std::size_t j = i;
            while (j < text.size() && std::isxdigit(static_cast<unsigned char>(text[j]))) ++j;
            if (j - i == 40 && (j == text.size() || !IsNameChar(text[j]))) {
                out += "***";
                i = j;
                continue;
            }
            // A run of any other length, for example 41 digits, is copied whole, so no 40-digit
            // stretch inside it is masked.
            out.append(text.substr(i, j - i));
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

void WriteSysLog(const std::string& installDir, std::string_view text, const DateTime& stamp) {
    if (installDir.empty()) return;
    char head[64];
    // Month, day, hour, minute and second are zero-padded to two digits.
    std::snprintf(head, sizeof head, "-----------%d-%.2d-%.2d %.2d:%.2d:%.2d\n", stamp.year, stamp.month, stamp.day,
                  stamp.hour, stamp.minute, stamp.second);
    std::string entry = head;
    entry += MaskLogSecrets(text);
    entry += "\n\n";
    // The file's text mode: every line feed becomes CR LF.
    std::string bytes;
    bytes.reserve(entry.size() + entry.size() / 16);
    for (char c : entry) {
        // Each '\n' gets a '\r' in front, including the one in the head and the two that end the
        // entry.
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    // The log holds request data: private to the user when created.
    const std::string path = installDir + "syslog.txt";
    // O_APPEND puts every write at the end of the file. Mode 0600 applies only when the file is
    // created, and O_CLOEXEC keeps the descriptor from programs started by exec.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // A log that cannot be opened, like a failed write below, is dropped without any report.
    if (fd < 0) return;
    WriteAll(fd, bytes);
    ::close(fd);
}

void WriteSysLog(const std::string& installDir, std::string_view text) {
    // Stamped with the current time from SystemClock.
    WriteSysLog(installDir, text, SystemClock().Now());
}

}  // namespace dovl
