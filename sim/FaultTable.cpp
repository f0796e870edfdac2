/*
 * Holds the fault to inject for each page name in one map behind one mutex, so request handling
 * and the control interface can share it. Set reads the settings tolerantly from JSON, where a
 * missing member gives delay 0, status 0, an empty kind and times -1. It validates them before
 * taking the lock. Take hands out a copy for each request and counts down limited faults. Clear
 * drops one page or all, and ToJson reports the table.
 */
#include "FaultTable.h"

namespace dovl::sim {

// A rejected setting returns before the lock, so the page's existing fault stays in place. Times
// must be -1 or at least 1, and a non-zero status must lie in 100..599.
bool FaultTable::Set(const std::string& page, const Json& settings, std::string* error) {
    Fault f;
    f.delayMs = static_cast<int>(AsInt(Member(settings, "delayMs"), 0));
    f.status = static_cast<int>(AsInt(Member(settings, "status"), 0));
    f.kind = AsString(Member(settings, "kind"));
    f.times = static_cast<int>(AsInt(Member(settings, "times"), -1));
    if (page.empty()) {
        if (error) *error = "page missing";
        return false;
    }
    if (f.kind != "" && f.kind != "malformed" && f.kind != "noErrorNum" && f.kind != "drop") {
        if (error) *error = "unknown fault kind " + f.kind;
        return false;
    }
    if (f.times == 0 || f.times < -1 || f.delayMs < 0 || f.delayMs > 120000 || (f.status != 0 && (f.status < 100 || f.status > 599))) {
        if (error) *error = "delayMs, status or times out of range";
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_faults[page] = f;
    return true;
}

void FaultTable::Clear(const std::string& page) {
    std::lock_guard lock(m_mutex);
    if (page.empty()) m_faults.clear();
    else m_faults.erase(page);
}

std::optional<Fault> FaultTable::Take(const std::string& page) {
    std::lock_guard lock(m_mutex);
    auto it = m_faults.find(page);
    if (it == m_faults.end()) return std::nullopt;
    Fault f = it->second;
    // With times 2, the first Take returns the fault and leaves 1, and the second returns it and
    // erases the entry. With times -1 the count never changes.
    if (it->second.times > 0 && --it->second.times == 0) m_faults.erase(it);
    return f;
}

Json FaultTable::ToJson() const {
    std::lock_guard lock(m_mutex);
    Json out = Json::object();
    for (const auto& [page, f] : m_faults) {
        Json j;
        j["delayMs"] = f.delayMs;
        j["status"] = f.status;
        j["kind"] = f.kind;
        j["times"] = f.times;
        out[page] = j;
    }
    return out;
}

}  // namespace dovl::sim
