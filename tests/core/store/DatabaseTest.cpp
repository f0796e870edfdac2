#include <gtest/gtest.h>

#include <fstream>
#include <sqlcipher/sqlite3.h>

#include "platform/IniFile.h"
#include "store/CADODatabase.h"
#include "store/CADORecordset.h"
#include "store/JetSql.h"
#include "store/Schema.h"
#include "support/TempDir.h"
#include "UiPort.h"

using namespace dovl;
using dovl::test::TempDir;

namespace {

const std::string kPw = "WvanQTRp7Kelt318xsoB";

struct RecordingUi : NullUiPort {
    std::vector<std::string> boxes;
    void MessageBox(const std::string& text, const std::string& caption, MsgIcon) override { boxes.push_back(caption + "|" + text); }
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureTemplateDatabases(tmp.Dir(), kPw));
        ASSERT_TRUE(db.Open(CADODatabase::ConnectionString(tmp.Dir(), kOfflineDbName, kPw))) << db.GetLastErrorString();
    }
    TempDir tmp;
    CADODatabase db;
};

}  // namespace

TEST(JetSql, Translation) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"SELECT TOP 3 * FROM 状态回复表", "SELECT * FROM 状态回复表 LIMIT 3"},
        {"  select top 500 a, b FROM t WHERE x > 1 ORDER BY a;", "  select a, b FROM t WHERE x > 1 ORDER BY a LIMIT 500"},
        {"SELECT * FROM t WHERE isHide = FALSE AND y=TRUE", "SELECT * FROM t WHERE isHide = 0 AND y=1"},
        {"SELECT 'TRUE', [FALSE] FROM t", "SELECT 'TRUE', [FALSE] FROM t"},
        {"Create TABLE [x]([ID] COUNTER(1, 1) CONSTRAINT P PRIMARY KEY)", "Create TABLE [x]([ID] INTEGER CONSTRAINT P PRIMARY KEY)"},
        {"SELECT TOPIC FROM t", "SELECT TOPIC FROM t"},
    };
    for (const auto& c : cases) EXPECT_EQ(TranslateJetSql(c.in), c.out) << c.in;
    EXPECT_EQ(FormatJetDate("1980-03-07 00:00:00", "mmdd"), "0307");
    EXPECT_EQ(FormatJetDate("1980-03-07 08:09:10", "yyyy-mm-dd hh:mm"), "1980-03-07 08:09");
    EXPECT_EQ(FormatJetDate("nonsense", "mmdd"), "");
}

