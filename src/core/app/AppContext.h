#pragma once
// The process-wide values of one running program: the data folder, both ini files, the
// settings read from them, the branding, the option row, the session and the shared database
// connection. Core operations receive it; nothing of this lives in globals, so a test builds
// its own.
#include <cstdint>
#include <string>
#include <vector>

#include "addressbook/ContactClipboard.h"
#include "app/BrandingInfo.h"
#include "app/IniSettings.h"
#include "app/SessionInfo.h"
#include "app/SystemOptions.h"
#include "app/WhiteListData.h"
#include "platform/IniFile.h"
#include "records/FailedNumbers.h"
#include "send/MessageRules.h"
#include "store/CADODatabase.h"

namespace dovl {

class UiPort;

// The background colour of every dialog and form, RGB(211, 228, 254) as a COLORREF.
inline constexpr std::uint32_t kDialogColor = 0x00FEE4D3;

// The database password used unless the setting DbPassword (setup.ini) or the environment
// variable DOVL_DB_PASSWORD names another.
inline constexpr const char* kDefaultDbPassword = "WvanQTRp7Kelt318xsoB";

class AppContext {
public:
    // Runs the start-up reads: SubmitWay, branding selection by SoftwareName, the flags,
    // CurVersion, setupNew.ini. `installDir` ends with "/".
    explicit AppContext(std::string installDir);

    const std::string& InstallDir() const { return m_installDir; }
    const IniFile& SetupIni() const { return m_setup; }
    const IniFile& SetupNewIni() const { return m_setupNew; }

    // The start-up work on the data folder: removes the temporaries of interrupted writes,
    // keeps the folder and the program's files private (SecureDataFolder), then creates the
    // template and the off-line database when missing; false with a reason. What the folder
    // work did or found is logged and kept in startNotices.
    bool EnsureDatabases(std::string* error = nullptr);
    // (Re)opens the shared connection on InstallDir + fileName; on failure shows
    // "打开数据库失败！" with the file's path on a second line and returns false.
    bool OpenAppDatabase(const std::string& fileName, UiPort& ui);
    // The connection string of a file in the data folder, with the database password.
    std::string ConnectionString(const std::string& fileName) const;
    const std::string& DbPassword() const { return m_dbPassword; }

    BrandingInfo& Branding() { return brandingTable[0]; }
    const BrandingInfo& Branding() const { return brandingTable[0]; }
    void SelectBranding(int index);

    // The values the message rules read, from the session, the options and the branding.
    MessageRuleValues RuleValues() const;

    IniSettings ini;
    BrandingTable brandingTable;
    int m_nBranding = 1;
    SystemOptions options;
    SessionInfo session;
    CADODatabase db;
    // Lines about the data folder from the last EnsureDatabases (a front end may show them).
    std::vector<std::string> startNotices;
    // Copied or cut contacts, shared by every address-book view of the process.
    ContactClipboard contactClipboard;
    // The abnormal-number check after sends (timer 7): its empty passes and last send size.
    AbnormalCheckState abnormalCheck;
    // White-list accounts: the file information and the authorisation data from the last login.
    WhiteFileInfo whiteFile;
    AuthorisationData authorisation;

private:
    std::string m_installDir;
    IniFile m_setup;
    IniFile m_setupNew;
    std::string m_dbPassword;
};

}  // namespace dovl
