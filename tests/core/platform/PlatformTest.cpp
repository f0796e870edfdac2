#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/DateTime.h"
#include "platform/Hash.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/TextCodec.h"

using namespace dovl;

namespace {
std::string TempDir() {
    auto p = std::filesystem::temp_directory_path() / ("dovl_platform_" + std::to_string(::getpid()));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string() + "/";
}
}  // namespace

TEST(TextCodec, RoundTripAndStrictErrors) {
    std::string gbk = Utf8ToGbk("50% 好");
    EXPECT_EQ(gbk, std::string("50% \xBA\xC3"));
    EXPECT_EQ(GbkToUtf8(gbk), "50% 好");
    // A lead byte without its trail byte is not GBK: an error, not a silent cut.
    EXPECT_THROW(GbkToUtf8(std::string("ab\xBA")), CodecError);
    std::string out = "untouched", err;
    EXPECT_FALSE(TryGbkToUtf8(std::string("\xFF\xFF"), out, &err));
    EXPECT_EQ(out, "untouched");
    EXPECT_FALSE(err.empty());
    // A character outside GBK cannot be sent.
    EXPECT_THROW(Utf8ToGbk("\xF0\x9F\x98\x80"), CodecError);
    EXPECT_EQ(GbkToUtf8Lenient(std::string("a\xBA\xC3\xFF")), "a好\xEF\xBF\xBD");
}

TEST(TextCodec, MeasuresAndCuts) {
    EXPECT_EQ(Utf16Length("a好\xF0\x9F\x98\x80"), 4u);  // the emoji is a surrogate pair
    EXPECT_EQ(GbkByteLength("ab好"), 4u);
    EXPECT_EQ(CutToGbkBytes("ab好吗", 5), "ab好");  // never half a character
    EXPECT_EQ(LeftUtf16("你好吗", 2), "你好");
    EXPECT_EQ(DecodeUserText("\xEF\xBB\xBF" "好"), "好");
    EXPECT_EQ(DecodeUserText(std::string("\xBA\xC3")), "好");
    EXPECT_FALSE(IsValidUtf8(std::string("\xC0\x80")));  // overlong NUL
}

// Each code point at the edges of the one- to four-byte forms encodes to that many bytes and
// decodes back to itself.
TEST(TextCodec, AppendUtf8AtEveryLengthBoundary) {
    const struct {
        char32_t cp;
        std::size_t bytes;
    } cases[] = {{0x41, 1}, {0x7F, 1}, {0x80, 2}, {0x7FF, 2}, {0x800, 3}, {0x597D, 3},
                 {0xFFFF, 3}, {0x10000, 4}, {0x1F600, 4}, {0x10FFFF, 4}};
    for (const auto& c : cases) {
        std::string out = "x";
        AppendUtf8(out, c.cp);
        const unsigned cp = c.cp;
        EXPECT_EQ(out.size(), 1 + c.bytes) << std::hex << cp;
        std::size_t pos = 1;
        EXPECT_EQ(static_cast<unsigned>(NextCodePoint(out, pos)), cp) << std::hex << cp;
        EXPECT_EQ(pos, out.size());
    }
    std::string good;
    AppendUtf8(good, 0x597D);
    EXPECT_EQ(good, "好");
}

TEST(IniFile, ProfileSemantics) {
    std::string dir = TempDir();
    IniFile ini(dir + "setup.ini");
    EXPECT_EQ(ini.GetString("section", "SubmitWay", "dflt"), "dflt");  // missing file
    EXPECT_EQ(ini.GetInt("section", "AutoSaveDB"), 0);
    {
        std::ofstream f(dir + "setup.ini");
        f << "[other]\r\nYuName=5\r\n[Section]\r\n yuname = 1 \r\nSMSSoundIncome=abc\r\nNum=12x\r\n\r\n[tail]\r\nk=v\r\n";
    }
    EXPECT_EQ(ini.GetInt("section", "YuName"), 1);  // case-insensitive section and key
    EXPECT_EQ(ini.GetInt("section", "SMSSoundIncome"), 0);
    EXPECT_EQ(ini.GetInt("section", "Num"), 12);
    ASSERT_TRUE(ini.WriteString("section", "CurVersion", "7.0"));
    ASSERT_TRUE(ini.WriteString("section", "YuName", "0"));
    EXPECT_EQ(ini.GetString("section", "CurVersion"), "7.0");
    EXPECT_EQ(ini.GetInt("section", "YuName"), 0);
    EXPECT_EQ(ini.GetInt("other", "YuName"), 5);  // other sections kept
    EXPECT_EQ(ini.GetString("tail", "k"), "v");
    ASSERT_TRUE(ini.WriteString("new", "a", "好"));
    EXPECT_EQ(ini.GetString("new", "a"), "好");
    EXPECT_EQ(TextToInt("  -42abc"), -42);
    EXPECT_EQ(TextToInt("99999999999"), INT_MAX);
    std::filesystem::remove_all(dir);
}

TEST(ProgramFolder, PlainNames) {
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b"}) EXPECT_FALSE(IsPlainFileName(bad)) << bad;
    EXPECT_TRUE(IsPlainFileName("user01.mdb"));
    std::string dir = TempDir() + "home";
    std::string got = ResolveInstallDir(dir);
    EXPECT_EQ(got, dir + "/");
    EXPECT_TRUE(std::filesystem::is_directory(dir));
}

namespace {
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 07777;
}
}  // namespace

