/*
 * Checks what an AppContext builds from the ini files in the folder it is given: the submit way
 * and the value written back for it, the overrides from setupNew.ini, the branding chosen by
 * SoftwareName, the byte-limited branding fields, and the opening of its databases. Each case
 * makes a fresh TempDir, writes only the ini text it needs and constructs the context on that
 * folder, so no case sees another's files. The database test calls EnsureDatabases before
 * OpenAppDatabase, and LoadSystemOptions after it, on the opened ctx.db.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "app/AppContext.h"
#include "platform/TextCodec.h"
#include "store/Schema.h"
#include "support/TempDir.h"
#include "UiPort.h"

using namespace dovl;
using dovl::test::TempDir;

namespace {
// The temporary stream closes, and so flushes, at the end of the statement, so the file is
// complete before AppContext reads it.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

struct BoxUi : NullUiPort {
    std::vector<std::string> texts;
    void MessageBox(const std::string& text, const std::string&, MsgIcon) override { texts.push_back(text); }
};
}  // namespace

// Only the exact text Post selects POST with 1000 numbers per submit; any other value, lower-case
// post included, gives GET with 100. A missing or empty key is written back as Post, other values
// are kept as read, and CurVersion is written as 7.0 in every case.
TEST(StartupConfig, SubmitWayTable) {
    struct Case { const char* ini; bool post; int per; const char* after; } cases[] = {
        {"", true, 1000, "Post"},                         // missing: POST and written back
        {"[section]\nSubmitWay=\n", true, 1000, "Post"},   // empty: the same
        {"[section]\nSubmitWay=Post\n", true, 1000, "Post"},
        {"[section]\nSubmitWay=post\n", false, 100, "post"},  // case-sensitive
        {"[section]\nSubmitWay=Get\n", false, 100, "Get"},
    };
    for (const auto& c : cases) {
        TempDir tmp;
        // An empty ini text writes no setup.ini at all, which is the missing-key case.
        if (*c.ini) WriteText(tmp.File("setup.ini"), c.ini);
        AppContext ctx(tmp.Dir());
        EXPECT_EQ(ctx.ini.UsePost, c.post) << c.ini;
        EXPECT_EQ(ctx.ini.NumbersPerSubmit, c.per) << c.ini;
        EXPECT_EQ(ctx.SetupIni().GetString("section", "SubmitWay"), c.after) << c.ini;
        EXPECT_EQ(ctx.SetupIni().GetString("section", "CurVersion"), "7.0");
    }
}

// AutoSaveDB and SMSSoundIncome are absent from setupNew.ini yet still read 1 from setup.ini, so
// the override does not reach every key.
TEST(StartupConfig, SetupNewOverridesUnconditionally) {
    TempDir tmp;
    WriteText(tmp.File("setup.ini"), "[section]\nYuName=1\nNOTIFYICON=1\nAutoSaveDB=1\nSMSSoundIncome=1\n");
    WriteText(tmp.File("setupNew.ini"), "[section]\nNOTIFYICON=1\nWhiteList=12\n");
    AppContext ctx(tmp.Dir());
    EXPECT_EQ(ctx.ini.UseDomainName, 0);  // missing from setupNew.ini: 0 even though setup.ini says 1
    EXPECT_EQ(ctx.ini.TrayIcon, 1);
    EXPECT_EQ(ctx.ini.WhiteListCounter, 12);
    EXPECT_EQ(ctx.ini.AutoSaveDB, 1);
    EXPECT_EQ(ctx.ini.SoundOnIncoming, 1);
}

TEST(StartupConfig, BrandingSelection) {
    // Matching is case-sensitive: only the exact name QorvSH picks entry 3, and every other name
    // here, including the lower-case qorvsh, gives entry 1.
    struct Case { const char* name; int index; } cases[] = {{"", 1}, {"Qorvsoft", 1}, {"nosuch", 1}, {"qorvsh", 1}, {"QorvSH", 3}};
    for (const auto& c : cases) {
        TempDir tmp;
        WriteText(tmp.File("setup.ini"), std::string("[section]\nSoftwareName=") + c.name + "\n");
        AppContext ctx(tmp.Dir());
        EXPECT_EQ(ctx.m_nBranding, c.index) << c.name;
        // Branding() must hold the fields of the selected table entry, checked here through
        // Ini_Name.
        EXPECT_EQ(ctx.Branding().Ini_Name, ctx.brandingTable[static_cast<size_t>(c.index)].Ini_Name);
    }
    TempDir tmp;
    AppContext ctx(tmp.Dir());
    // Without setup.ini the built-in texts of the default entry are used.
    EXPECT_EQ(ctx.Branding().Software_Ver, "鸥讯通  版本 7.0");
    EXPECT_EQ(ctx.Branding().Login_Intro3, "2、郑重声明：本系统拒绝发送任何形式的非法短信和号码段垃圾短信。");
    // SelectBranding copies only the seventeen built-in fields.
    ctx.Branding().Urgent_notice = "kept";
    ctx.SelectBranding(2);
    EXPECT_EQ(ctx.Branding().Ini_Name, "QorvBJ");
    EXPECT_EQ(ctx.Branding().Urgent_notice, "kept");
    // Every built-in text fits its field.
    for (const auto& b : ctx.brandingTable)
        for (const auto& f : BrandingFields()) EXPECT_LT(GbkByteLength(b.*f.member), f.capacity) << f.name;
}

TEST(StartupConfig, BrandingFieldsCutAtCharacterBoundary) {
    BrandingInfo b;
    EXPECT_TRUE(SetBrandingField(b, "Software_Phone", std::string(28, '1') + "好好"));  // capacity 30: 29 bytes
    EXPECT_EQ(b.Software_Phone, std::string(28, '1'));                                 // half a character never kept
    // TrilSMSKG keeps a single byte, so "10" is cut to "1".
    EXPECT_TRUE(SetBrandingField(b, "TrilSMSKG", "10"));
    EXPECT_EQ(b.TrilSMSKG, "1");
    // An unknown field name is refused rather than silently ignored.
    EXPECT_FALSE(SetBrandingField(b, "NoSuchField", "x"));
}

TEST(StartupConfig, OpensDatabasesAndOptions) {
    TempDir tmp;
    AppContext ctx(tmp.Dir());
    ASSERT_TRUE(ctx.EnsureDatabases());
    BoxUi ui;
    // The offline database must exist once EnsureDatabases has succeeded.
    ASSERT_TRUE(ctx.OpenAppDatabase(kOfflineDbName, ui));
    ASSERT_TRUE(LoadSystemOptions(ctx.db, ctx.options));
    EXPECT_GE(ctx.options.KeepDays, 7);
    ASSERT_TRUE(ctx.options.BirthdaySendTime);
    EXPECT_EQ(ctx.options.BirthdaySendTime->hour, 9);
    // A name with a path part is refused in the same way as a missing file: each shows one box,
    // and ctx.db is left closed.
    EXPECT_FALSE(ctx.OpenAppDatabase("../escape.mdb", ui));
    EXPECT_FALSE(ctx.OpenAppDatabase("missing.mdb", ui));
    // The message names the file it could not open.
    EXPECT_EQ(ui.texts, (std::vector<std::string>{"打开数据库失败！\n" + tmp.Dir() + "../escape.mdb",
                                                  "打开数据库失败！\n" + tmp.File("missing.mdb")}));
    EXPECT_FALSE(ctx.db.IsOpen());
    // Files are private to the user.
    struct stat st {};
    // The template database created by EnsureDatabases must be readable and writable by its owner
    // only.
    ASSERT_EQ(::stat(tmp.File(kTemplateDbName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
