/*
 * Builds one spool-file path per page under the install folder and keeps, reads and removes the
 * reply text at that path.
 */
#include "session/ReplySpool.h"

#include <cstdio>

#include "app/AppContext.h"
#include "platform/IniFile.h"
#include "store/Schema.h"

namespace dovl {

ReplySpool ReplySpool::For(const AppContext& ctx, const std::string& page) {
    // With no database file name in the session, the path uses kOfflineDbName.
    std::string db = ctx.session.DbFileName.empty() ? kOfflineDbName : ctx.session.DbFileName;
    return ReplySpool(ctx.InstallDir() + db + "." + page + ".pending");
}

bool ReplySpool::Keep(const std::string& reply) const { return WriteFileAtomic(m_path, reply); }

bool ReplySpool::Pending(std::string& reply) const { return ReadFile(m_path, reply); }

void ReplySpool::Clear() const { std::remove(m_path.c_str()); }

}  // namespace dovl