TEST_F(StoreTest, FieldConversions) {
    ASSERT_TRUE(db.Execute("CREATE TABLE t (i LONG, d DOUBLE, s SINGLE, b YESNO, dt DATETIME, tx TEXT(50), m MEMO)"));
    ASSERT_TRUE(db.Execute("INSERT INTO t VALUES (?, ?, ?, ?, ?, ?, ?)",
                           {40000, 3.0, 1.5, true, SqlDate{{2009, 3, 7, 8, 5, 9}}, "好'x", nullptr}));
    ASSERT_TRUE(db.Execute("INSERT INTO t VALUES (NULL, 1.5, NULL, FALSE, NULL, NULL, '')"));
    CADORecordset rs(db);
    ASSERT_TRUE(rs.Open("   SELECT * FROM t ORDER BY rowid")) << rs.GetLastErrorString();
    EXPECT_EQ(rs.GetRecordCount(), 2);

    int i = 0; long l = 0; double d = 0; bool b = false; std::string s; std::optional<DateTime> dt;
    EXPECT_TRUE(rs.GetFieldValue("i", i)); EXPECT_EQ(i, 40000);
    EXPECT_TRUE(rs.GetFieldValue("I", l)); EXPECT_EQ(l, 40000);           // names ignore case
    EXPECT_TRUE(rs.GetFieldValue("b", i)); EXPECT_EQ(i, -1);              // true reads as -1
    EXPECT_TRUE(rs.GetFieldValue("b", s)); EXPECT_EQ(s, "T");
    EXPECT_TRUE(rs.GetFieldValue("b", b)); EXPECT_TRUE(b);
    EXPECT_FALSE(rs.GetFieldValue("i", b));                               // only booleans read as bool
    EXPECT_TRUE(rs.GetFieldValue("d", s)); EXPECT_EQ(s, "3.");            // whole double keeps its point
    EXPECT_TRUE(rs.GetFieldValue("s", s)); EXPECT_EQ(s, "1.5");
    EXPECT_TRUE(rs.GetFieldValue("i", d)); EXPECT_EQ(d, 40000.0);
    EXPECT_TRUE(rs.GetFieldValue("dt", s)); EXPECT_EQ(s, "2009-03-07 08:05:09");
    EXPECT_TRUE(rs.GetFieldValue("dt", s, "%Y%m%d")); EXPECT_EQ(s, "20090307");
    EXPECT_TRUE(rs.GetFieldValue("dt", dt)); ASSERT_TRUE(dt); EXPECT_EQ(dt->minute, 5);
    EXPECT_FALSE(rs.GetFieldValue("tx", dt));                             // text read as a date fails
    EXPECT_TRUE(rs.GetFieldValue("tx", s)); EXPECT_EQ(s, "好'x");         // apostrophes stored intact
    EXPECT_FALSE(rs.GetFieldValue("nosuch", s));
    EXPECT_TRUE(rs.GetFieldValue(4, s)); EXPECT_EQ(s, "2009-03-07 08:05:09");  // by index

    rs.MoveNext();
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_TRUE(rs.GetFieldValue("i", i)); EXPECT_EQ(i, 0);               // nulls never fail
    EXPECT_TRUE(rs.GetFieldValue("tx", s)); EXPECT_EQ(s, "");
    EXPECT_TRUE(rs.GetFieldValue("m", s)); EXPECT_EQ(s, "");
    EXPECT_TRUE(rs.GetFieldValue("dt", dt)); EXPECT_FALSE(dt);            // null date marked null
    EXPECT_TRUE(rs.GetFieldValue("b", s)); EXPECT_EQ(s, "F");
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());

    ASSERT_TRUE(rs.Open("SELECT * FROM t WHERE i = ?", {12345}));
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(rs.GetRecordCount(), 0);
}

TEST_F(StoreTest, ErrorsAreRecordedNotThrown) {
    EXPECT_FALSE(db.Execute("INSERT INTO nosuch VALUES (1)"));
    EXPECT_NE(db.GetLastErrorString().find("CADODataBase Error\n\tCode = "), std::string::npos);
    EXPECT_NE(db.GetLastErrorString().find("Description = no such table: nosuch"), std::string::npos);
    EXPECT_EQ(db.GetLastErrorString().find(kPw), std::string::npos);  // the key never appears in error text
    CADORecordset rs(db);
    EXPECT_FALSE(rs.Open("SELECT * FROM nosuch"));
    EXPECT_EQ(rs.GetLastErrorString().rfind("Query = SELECT * FROM nosuch\nCADORecordset Error", 0), 0u);
    EXPECT_FALSE(db.Execute("SELECT ?", {1, 2}));  // wrong count of values
    EXPECT_FALSE(db.Execute("DELETE FROM 用户表; DROP TABLE 用户表"));  // one statement at a time
    EXPECT_TRUE(rs.Open("SELECT count(*) FROM 用户表"));
}

TEST_F(StoreTest, OpenCloseAndKeys) {
    // Opening again closes the old connection first.
    ASSERT_TRUE(db.Open(CADODatabase::ConnectionString(tmp.Dir(), kTemplateDbName, kPw)));
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(db.FilePath(), tmp.File(kTemplateDbName));
    // A wrong key: false, recorded, closed.
    CADODatabase other;
    EXPECT_FALSE(other.Open(CADODatabase::ConnectionString(tmp.Dir(), kTemplateDbName, "wrong")));
    EXPECT_FALSE(other.IsOpen());
    EXPECT_FALSE(other.GetErrorDescription().empty());
    // A missing file and a file that is no database.
    EXPECT_FALSE(other.Open(CADODatabase::ConnectionString(tmp.Dir(), "missing.mdb", kPw)));
    std::ofstream(tmp.File("junk.mdb")) << "this is not a database at all, just some text padding it out";
    EXPECT_FALSE(other.Open(CADODatabase::ConnectionString(tmp.Dir(), "junk.mdb", kPw)));
    // The file is encrypted: the plain SQLite header is absent.
    std::string bytes;
    ASSERT_TRUE(ReadFile(tmp.File(kTemplateDbName), bytes));
    EXPECT_EQ(bytes.find("SQLite format 3"), std::string::npos);
    EXPECT_EQ(bytes.find("用户表"), std::string::npos);
    db.Close();
    db.Close();  // closing a closed connection does nothing
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(db.Execute("SELECT 1"));
}