// Files written in the data folder are private whatever the umask, also when an earlier run
// of the same process id left a wider temporary behind.
TEST(IniFile, WritesArePrivate) {
    std::string dir = TempDir();
    const mode_t old = ::umask(0);
    const std::string path = dir + "setup.ini";
    { std::ofstream(path) << "[section]\nDbPassword=secret\n"; }
    ::chmod(path.c_str(), 0644);
    const std::string stale = path + ".tmp." + std::to_string(::getpid());
    { std::ofstream(stale) << "old"; }
    ::chmod(stale.c_str(), 0666);
    IniFile ini(path);
    ASSERT_TRUE(ini.WriteString("section", "CurVersion", "7.0"));
    ::umask(old);
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_EQ(ini.GetString("section", "DbPassword"), "secret");
    ASSERT_TRUE(WriteFileAtomic(dir + "x.pending", "reply"));
    EXPECT_EQ(ModeOf(dir + "x.pending"), 0600u);
    // A folder is not a readable file (it would read as empty).
    std::string data = "kept";
    EXPECT_FALSE(ReadFile(dir, data));
    EXPECT_EQ(data, "kept");
    std::filesystem::remove_all(dir);
}

// An open data folder is closed to others when this user owns it; one that is shared (sticky,
// like /tmp) or belongs to another user is left alone with a warning. The program's own files
// that others could read become 0600; other files are not touched.
TEST(ProgramFolder, SecuresFolderAndProgramFiles) {
    std::string dir = TempDir() + "data/";
    std::filesystem::create_directories(dir);
    ::chmod(dir.c_str(), 0755);
    for (const char* name : {"setup.ini", "demo001.mdb", "syslog.txt", "notes.txt"}) {
        std::ofstream(dir + name) << "x";
        ::chmod((dir + name).c_str(), 0644);
    }
    auto notes = SecureDataFolder(dir);
    EXPECT_EQ(ModeOf(dir), 0700u);
    for (const char* name : {"setup.ini", "demo001.mdb", "syslog.txt"}) EXPECT_EQ(ModeOf(dir + name), 0600u) << name;
    EXPECT_EQ(ModeOf(dir + "notes.txt"), 0644u);
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_NE(notes[0].find("已改为 0700"), std::string::npos) << notes[0];
    EXPECT_TRUE(SecureDataFolder(dir).empty());  // private now: nothing to say

    ::chmod(dir.c_str(), 01777);
    notes = SecureDataFolder(dir);
    EXPECT_EQ(ModeOf(dir), 01777u);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("警告: 数据文件夹"), std::string::npos) << notes[0];
    if (::geteuid() == 0) {
        // Another user's folder (only root can hand one over here).
        ::chmod(dir.c_str(), 0750);
        ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
        notes = SecureDataFolder(dir);
        EXPECT_EQ(ModeOf(dir), 0750u);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find("警告"), std::string::npos);
    }
    std::filesystem::remove_all(dir);
}

// Temporaries of interrupted writes go when their process is gone; those of a running process
// (the simulator keeps its state here too) and ordinary names stay.
TEST(ProgramFolder, RemovesStaleTemporaries) {
    std::string dir = TempDir();
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string g = std::to_string(gone), live = std::to_string(::getppid());
    const std::vector<std::string> stale = {"demo001.mdb.compact." + g, "QorvDB.mdb.new." + g, "setup.ini.tmp." + g};
    const std::vector<std::string> kept = {"demo001.mdb.compact." + live, "demo001.mdb", "a.compact.x1", "demo001.mdb.broken-20261213-090000"};
    for (const auto& n : stale) std::ofstream(dir + n) << "x";
    for (const auto& n : kept) std::ofstream(dir + n) << "x";
    auto removed = RemoveStaleTemporaries(dir);
    std::sort(removed.begin(), removed.end());
    auto want = stale;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(removed, want);
    for (const auto& n : stale) EXPECT_FALSE(std::filesystem::exists(dir + n)) << n;
    for (const auto& n : kept) EXPECT_TRUE(std::filesystem::exists(dir + n)) << n;
    std::filesystem::remove_all(dir);
}

TEST(Hash, Sha1AndBase64) {
    EXPECT_EQ(Sha1HexUpper("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    std::string back;
    ASSERT_TRUE(Base64Decode(Base64Encode("hello!?"), back));
    EXPECT_EQ(back, "hello!?");
    EXPECT_FALSE(Base64Decode("abc", back));
}

TEST(DateTime, ParsesAndNormalises) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"2009-3-7 8:05:09", "2009-03-07 08:05:09"},
        {"2009/03/07", "2009-03-07 00:00:00"},
        {"2009-03-07T08:05", "2009-03-07 08:05:00"},
        {"1800-01-01", "1800-01-01 00:00:00"},
        {"2009-02-30", nullptr},
        {"2009-13-01", nullptr},
        {"hello", nullptr},
        {"2009-03-07 25:00", nullptr},
    };
    for (const auto& c : cases) {
        auto r = NormalizeDateText(c.in);
        if (c.out) {
            ASSERT_TRUE(r) << c.in;
            EXPECT_EQ(*r, c.out) << c.in;
        } else {
            EXPECT_FALSE(r) << c.in;
        }
    }
    DateTime d{2008, 12, 31, 23, 59, 59};
    EXPECT_EQ(d.AddSeconds(1).ToString(), "2009-01-01 00:00:00");
    EXPECT_EQ((DateTime{2026, 12, 13, 0, 0, 0}).DayOfWeek(), 0);  // a Sunday
    EXPECT_EQ((DateTime{1800, 1, 1, 0, 0, 0}).Format("%Y%m%d"), "18000101");
}
