#pragma once
// Faults injected per page for the client's reliability tests: a delay before answering, an
// HTTP status instead of the page, a malformed reply, a reply without `ErrorNum`, or a
// connection closed half-way through the reply.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "Json.h"

namespace dovl::sim {

struct Fault {
    int delayMs = 0;
    int status = 0;      // non-zero: answer with this HTTP status, the page does not run
    std::string kind;    // "", "malformed", "noErrorNum", "drop"
    int times = -1;      // how many requests it applies to; -1 = until cleared
};

class FaultTable {
public:
    // False (reason in `error`) for an unknown kind or values out of range.
    bool Set(const std::string& page, const Json& settings, std::string* error);
    void Clear(const std::string& page);  // empty page: all
    // The fault for one request of `page`, counting it against `times`.
    std::optional<Fault> Take(const std::string& page);
    Json ToJson() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Fault> m_faults;
};

}  // namespace dovl::sim
