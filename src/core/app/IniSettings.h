#pragma once
// The values read from setup.ini and setupNew.ini at start-up.
#include <string>

namespace dovl {

class IniFile;

// Every key lives in this one section of both files.
inline constexpr const char* kIniSection = "section";
inline constexpr const char* kSetupIniName = "setup.ini";
inline constexpr const char* kSetupNewIniName = "setupNew.ini";
inline constexpr const char* kCurVersion = "7.0";

// The FTP account of the white-list upload (setup.ini WhiteListFtpPort, WhiteListFtpUser,
// WhiteListFtpPassword); these are the values used when a key is missing.
inline constexpr int kDefaultWhiteListFtpPort = 8210;
inline constexpr const char* kDefaultWhiteListFtpUser = "QorvSoft";
inline constexpr const char* kDefaultWhiteListFtpPassword = "3Pobex72Ki!";

struct IniSettings {
    bool UsePost = true;          // SubmitWay: POST batches of 1000, else GET batches of 100
    int NumbersPerSubmit = 1000;
    int SoundOnIncoming = 0;      // SMSSoundIncome
    int AutoSaveDB = 0;
    int BirthdayConfirm = 0;      // BirthDaySMSConfirm
    int TrayIcon = 0;             // NOTIFYICON (setupNew.ini)
    int UseDomainName = 0;        // YuName (setupNew.ini)
    int AutoSaveDBName = 0;       // (setupNew.ini)
    int WhiteListCounter = 0;     // WhiteList (setupNew.ini)
    int WhiteListFtpPort = kDefaultWhiteListFtpPort;
    std::string WhiteListFtpUser = kDefaultWhiteListFtpUser;
    std::string WhiteListFtpPassword = kDefaultWhiteListFtpPassword;  // never logged
};

// Applies SubmitWay: "Post" exactly selects POST/1000, other non-empty text GET/100, and an
// empty or missing key selects POST/1000 and writes "Post" back.
void ApplySubmitWay(const IniFile& setup, IniSettings& settings);

// The reads of start-up in their order: SubmitWay, the flags of setup.ini, CurVersion written
// "7.0", then setupNew.ini, whose NOTIFYICON, YuName and AutoSaveDBName replace those of
// setup.ini unconditionally (a key missing there reads 0).
IniSettings LoadIniSettings(const IniFile& setup, const IniFile& setupNew);

}  // namespace dovl
