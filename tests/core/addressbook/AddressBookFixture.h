/*
 * Gives every address-book test a fresh AppContext on tmp's folder, with the off-line database
 * opened through a ScriptedUi, plus SQL helpers that read and write ctx->db directly. SetUp must
 * run before any helper, because each helper dereferences ctx. ScriptedUi keeps every message box,
 * question and view hint in order for tests to assert on, and answers questions from a queue the
 * test fills beforehand. The data helpers insert straight into 目录表, 用户表 and 用户复制表, so a test can
 * build a state without the class under test and then check what that class does with it.
 */
#pragma once
// An application context on a fresh data folder with the off-line database open, a UI that
// records what it is shown and answers questions from a script, and short helpers to make
// folders and contacts.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "UiPort.h"
#include "addressbook/ContactEditor.h"
#include "addressbook/ContactFolders.h"
#include "addressbook/ContactList.h"
#include "addressbook/ContactOperations.h"
#include "addressbook/CustomColumns.h"
#include "app/AppContext.h"
#include "store/Schema.h"
#include "support/DbQuery.h"
#include "support/TempDir.h"

namespace dovl::test {

struct ScriptedUi : NullUiPort {
    std::vector<std::string> boxes, captions, questions;
    std::vector<int> hints;
    std::deque<bool> answers;  // answers in order; OK when the script is used up
    void MessageBox(const std::string& text, const std::string& caption, MsgIcon) override {
        boxes.push_back(text);
        captions.push_back(caption);
    }
    // Each call consumes one scripted answer, so answers = {false} refuses only the first question
    // and accepts every later one.
    bool Question(const std::string& text, const std::string&, MsgIcon) override {
        questions.push_back(text);
        if (answers.empty()) return true;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    // Tests compare this list against kHintAddressBook to count how many times the views were
    // asked to refresh.
    void UpdateViews(int hint) override { hints.push_back(hint); }
    // Returns "" when nothing was shown, so comparing it with an expected message fails the check
    // instead of reading past an empty vector.
    std::string LastBox() const { return boxes.empty() ? "" : boxes.back(); }
};

class AddressBookTest : public ::testing::Test {
protected:
    // A failing ASSERT here ends SetUp, and the test body is then not run.
    void SetUp() override {
        ctx = std::make_unique<AppContext>(tmp.Dir());
        ASSERT_TRUE(ctx->EnsureDatabases());
        ASSERT_TRUE(ctx->OpenAppDatabase(kOfflineDbName, ui));
    }

    std::string One(const std::string& sql, const std::vector<SqlParam>& params = {}) { return QueryText(ctx->db, sql, params); }
    int Count(const std::string& sql, const std::vector<SqlParam>& params = {}) { return std::stoi(One(sql, params)); }
    void Exec(const std::string& sql, const std::vector<SqlParam>& params = {}) { ExecOrFail(ctx->db, sql, params); }

    // Writes the name into both 目录名称 and 目录全名 and reads the new id back as MAX(目录编号). Parent 0
    // makes a root.
    int Folder(const std::string& name, int parent = 0) {
        Exec("INSERT INTO 目录表 (目录名称, 上级目录, 目录全名) VALUES (?, ?, ?)", {name, parent, name});
        return std::stoi(One("SELECT MAX(目录编号) FROM 目录表"));
    }
    void Contact(int folder, const std::string& number, const std::string& name = "", const SqlParam& status = {}) {
        Exec("INSERT INTO 用户表 (组别, 姓名, 手机号码, 性别, 状态) VALUES (?, ?, ?, '未知', ?)", {folder, name, number, status});
    }
    // Makes a folder list a contact it does not own; nothing checks that the number exists in 用户表.
    void Reference(int folder, const std::string& number) {
        Exec("INSERT INTO 用户复制表 (组别, 手机号码) VALUES (?, ?)", {folder, number});
    }
    std::string OwnerOf(const std::string& number) { return One("SELECT 组别 FROM 用户表 WHERE 手机号码 = ?", {number}); }
    int Refs(const std::string& number) { return Count("SELECT COUNT(*) FROM 用户复制表 WHERE 手机号码 = ?", {number}); }
    bool HasRef(int folder, const std::string& number) {
        return Count("SELECT COUNT(*) FROM 用户复制表 WHERE 组别 = ? AND 手机号码 = ?", {folder, number}) > 0;
    }
    // The numbers a folder lists, in list order.
    std::vector<std::string> Listed(int folder) {
        // Fill loads the first 500 rows and one NextPage loads the rest, so folders of any size
        // come back whole.
        ContactList list(*ctx, ui);
        EXPECT_TRUE(list.Fill(folder));
        list.NextPage();
        std::vector<std::string> out;
        for (const ContactRow& r : list.Rows()) out.push_back(r.number);
        return out;
    }
    bool UserTableHasColumn(const std::string& column) {
        CADORecordset rs(ctx->db);
        // WHERE 0 matches no row, yet the recordset still carries every field of the table, so
        // column names are read without fetching data.
        EXPECT_TRUE(rs.Open("SELECT * FROM 用户表 WHERE 0"));
        for (int c = 0; c < rs.GetFieldCount(); ++c)
            if (rs.GetFieldName(c) == column) return true;
        return false;
    }

    TempDir tmp;
    ScriptedUi ui;
    std::unique_ptr<AppContext> ctx;
};

}  // namespace dovl::test
