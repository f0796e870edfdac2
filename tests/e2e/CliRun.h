#pragma once
// Runs the built dovl-cli through the shell and captures what it printed and how it ended.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace dovl::test {

struct CliRun {
    int code = -1;       // exit code; -1 when it did not start or did not exit normally
    std::string output;  // standard output and error together

    bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
};

// Whether this build has dovl-cli at all.
inline bool CliBuilt() { return !std::string(DOVL_CLI_PATH).empty(); }

// dovl-cli --data-dir `dataDir` `args`; `env` (NAME=value settings, each followed by a blank)
// goes before the command. `args` is shell text: the caller quotes what needs it.
inline CliRun RunCli(const std::string& dataDir, const std::string& args, const std::string& env = "") {
    const std::string cmd = env + std::string(DOVL_CLI_PATH) + " --data-dir '" + dataDir + "' " + args + " 2>&1";
    CliRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace dovl::test
