/*
 * Turns the raw keys of the two ini files into an IniSettings value. Both functions also write to
 * setup.ini, so loading changes the file.
 */
#include "app/IniSettings.h"

#include "platform/IniFile.h"

namespace dovl {

void ApplySubmitWay(const IniFile& setup, IniSettings& s) {
    std::string way = setup.GetString(kIniSection, "SubmitWay");
    // A missing key is written back as "Post", so the next start takes the second branch with the
    // same outcome.
    if (way.empty()) {
        s.UsePost = true;
        s.NumbersPerSubmit = 1000;
        setup.WriteString(kIniSection, "SubmitWay", "Post");
    } else if (way == "Post") {
        s.UsePost = true;
        s.NumbersPerSubmit = 1000;
    } else {
        s.UsePost = false;
        s.NumbersPerSubmit = 100;
    }
}

IniSettings LoadIniSettings(const IniFile& setup, const IniFile& setupNew) {
    IniSettings s;
    ApplySubmitWay(setup, s);
    s.SoundOnIncoming = setup.GetInt(kIniSection, "SMSSoundIncome");
    s.AutoSaveDB = setup.GetInt(kIniSection, "AutoSaveDB");
    s.BirthdayConfirm = setup.GetInt(kIniSection, "BirthDaySMSConfirm");
    s.TrayIcon = setup.GetInt(kIniSection, "NOTIFYICON");
    s.UseDomainName = setup.GetInt(kIniSection, "YuName");
    s.AutoSaveDBName = setup.GetInt(kIniSection, "AutoSaveDBName");
    // The white-list FTP values fall back to the header defaults when their keys are absent.
    s.WhiteListFtpPort = setup.GetInt(kIniSection, "WhiteListFtpPort", kDefaultWhiteListFtpPort);
    s.WhiteListFtpUser = setup.GetString(kIniSection, "WhiteListFtpUser", kDefaultWhiteListFtpUser);
    s.WhiteListFtpPassword = setup.GetString(kIniSection, "WhiteListFtpPassword", kDefaultWhiteListFtpPassword);
    // CurVersion is overwritten on every load, whatever was recorded before.
    setup.WriteString(kIniSection, "CurVersion", kCurVersion);
    s.TrayIcon = setupNew.GetInt(kIniSection, "NOTIFYICON");
    s.UseDomainName = setupNew.GetInt(kIniSection, "YuName");
    s.AutoSaveDBName = setupNew.GetInt(kIniSection, "AutoSaveDBName");
    s.WhiteListCounter = setupNew.GetInt(kIniSection, "WhiteList");
    return s;
}

}  // namespace dovl
