/*
 * Checks the system log writer and its secret masking against real files in fresh temporary
 * directories. WriteSysLog appends each entry to syslog.txt in the directory it is given. The
 * entry starts with a stamp line and ends with CRLF line ends. Writing never throws: a path that
 * cannot be opened for writing leaves the log as it was, and a missing directory is not created.
 * MaskLogSecrets replaces secret values in request and reply text with "***", and WriteSysLog
 * applies it before anything reaches the file.
 */
#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <filesystem>
#include <unistd.h>

#include "platform/IniFile.h"
#include "service/SysLog.h"

using namespace dovl;

namespace {

// Each test gets its own directory under the "dovl_syslog" prefix, so an entry written by one test
// never shows up in another test's log.
std::string FreshDir(const std::string& tag) { return dovl::test::FreshDir("dovl_syslog", tag); }

std::string ReadLog(const std::string& dir) { return dovl::test::ReadSysLogFile(dir); }

}  // namespace

// Each "\n" in the text becomes "\r\n", and every entry ends with one blank line. An empty text
// still gives the stamp line followed by two line ends. The year is printed in full, so 12345 is
// not cut to four digits. The file is created without read permission for others.
TEST(SysLog, EntriesAreStampedAppendedAndCrLf) {
    const std::string dir = FreshDir("format");
    WriteSysLog(dir, "first\nsecond", DateTime{2009, 3, 7, 8, 5, 9});
    WriteSysLog(dir, "", DateTime{12345, 12, 31, 23, 59, 58});
    EXPECT_EQ(ReadLog(dir),
              "-----------2009-03-07 08:05:09\r\nfirst\r\nsecond\r\n\r\n"
              "-----------12345-12-31 23:59:58\r\n\r\n\r\n");
    EXPECT_EQ(std::filesystem::status(dir + "syslog.txt").permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);
}

TEST(SysLog, UnwritableLogIsSkippedSilently) {
    const std::string dir = FreshDir("unwritable");
    // A directory in the log file's place cannot be opened for writing. That failure is the same
    // whether or not the process runs as root.
    std::filesystem::create_directory(dir + "syslog.txt");  // not a file: cannot be opened for writing
    EXPECT_NO_THROW(WriteSysLog(dir, "text"));
    // A trailing "missing/" names a directory that does not exist. The writer neither creates it
    // nor throws.
    EXPECT_NO_THROW(WriteSysLog(dir + "missing/", "text"));
    EXPECT_NO_THROW(WriteSysLog("", "text"));
    EXPECT_FALSE(std::filesystem::exists(dir + "missing"));

    // The read-only half runs only when the process is not root, because root can write to a file
    // whose write bit is cleared.
    if (::geteuid() != 0) {  // permissions do not stop root
        const std::string ro = FreshDir("readonly");
        WriteSysLog(ro, "one", DateTime{2009, 3, 7, 8, 5, 9});
        const std::string before = ReadLog(ro);
        // Only the owner's read bit is left, so the second write must leave the log exactly as it
        // was after the first.
        std::filesystem::permissions(ro + "syslog.txt", std::filesystem::perms::owner_read);
        WriteSysLog(ro, "two");
        EXPECT_EQ(ReadLog(ro), before);
    }
}

// The ActiveID key is matched in any case, as "activeid=" shows. Values are masked after "=" in
// query text, inside an ActiveID element, and in a quoted ActiveID attribute. A value ends at "&",
// a blank or the closing quote. A 40-character hex run such as `hash` is masked only when it
// stands alone: one more hex digit after it, or a letter before it, leaves it as it is. An empty
// ActiveID value stays empty. In the time-out line the single dash inside "abc-1" is masked, but
// the dash run after it is kept.
TEST(SysLog, SecretsAreMasked) {
    const std::string hash = "0123456789ABCDEF0123456789abcdef01234567";
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"ActiveID=abc123&Phone=139", "ActiveID=***&Phone=139"},
        {"x=1&ActiveID=abc123", "x=1&ActiveID=***"},
        {"activeid=abc 1", "activeid=*** 1"},
        {"UserID=acc&Account=admin&Password=" + hash + "&UpdateTag=1",
         "UserID=acc&Account=admin&Password=***&UpdateTag=1"},
        {"NewPassword=" + hash, "NewPassword=***"},
        {"ProxyPwd=secret&x=1", "ProxyPwd=***&x=1"},
        {"<R><ErrorNum>0</ErrorNum><ActiveID>S-42</ActiveID></R>", "<R><ErrorNum>0</ErrorNum><ActiveID>***</ActiveID></R>"},
        {"<Item ActiveID=\"a b\" Phone='1'/>", "<Item ActiveID=\"***\" Phone='1'/>"},
        {"hash " + hash + " end", "hash *** end"},
        {"not a hash " + hash + "8", "not a hash " + hash + "8"},
        {"not a hash X" + hash, "not a hash X" + hash},
        {"JobID=12345&Content=50%25", "JobID=12345&Content=50%25"},
        {"ActiveID=&x", "ActiveID=&x"},
        {"A.asp GET ActiveID=abc-1----------timeout", "A.asp GET ActiveID=***----------timeout"},
    };
    for (const Case& c : cases) EXPECT_EQ(MaskLogSecrets(c.in), c.out) << c.in;

    // The same masking happens inside WriteSysLog, so the file never holds the raw ActiveID.
    const std::string dir = FreshDir("mask");
    WriteSysLog(dir, "请求数据：ActiveID=abc123&Phone=139", DateTime{2009, 3, 7, 8, 5, 9});
    EXPECT_EQ(ReadLog(dir), "-----------2009-03-07 08:05:09\r\n请求数据：ActiveID=***&Phone=139\r\n\r\n");
}
