#pragma once
// The record of every page request the simulator answered, so tests can check what the client
// sent byte for byte. Held in memory; the oldest entries go when the limit is reached.
#include <deque>
#include <mutex>
#include <string>

#include "Json.h"

namespace dovl::sim {

struct JournalEntry {
    long long seq = 0;
    std::string time;     // simulated clock, "YYYY-MM-DD HH:MM:SS"
    std::string page;     // page name as requested, e.g. "Login.asp"
    std::string verb;     // "GET" or "POST"
    std::string raw;      // the query or body exactly as received (bytes)
    Json params;          // decoded parameters: [[name, value], ...], or null when undecodable
    int status = 200;
    std::string reply;    // the reply as UTF-8 text (before any fault spoiled it)
    std::string fault;    // the fault applied, empty for none
    long long elapsedUs = 0;  // time spent handling the page
    Json notes;           // what the page noted for tests (SendCustomSMS.asp: [[phone, text], ...]); null for none
};

class Journal {
public:
    explicit Journal(size_t limit = 20000, size_t byteBudget = 64u << 20) : m_limit(limit), m_byteBudget(byteBudget) {}

    void Add(JournalEntry e);
    // Entries with seq > `after` (at most `max`), plus the last seq handed out.
    Json Since(long long after, size_t max) const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::deque<JournalEntry> m_entries;
    long long m_seq = 0;
    size_t m_bytes = 0;  // rough size of the entries held
    size_t m_limit;
    size_t m_byteBudget;
};

}  // namespace dovl::sim