TEST_F(StoreTest, CompactionMakesKeyedCopyAndNeverOverwrites) {
    ASSERT_TRUE(db.Execute("INSERT INTO 回复记录表 (回复号码, 回复内容, 回复时间) VALUES ('13800000000', '是', Now())"));
    RecordingUi ui;
    std::string src = CADODatabase::CompactSource(tmp.File(kOfflineDbName), kPw);
    ASSERT_TRUE(db.CompactDatabase(src, CADODatabase::CompactDestination(tmp.File("copy.mdb"), kPw), &ui)) << db.GetLastErrorString();
    CADODatabase copy;
    ASSERT_TRUE(copy.Open(CADODatabase::ConnectionString(tmp.Dir(), "copy.mdb", kPw)));
    CADORecordset rs(copy);
    ASSERT_TRUE(rs.Open("SELECT * FROM 回复记录表"));
    EXPECT_EQ(rs.GetRecordCount(), 1);
    copy.Close();

    std::ofstream(tmp.File("exists.mdb")) << "keep me";
    EXPECT_FALSE(db.CompactDatabase(src, CADODatabase::CompactDestination(tmp.File("exists.mdb"), kPw), &ui));
    std::string kept;
    ASSERT_TRUE(ReadFile(tmp.File("exists.mdb"), kept));
    EXPECT_EQ(kept, "keep me");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].rfind("|", 0), 0u);  // empty caption
    EXPECT_FALSE(db.CompactDatabase(CADODatabase::CompactSource(tmp.File("none.mdb"), kPw),
                                    CADODatabase::CompactDestination(tmp.File("x.mdb"), kPw), &ui));
}

TEST_F(StoreTest, SchemaRules) {
    // Default contact columns in their order.
    CADORecordset rs(db);
    ASSERT_TRUE(rs.Open("SELECT vwName FROM 名片列自定义 WHERE tblName = '用户表' AND isHide = FALSE ORDER BY ID"));
    std::vector<std::string> names;
    for (; !rs.IsEOF(); rs.MoveNext()) names.push_back(rs.GetFieldText("vwName"));
    EXPECT_EQ(names, (std::vector<std::string>{"手机号码", "姓名", "称呼", "性别", "生日", "状态", "备注"}));
    // One option row; retention at least a week.
    ASSERT_TRUE(rs.Open("SELECT * FROM 系统选项表"));
    EXPECT_EQ(rs.GetRecordCount(), 1);
    int keep = 0;
    rs.GetFieldValue("记录保存期限", keep);
    EXPECT_GE(keep, 7);
    // A contact saved as "订阅" stores NULL and is selected for sending; no birthday reads 1800-01-01.
    ASSERT_TRUE(db.Execute("INSERT INTO 用户表 (组别, 姓名, 手机号码) VALUES (?, ?, ?)", {1, "张三", "13800000001"}));
    ASSERT_TRUE(rs.Open("SELECT 生日, 状态 FROM 用户表 WHERE 组别 = ? AND (状态<>'退订' AND 状态<>'无效' OR 状态 IS NULL)", {1}));
    ASSERT_EQ(rs.GetRecordCount(), 1);
    EXPECT_EQ(rs.GetFieldText("生日"), "1800-01-01 00:00:00");
    ASSERT_TRUE(db.Execute("INSERT INTO 用户表 (组别, 手机号码, 生日) VALUES (1, '13800000002', CDATE('1980-3-7'))"));
    ASSERT_TRUE(rs.Open("SELECT 手机号码 FROM 用户表 WHERE FORMAT(生日,'mmdd') = '0307'"));
    EXPECT_EQ(rs.GetFieldText("手机号码"), "13800000002");
    // A reminder inserted with its four columns is due.
    ASSERT_TRUE(db.Execute("INSERT INTO 任务提醒表 (提醒内容, 提醒时间, 手机号码, SmID) VALUES (?, ?, ?, ?)",
                           {"开会", SqlParam::DateText("2009-3-7 8:05"), "13800000001", ""}));
    ASSERT_TRUE(rs.Open("SELECT * FROM 任务提醒表 WHERE 状态 = '等待提醒' AND 提醒状态 = FALSE"));
    EXPECT_EQ(rs.GetRecordCount(), 1);
    EXPECT_EQ(rs.GetFieldText("提醒时间"), "2009-03-07 08:05:00");
    // Batch ids come back through MAX(ID) and are never reused after a delete.
    ASSERT_TRUE(db.Execute("INSERT INTO 发送记录表 (发送内容, 发送时间, 发送模式, 发送状态) VALUES ('a', Now(), 0, '普通发送')"));
    ASSERT_TRUE(db.Execute("DELETE FROM 发送记录表"));
    ASSERT_TRUE(db.Execute("INSERT INTO 发送记录表 (发送内容, 发送时间, 发送模式, 发送状态) VALUES ('b', Now(), 0, '普通发送')"));
    ASSERT_TRUE(rs.Open("SELECT MAX(ID) FROM 发送记录表"));
    int id = 0;
    EXPECT_TRUE(rs.GetFieldValue(0, id));
    EXPECT_EQ(id, 2);
    // Past dates compare with Now() as dates.
    ASSERT_TRUE(db.Execute("UPDATE 任务提醒表 SET 状态 = '已执行' WHERE 提醒时间 < now() AND 状态 = '等待提醒'"));
    EXPECT_EQ(db.GetRecordsAffected(), 1);
}

