#pragma once
// A fresh temporary folder per test, removed afterwards.
#include <filesystem>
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

}  // namespace dovl::test
