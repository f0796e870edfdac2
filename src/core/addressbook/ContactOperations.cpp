/*
 * Runs the list's contact commands against two tables. 用户表 holds each number once, with its owner
 * folder in 组别; 用户复制表 holds the references through which other folders also list it. Each command
 * resolves its numbers through SelectedNumbers, either the whole folder or the selected rows.
 * Delete and Paste change both tables inside one DbTransaction, and any failing statement returns
 * through Fail before Commit. Copy and Cut only fill the context's contact clipboard, which Paste
 * reads later to add references or move ownership.
 */
#include "addressbook/ContactOperations.h"

#include <algorithm>

#include "UiPort.h"
#include "addressbook/AddressBookSql.h"
#include "app/AppContext.h"
#include "store/CADORecordset.h"

namespace dovl {
namespace {

// The owner folder of a number; false when the number is no contact.
bool OwnerOf(CADODatabase& db, const std::string& number, int& owner) {
    // A failed query also returns false, so it looks the same as an unknown number.
    CADORecordset rs(db);
    if (!rs.Open("SELECT 组别 FROM 用户表 WHERE 手机号码 = ?", {number}) || rs.IsEOF()) return false;
    rs.GetFieldValue(0, owner);
    return true;
}

// True only when kSelectReference, bound with the number and the folder, returns a row; a failed
// query counts as no reference.
bool References(CADODatabase& db, const std::string& number, int folder) {
    CADORecordset rs(db);
    return rs.Open(kSelectReference, {number, folder}) && !rs.IsEOF();
}

}  // namespace

// Shows the database failure notice and returns false, so callers can write `return Fail();`.
bool ContactOperations::Fail() {
    m_ui.MessageBox(kDbFailedText, kNoticeCaption, MsgIcon::Information);
    return false;
}

bool ContactOperations::SelectedNumbers(int folder, const ContactSelection& selection, std::vector<std::string>& numbers) {
    // A whole-folder selection only applies when the list is not a search result (see
    // ContactSelection::WholeFolder).
    if (selection.WholeFolder()) return FolderNumbers(m_ctx.db, folder, numbers);
    numbers = selection.numbers;
    return true;
}

bool ContactOperations::Delete(int folder, const ContactSelection& selection) {
    if (selection.numbers.empty() && !selection.WholeFolder()) {
        m_ui.MessageBox("请选择要移除的名片!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    if (!m_ui.Question("您确认要删除当前目录所选择的名片？", kQuestionCaption)) return false;
    std::vector<std::string> numbers;
    if (!SelectedNumbers(folder, selection, numbers)) return Fail();
    // The whole folder goes through the same rule as single rows: one transaction.
    std::vector<std::string> remaining;
    {
        DbTransaction tx(m_ctx.db);
        if (!tx.Active()) return Fail();
        CADODatabase& db = m_ctx.db;
        // Walks the numbers from the bottom row up.
        for (auto it = numbers.rbegin(); it != numbers.rend(); ++it) {
            const std::string& n = *it;
            int owner = 0;
            // The number is no longer a contact, so only this folder's leftover reference is
            // removed.
            if (!OwnerOf(db, n, owner)) {
                if (!db.Execute(kDeleteReference, {n, folder})) return Fail();
                continue;
            }
            int heir = 0;  // the first other folder that references the number
            {
                CADORecordset rs(db);
                // heir is the earliest other referencing folder by rowid, or 0 when no other
                // folder lists the number.
                if (!rs.Open("SELECT 组别 FROM 用户复制表 WHERE 手机号码 = ? AND 组别 <> ? ORDER BY rowid", {n, folder})) return Fail();
                if (!rs.IsEOF()) rs.GetFieldValue(0, heir);
            }
            bool ok = true;
            // Example: owner 3 with references in 5 and 7. Deleting from 3 makes 5 the owner and
            // removes the references of 5 and 3. Folder 7 still lists the number, so it goes into
            // remaining.
            if (owner == folder) {
                if (heir != 0) {
                    // The referencing folder becomes the owner; its reference row would
                    // otherwise keep a second, undeletable entry.
                    ok = db.Execute("UPDATE 用户表 SET 组别 = ? WHERE 手机号码 = ?", {heir, n}) &&
                         db.Execute(kDeleteReference, {n, heir}) &&
                         db.Execute(kDeleteReference, {n, folder});
                    remaining.push_back(n);
                } else {
                    // No other folder lists it, so the contact is removed from both tables.
                    ok = db.Execute("DELETE FROM 用户表 WHERE 手机号码 = ?", {n}) &&
                         db.Execute("DELETE FROM 用户复制表 WHERE 手机号码 = ?", {n});
                }
            } else if (References(db, n, folder)) {
                // The folder only referenced the number, so just that reference goes and the owner
                // keeps the contact.
                ok = db.Execute(kDeleteReference, {n, folder});
                remaining.push_back(n);
            } else if (heir == 0) {
                // Listed by no folder but its owner (a search result from another folder).
                ok = db.Execute("DELETE FROM 用户表 WHERE 手机号码 = ?", {n});
            } else {
                // Nothing is changed here, but the number stays a candidate for the follow-up
                // question.
                remaining.push_back(n);
            }
            if (!ok) return Fail();
        }
        // The first step is committed before the question, so declining keeps it.
        if (!tx.Commit()) return Fail();
    }
    if (remaining.empty()) return true;
    if (!m_ui.Question("选择的名片已从当前目录删除，您是否需要删除其他目录对该名片的引用？", kQuestionCaption)) return true;
    DbTransaction tx(m_ctx.db);
    if (!tx.Active()) return Fail();
    for (const std::string& n : remaining)
        if (!m_ctx.db.Execute("DELETE FROM 用户表 WHERE 手机号码 = ?", {n}) ||
            !m_ctx.db.Execute("DELETE FROM 用户复制表 WHERE 手机号码 = ?", {n}))
            return Fail();
    // Returns true when the commit succeeds; otherwise it shows the notice and returns false.
    return tx.Commit() || Fail();
}

// Uses only the selected rows, never the whole folder. Selection [a, b] gives "b\na\n".
bool ContactOperations::CopyNumbers(const ContactSelection& selection, std::string& text) {
    text.clear();
    if (selection.numbers.empty()) {
        m_ui.MessageBox("请选择要复制手机号码的记录!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    for (auto it = selection.numbers.rbegin(); it != selection.numbers.rend(); ++it) text += *it + "\n";
    return true;
}

// The numbers are resolved when copying, and the clipboard also records the cut flag and the
// source folder for Paste.
bool ContactOperations::FillClipboard(int folder, const ContactSelection& selection, bool cut) {
    if (selection.numbers.empty() && !selection.WholeFolder()) {
        m_ui.MessageBox(cut ? "请选择要剪切的名片!" : "请选择要复制的名片!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    std::vector<std::string> numbers;
    if (!SelectedNumbers(folder, selection, numbers)) return Fail();
    m_ctx.contactClipboard.Fill(std::move(numbers), cut, folder);
    return true;
}

bool ContactOperations::Copy(int folder, const ContactSelection& selection) { return FillClipboard(folder, selection, false); }

bool ContactOperations::Cut(int folder, const ContactSelection& selection) { return FillClipboard(folder, selection, true); }

bool ContactOperations::Paste(int target) {
    const ContactClipboard& clip = m_ctx.contactClipboard;
    // An empty clipboard or a non-positive target does nothing. The clipboard is not emptied here.
    if (clip.Empty() || target <= 0) return false;
    CADODatabase& db = m_ctx.db;
    const int source = clip.SourceFolder();
    DbTransaction tx(db);
    if (!tx.Active()) return Fail();
    for (const std::string& n : clip.Numbers()) {
        int owner = 0;
        if (!OwnerOf(db, n, owner)) continue;  // deleted since it was copied
        // A reference is added only when the target neither owns nor already references the
        // number.
        if (owner != target && !References(db, n, target) &&
            !db.Execute("INSERT INTO 用户复制表 (组别, 手机号码) VALUES (?, ?)", {target, n}))
            return Fail();
        // A copy, or a cut pasted back into its own source, stops after the reference step.
        if (!clip.IsCut() || source == target) continue;
        bool ok = true;
        if (owner == source) {
            // Ownership moves to the target, and the target's reference goes so that the target
            // lists the number once. References held by other folders stay.
            ok = db.Execute("UPDATE 用户表 SET 组别 = ? WHERE 手机号码 = ?", {target, n}) &&
                 db.Execute(kDeleteReference, {n, target});
        } else {
            // The source only listed it (or no longer holds it): its reference goes.
            ok = db.Execute(kDeleteReference, {n, source});
        }
        if (!ok) return Fail();
    }
    return tx.Commit() || Fail();
}

// Numbers no longer in 用户表 are skipped.
bool ContactOperations::NumbersToSend(int folder, const ContactSelection& selection, std::vector<std::string>& numbers) {
    numbers.clear();
    const bool whiteList = IsWhiteListAccount(m_ctx);
    std::vector<std::string> candidates;
    if (!SelectedNumbers(folder, selection, candidates)) return Fail();
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        CADORecordset rs(m_ctx.db);
        if (!rs.Open("SELECT 状态 FROM 用户表 WHERE 手机号码 = ?", {*it})) return Fail();
        if (rs.IsEOF()) continue;
        const std::string status = rs.GetFieldText("状态");
        // For a white-list account, one contact that is not authorised rejects the whole selection
        // and leaves `numbers` empty.
        if (whiteList) {
            if (status != "已授权") {
                numbers.clear();
                m_ui.MessageBox("白名单用户只能操作已授权的列！", kNoticeCaption, MsgIcon::Information);
                return false;
            }
        } else if (status == "退订" || status == "无效") {
            // Unsubscribed and invalid contacts are left out; any other status, including an empty
            // one, is kept.
            continue;
        }
        numbers.push_back(*it);
    }
    // Sorting then unique removes duplicates, so b, a, b becomes a, b. The bottom-first order is
    // not kept.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return true;
}

}  // namespace dovl