TEST_F(StoreTest, FailedNumberTableCreatedOnce) {
    EXPECT_TRUE(EnsureFailedNumberTable(db));
    ASSERT_TRUE(db.Execute("INSERT INTO 失败号码表 (手机号码, 数量, 状态, 接收时间) VALUES ('1', 2, '非白名单号码', Now())"));
    EXPECT_TRUE(EnsureFailedNumberTable(db));  // the second call leaves it and its rows alone
    CADORecordset rs(db);
    ASSERT_TRUE(rs.Open("SELECT ID FROM 失败号码表"));
    EXPECT_EQ(rs.GetRecordCount(), 1);
    EXPECT_EQ(rs.GetFieldText("ID"), "1");  // the key is numbered automatically
}

TEST(AccountFiles, NamesStayInTheFolder) {
    std::string name;
    EXPECT_TRUE(AccountDatabaseFileName("user01", name));
    EXPECT_EQ(name, "user01.mdb");
    for (const char* bad : {"", "..", "../x", "a/b", "a\\b", "..x"}) EXPECT_FALSE(AccountDatabaseFileName(bad, name)) << bad;
}

TEST_F(StoreTest, CustomColumnsAreAddedAndDropped) {
    // A custom contact column is added and dropped again; rows, keys and indexes survive.
    ASSERT_TRUE(db.Execute("ALTER TABLE 用户表 ADD 公司 CHAR(100)"));
    ASSERT_TRUE(db.Execute("INSERT INTO 用户表 (组别, 手机号码, 公司) VALUES (1, '13800000001', '鸥讯')"));
    ASSERT_TRUE(db.Execute("INSERT INTO 用户表 (组别, 手机号码) VALUES (1, '13800000002')"));
    ASSERT_TRUE(db.Execute("DELETE FROM 用户表 WHERE 手机号码 = '13800000002'"));
    EXPECT_FALSE(db.Execute("ALTER TABLE 用户表 DROP COLUMN 没有"));
    ASSERT_TRUE(db.Execute("ALTER TABLE 用户表 DROP COLUMN 公司")) << db.GetLastErrorString();
    CADORecordset rs(db);
    EXPECT_FALSE(rs.Open("SELECT 公司 FROM 用户表"));
    ASSERT_TRUE(rs.Open("SELECT * FROM 用户表"));
    ASSERT_EQ(rs.GetRecordCount(), 1);
    EXPECT_EQ(rs.GetFieldText("手机号码"), "13800000001");
    EXPECT_EQ(rs.GetFieldText("生日"), "1800-01-01 00:00:00");  // defaults kept
    // The key still numbers on without reusing the deleted row's number.
    ASSERT_TRUE(db.Execute("INSERT INTO 用户表 (组别, 手机号码) VALUES (1, '13800000003')"));
    ASSERT_TRUE(rs.Open("SELECT MAX(记录编号) FROM 用户表"));
    int id = 0;
    rs.GetFieldValue(0, id);
    EXPECT_EQ(id, 3);
    ASSERT_TRUE(rs.Open("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = '用户表' ORDER BY name"));
    EXPECT_EQ(rs.GetRecordCount(), 2);
    // An index on the dropped column goes with it; one on a column whose name merely contains
    // the dropped name stays.
    ASSERT_TRUE(db.Execute("ALTER TABLE 用户表 ADD 号码 CHAR(100)"));
    ASSERT_TRUE(db.Execute("CREATE INDEX 用户表_号码 ON 用户表 (号码)"));
    ASSERT_TRUE(db.Execute("ALTER TABLE 用户表 DROP COLUMN 号码"));
    ASSERT_TRUE(rs.Open("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = '用户表' ORDER BY name"));
    EXPECT_EQ(rs.GetRecordCount(), 2);
    EXPECT_EQ(rs.GetFieldText("name"), "用户表_手机号码");
    // An emptied table keeps its numbering through a rebuild too.
    ASSERT_TRUE(db.Execute("DELETE FROM 用户表"));
    ASSERT_TRUE(db.Execute("ALTER TABLE 用户表 ADD 临时 CHAR(100)"));
    ASSERT_TRUE(db.Execute("ALTER TABLE 用户表 DROP COLUMN 临时"));
    ASSERT_TRUE(db.Execute("INSERT INTO 用户表 (组别, 手机号码) VALUES (1, '13800000004')"));
    ASSERT_TRUE(rs.Open("SELECT MAX(记录编号) FROM 用户表"));
    rs.GetFieldValue(0, id);
    EXPECT_EQ(id, 4);
    // Inside a transaction the rebuild joins it and is undone with it.
    ASSERT_TRUE(db.Execute("ALTER TABLE 用户表 ADD 部门 CHAR(100)"));
    ASSERT_TRUE(db.BeginTrans());
    ASSERT_TRUE(db.Execute("ALTER TABLE 用户表 DROP COLUMN 部门"));
    ASSERT_TRUE(db.RollbackTrans());
    EXPECT_TRUE(rs.Open("SELECT 部门 FROM 用户表"));
}

