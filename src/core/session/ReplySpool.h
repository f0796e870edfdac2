#pragma once
// A service reply kept on disk from its receipt until what it carries is committed to the
// database. The service hands replies and delivery reports out once: a crash, or a commit that
// fails (the database locked by another process), between receipt and storage must not lose
// them. The next tick stores a kept reply before it asks the service for more.
#include <string>

namespace dovl {

class AppContext;

class ReplySpool {
public:
    explicit ReplySpool(std::string path) : m_path(std::move(path)) {}

    // The spool of one page for the database now open: data folder + database file name +
    // "." + page + ".pending", so a reply never lands in another account's database.
    static ReplySpool For(const AppContext& ctx, const std::string& page);

    // Writes the reply whole or not at all; false when it could not be written.
    bool Keep(const std::string& reply) const;
    // True with the kept reply when one waits.
    bool Pending(std::string& reply) const;
    void Clear() const;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace dovl
