#pragma once
// A fresh temporary folder per test, removed afterwards.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace dovl::test {

class TempDir {
public:
    TempDir() {
        static int counter = 0;
        m_path = std::filesystem::temp_directory_path() /
                 ("dovl_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    // The folder with a trailing "/", as the program folder is kept.
    std::string Dir() const { return m_path.string() + "/"; }
    std::string File(const std::string& name) const { return Dir() + name; }

private:
    std::filesystem::path m_path;
};

// A fresh, empty folder named by prefix, process and tag, kept after the test (for looking
// at what a test left); with a trailing "/".
inline std::string FreshDir(const std::string& prefix, const std::string& tag) {
    auto p = std::filesystem::temp_directory_path() / (prefix + "_" + std::to_string(::getpid()) + "_" + tag);
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string() + "/";
}

// The whole syslog.txt of a program folder ("" when there is none).
inline std::string ReadSysLogFile(const std::string& dir) {
    std::string data;
    std::ifstream in(dir + "syslog.txt", std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return data;
}

}  // namespace dovl::test
