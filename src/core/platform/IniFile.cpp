/*
 * Reads and rewrites profile files line by line. Each read loads the whole file and returns the
 * first matching key in a matching section. Each write loads the file, edits the line list in
 * memory and writes the whole list back through WriteFileAtomic. The helpers in the unnamed
 * namespace split, trim and classify lines for both paths. Nothing but the path is kept between
 * calls, so every call sees the file as it is then.
 */
#include "platform/IniFile.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dovl {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::vector<std::string> SplitLines(const std::string& data) {
    std::vector<std::string> lines;
    std::string cur;
    std::istringstream in(data);
    // getline drops each '\n' and keeps a last line that has none. A final newline adds no empty
    // entry.
    while (std::getline(in, cur)) {
        if (!cur.empty() && cur.back() == '\r') cur.pop_back();
        lines.push_back(cur);
    }
    return lines;
}

// The section name of a "[name]" line, or false.
bool SectionOf(std::string_view line, std::string_view& name) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') return false;
    // Text after the first ']' is ignored, so "[Main] ; note" is section Main.
    size_t close = line.find(']');
    if (close == std::string_view::npos) return false;
    name = Trim(line.substr(1, close - 1));
    return true;
}

// The key of a "key=value" line, or false.
bool KeyOf(std::string_view line, std::string_view& key, std::string_view& value) {
    // Splits at the first '=', so a value may itself contain '='. Lines with no '=' and no header
    // are skipped by both the reader and the writer.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

}  // namespace

bool ReadFile(const std::string& path, std::string& data) {
    // A folder opens as a stream here and reads as empty: it is not a file that can be read.
    struct stat st {};
    // stat also fails for a missing path, so a missing file and a folder both give false.
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return false;
    data = ss.str();
    return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode) {
    // The suffix keeps the temporary in the same folder as path, which rename needs to replace the
    // file in one step. The process id keeps processes apart.
    std::string tmp = path + ".tmp." + std::to_string(::getpid());
    // A temporary left by an earlier run of this process id may carry a wider mode: start anew,
    // and set the mode on the open file so the umask cannot widen or narrow it.
    ::unlink(tmp.c_str());
    // O_EXCL fails rather than reuse a file that appeared after the unlink. 0600 keeps the file
    // private until fchmod sets the requested mode.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (::fchmod(fd, mode) != 0) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    size_t done = 0;
    while (done < data.size()) {
        // write may store fewer bytes than asked, so the loop resumes at done. A return of 0 or an
        // error abandons the temporary.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // fsync comes before rename so the name never points at contents not yet on disk.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    // rename replaces the old file in one step; until then the old file is untouched.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

int TextToInt(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        v = v * 10 + (s[i] - '0');
        // Stops before v can overflow, since anything past INT_MAX+1 saturates either way.
        // "-2147483648" keeps 2147483648 and becomes INT_MIN exactly, while "99999999999" gives
        // INT_MAX.
        if (v > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (neg) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

std::string IniFile::GetString(std::string_view section, std::string_view key, std::string_view def) const {
    std::string data;
    if (!ReadFile(m_path, data)) return std::string(def);
    // A UTF-8 byte-order mark would otherwise stick to the first line.
    if (data.substr(0, 3) == "\xEF\xBB\xBF") data.erase(0, 3);
    bool inSection = false;
    for (const std::string& line : SplitLines(data)) {
        std::string_view name, k, v;
        if (SectionOf(line, name)) {
            // Every header resets the flag, so a section name repeated later in the file is
            // searched again.
            inSection = EqualNoCase(name, section);
            continue;
        }
        if (inSection && KeyOf(line, k, v) && EqualNoCase(k, key)) {
            // A value wholly in double quotes loses its quotes, as the profile calls do.
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            return std::string(v);
        }
    }
    return std::string(def);
}

int IniFile::GetInt(std::string_view section, std::string_view key, int def) const {
    // The sentinel tells a missing key from a present one. A key present with empty or non-numeric
    // text gives 0, not def.
    std::string v = GetString(section, key, "\x01");
    if (v == "\x01") return def;
    return TextToInt(v);
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) const {
    std::string data;
    // A read failure is not reported: the list starts empty and the write creates the file.
    ReadFile(m_path, data);  // a missing file starts empty
    std::vector<std::string> lines = SplitLines(data);
    bool inSection = false, sawSection = false, done = false;
    size_t insertAt = lines.size();
    std::string newLine = std::string(key) + "=" + std::string(value);
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        std::string_view name, k, v;
        if (SectionOf(lines[i], name)) {
            // Reaching the next header while inside the matching section marks where that section
            // ends and stops the scan, so only the first matching section is ever edited.
            if (inSection) {
                insertAt = i;
                break;
            }
            inSection = EqualNoCase(name, section);
            if (inSection) {
                sawSection = true;
                // Reset to the end in case the matching section is the last in the file.
                insertAt = lines.size();
            }
            continue;
        }
        if (inSection && KeyOf(lines[i], k, v) && EqualNoCase(k, key)) {
            lines[i] = newLine;
            done = true;
        }
    }
    if (!done) {
        if (!sawSection) {
            lines.push_back("[" + std::string(section) + "]");
            lines.push_back(newLine);
        } else {
            // Insert after the section's last non-blank line.
            size_t at = insertAt;
            while (at > 0 && Trim(lines[at - 1]).empty()) --at;
            lines.insert(lines.begin() + static_cast<long>(at), newLine);
        }
    }
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    // Every line is written with "\n", so a CRLF file comes back with LF endings, and the file is
    // always written with mode 0600.
    return WriteFileAtomic(m_path, out, 0600);
}

bool IniFile::WriteInt(std::string_view section, std::string_view key, int value) const {
    // to_string gives plain decimal, which GetInt reads back through TextToInt unchanged.
    return WriteString(section, key, std::to_string(value));
}

}  // namespace dovl
