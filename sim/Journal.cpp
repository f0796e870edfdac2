/*
 * Keeps a bounded in-memory log of answered requests behind one mutex. Add stamps each entry with
 * the next sequence number and trims the oldest entries past the count limit or the byte budget.
 * Since returns the entries after a given number for polling. Clear drops the entries but keeps
 * the counter, so numbers are never reused.
 */
#include "Journal.h"

#include "platform/Hash.h"
#include "platform/TextCodec.h"

namespace dovl::sim {

namespace {
// The raw text, its decoded copy and the reply dominate an entry.
size_t Size(const JournalEntry& e) { return 2 * e.raw.size() + e.reply.size() + 256; }
}  // namespace

void Journal::Add(JournalEntry e) {
    std::lock_guard lock(m_mutex);
    e.seq = ++m_seq;
    m_bytes += Size(e);
    m_entries.push_back(std::move(e));
    // The size() > 1 test keeps the newest entry even when it alone exceeds the byte budget.
    while (m_entries.size() > 1 && (m_entries.size() > m_limit || m_bytes > m_byteBudget)) {
        m_bytes -= Size(m_entries.front());
        m_entries.pop_front();
    }
}

Json Journal::Since(long long after, size_t max) const {
    std::lock_guard lock(m_mutex);
    Json out;
    Json list = Json::array();
    for (const auto& e : m_entries) {
        if (e.seq <= after) continue;
        if (list.size() >= max) break;
        Json j;
        j["seq"] = e.seq;
        j["time"] = e.time;
        j["page"] = e.page;
        j["verb"] = e.verb;
        j["rawBase64"] = Base64Encode(e.raw);   // exact bytes
        j["rawText"] = GbkToUtf8Lenient(e.raw); // for reading
        j["params"] = e.params;
        j["status"] = e.status;
        j["reply"] = e.reply;
        j["fault"] = e.fault;
        j["elapsedUs"] = e.elapsedUs;
        if (!e.notes.is_null()) j["notes"] = e.notes;
        list.push_back(std::move(j));
    }
    out["entries"] = std::move(list);
    // "last" is the counter, not the last listed entry, so a caller can pass it back as `after`
    // even when entries were trimmed, cleared or cut off by `max`.
    out["last"] = m_seq;
    return out;
}

void Journal::Clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_bytes = 0;
}

}  // namespace dovl::sim
