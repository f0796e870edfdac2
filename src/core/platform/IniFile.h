#pragma once
// Profile ("ini") files with the semantics of the Windows profile-string calls: sections and
// keys compared without regard to ASCII case, a missing file or key reads as the default,
// numbers read with a decimal text-to-integer conversion (non-numeric text is 0), and every
// write keeps all other lines and replaces the file atomically.
#include <string>
#include <string_view>

namespace dovl {

class IniFile {
public:
    explicit IniFile(std::string path) : m_path(std::move(path)) {}

    const std::string& Path() const { return m_path; }

    std::string GetString(std::string_view section, std::string_view key, std::string_view def = "") const;
    int GetInt(std::string_view section, std::string_view key, int def = 0) const;
    // False when the file cannot be written; the old file is then left as it was.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value) const;
    bool WriteInt(std::string_view section, std::string_view key, int value) const;

private:
    std::string m_path;
};

// Decimal text-to-integer as the C library's atoi does it: leading blanks, an optional sign,
// then digits up to the first non-digit; anything else gives 0. Saturates instead of overflowing.
int TextToInt(std::string_view text);

// Writes `data` to `path` whole or not at all (temporary file in the same folder, then rename).
bool WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode = 0600);

// Reads a whole file; false when it cannot be read.
bool ReadFile(const std::string& path, std::string& data);

}  // namespace dovl
