/*
 * Builds and serves the process-wide context. The constructor reads both ini files into the
 * settings, builds the built-in branding table, copies the variant that SoftwareName names into
 * record 0, and picks the database password. EnsureDatabases prepares the data folder before any
 * database is opened. OpenAppDatabase then points the single shared connection at an account or
 * off-line file. RuleValues gathers session, option and branding values for the message rules.
 */
#include "app/AppContext.h"

#include <cstdlib>

#include "UiPort.h"
#include "platform/ProgramFolder.h"
#include "service/SysLog.h"
#include "send/SendJob.h"
#include "store/Schema.h"

namespace dovl {

// m_setup and m_setupNew are built from m_installDir, so that member must stay declared before
// them. File names are appended directly, which is why installDir must end with a slash.
AppContext::AppContext(std::string installDir)
    : m_installDir(std::move(installDir)),
      m_setup(m_installDir + kSetupIniName),
      m_setupNew(m_installDir + kSetupNewIniName) {
    ini = LoadIniSettings(m_setup, m_setupNew);
    brandingTable = BuiltInBrandingTable();
    m_nBranding = FindBranding(brandingTable, m_setup.GetString(kIniSection, "SoftwareName"));
    SelectBranding(m_nBranding);

    // A non-empty environment value wins over the setting; an empty one counts as unset.
    if (const char* env = std::getenv("DOVL_DB_PASSWORD"); env && *env) m_dbPassword = env;
    else m_dbPassword = m_setup.GetString(kIniSection, "DbPassword", kDefaultDbPassword);
}

void AppContext::SelectBranding(int index) { dovl::SelectBranding(brandingTable, index); }

bool AppContext::EnsureDatabases(std::string* error) {
    // Cleared first so that the notices describe only this call.
    startNotices.clear();
    for (const std::string& name : RemoveStaleTemporaries(m_installDir))
        startNotices.push_back("已删除中断操作留下的临时文件 " + name);
    for (std::string& line : SecureDataFolder(m_installDir)) startNotices.push_back(std::move(line));
    for (const std::string& line : startNotices) WriteSysLog(m_installDir, line);
    return EnsureTemplateDatabases(m_installDir, m_dbPassword, error);
}

std::string AppContext::ConnectionString(const std::string& fileName) const {
    return CADODatabase::ConnectionString(m_installDir, fileName, m_dbPassword);
}

bool AppContext::OpenAppDatabase(const std::string& fileName, UiPort& ui) {
    // Copied contacts belong to the database they were copied from.
    if (db.FilePath() != m_installDir + fileName) contactClipboard.Clear();
    db.Close();
    // A name the plain-name check rejects is reported with the same message as a failed open.
    if (!IsPlainFileName(fileName) || !db.Open(ConnectionString(fileName))) {
        ui.MessageBox("打开数据库失败！\n" + m_installDir + fileName, "鸥讯通", MsgIcon::None);
        return false;
    }
    // A send that died with its process (or its machine) shows as interrupted from now on.
    SendJob::MarkInterruptedSends(db);
    return true;
}

MessageRuleValues AppContext::RuleValues() const {
    MessageRuleValues v;
    v.SignName = session.SignName;
    v.SignaturePosition = options.SignaturePosition;
    v.InsertSegmentInfo = options.InsertSegmentInfo != 0;
    v.LongSMSLen = session.LongSMSLen;
    v.ShortSMSLen = session.ShortSMSLen;
    v.SegmentUpperLimit = session.SegmentUpperLimit;
    v.RemoveYDPhone = Branding().RemoveYDPhone;
    v.RemoveLTPhone = Branding().RemoveLTPhone;
    v.RemoveDXhone = Branding().RemoveDXhone;
    return v;
}

}  // namespace dovl