// Two connections on one file, as two processes sharing a data folder have: a write waits for
// the other writer's lock (retrying, with the busy callback between tries) up to the busy limit,
// and a commit that gives up leaves no transaction open behind it.
TEST_F(StoreTest, WritesWaitForAnotherWriterUpToTheBusyLimit) {
    CADODatabase other;
    ASSERT_TRUE(other.Open(CADODatabase::ConnectionString(tmp.Dir(), kOfflineDbName, kPw)));
    const std::string insert = "INSERT INTO 回复记录表 (回复号码, 回复内容) VALUES ('13800138000', ?)";

    // The other writer lets go on the third retry: the write goes through.
    ASSERT_TRUE(other.BeginTrans());
    ASSERT_TRUE(other.Execute(insert, {"other"}));
    int retries = 0;
    db.SetWhileBusy([&] {
        if (++retries == 3) other.CommitTrans();
    });
    EXPECT_TRUE(db.Execute(insert, {"waited"})) << db.GetErrorDescription();
    EXPECT_EQ(retries, 3);

    // A lock held past the limit: the write fails with "database is locked".
    db.SetWhileBusy(nullptr);
    db.SetBusyLimitMs(100);
    ASSERT_TRUE(other.BeginTrans());
    EXPECT_FALSE(db.Execute(insert, {"given up"}));
    EXPECT_EQ(db.GetLastError() & 0xff, 5u);  // SQLITE_BUSY
    other.RollbackTrans();

    // A reader in the middle of its read keeps the commit from finishing: the commit fails, the
    // transaction is rolled back, and the next one begins normally once the reader is gone.
    sqlite3* reader = other.GetActiveConnection();
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM 回复记录表", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(db.BeginTrans());
    ASSERT_TRUE(db.Execute(insert, {"not committed"}));
    EXPECT_FALSE(db.CommitTrans());
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    ASSERT_TRUE(db.BeginTrans()) << db.GetErrorDescription();
    ASSERT_TRUE(db.Execute(insert, {"committed"}));
    ASSERT_TRUE(db.CommitTrans());
    CADORecordset rs(db);
    std::vector<std::string> texts;
    ASSERT_TRUE(rs.Open("SELECT 回复内容 FROM 回复记录表 ORDER BY ID"));
    for (; !rs.IsEOF(); rs.MoveNext()) texts.push_back(rs.GetFieldText("回复内容"));
    EXPECT_EQ(texts, (std::vector<std::string>{"other", "waited", "committed"}));
}
