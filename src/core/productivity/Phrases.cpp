/*
 * Manages the phrase folders in 日常用语目录表 and the phrases in 日常用语表: loading lists and a folder tree,
 * adding, modifying, deleting, and importing rows from a workbook's first sheet. Each editing
 * method checks its input and shows its own message box, so false can mean either a refusal or a
 * database error. Database errors go through Fail, which shows kDbFailedText. Deletes and imports
 * run inside DbTransaction blocks, and a failed step returns before its Commit. TemplateRows and
 * TemplatePickerRefusal only pass the template text to AccountTemplates and IsTemplateAccount.
 */
#include "productivity/Phrases.h"

#include <functional>

#include "UiPort.h"
#include "addressbook/AddressBookSql.h"
#include "app/AppContext.h"
#include "send/CustomSend.h"
#include "store/CADORecordset.h"
#include "workbook/WorkbookReader.h"

namespace dovl {
namespace {

// Rows of an import per transaction, and how often the progress bar moves.
constexpr std::size_t kImportBatch = 1000;
// The progress bar is updated only on rows whose index is a multiple of kProgressStep, for example
// rows 50, 100 and 150.
constexpr std::size_t kProgressStep = 50;

}  // namespace

// Shows the generic database failure message and returns false, so callers can write return
// Fail().
bool Phrases::Fail() {
    m_ui.MessageBox(kDbFailedText, kNoticeCaption, MsgIcon::Information);
    return false;
}

// Fills a flat list of every folder in 目录编号 order; returns false only when the query fails,
// leaving folders empty.
bool Phrases::LoadAll(std::vector<PhraseFolder>& folders) {
    folders.clear();
    CADORecordset rs(m_ctx.db);
    if (!rs.Open("SELECT *  FROM 日常用语目录表 ORDER BY 目录编号")) return false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        PhraseFolder f;
        rs.GetFieldValue("目录编号", f.id);
        rs.GetFieldValue("目录名称", f.name);
        rs.GetFieldValue("上级目录", f.parent);
        folders.push_back(std::move(f));
    }
    return true;
}

bool Phrases::LoadTree(std::vector<PhraseFolder>& roots) {
    roots.clear();
    std::vector<PhraseFolder> all;
    if (!LoadAll(all)) return false;
    // A folder whose chain never reaches a root is not shown; a cycle cannot recurse forever.
    std::function<void(PhraseFolder&, int)> fill = [&](PhraseFolder& item, int depth) {
        // Recursion stops below depth 64.
        if (depth > 64) return;
        for (const PhraseFolder& f : all)
            if (f.parent == item.id && f.id != item.id) {
                // The child is copied from all and then filled in place through children.back();
                // each recursion finishes before the next push, so the reference it uses stays
                // valid.
                item.children.push_back(f);
                fill(item.children.back(), depth + 1);
            }
    };
    // Only 上级目录 = 0 marks a root; roots and children both follow the 目录编号 order of all.
    for (const PhraseFolder& f : all)
        if (f.parent == 0) {
            roots.push_back(f);
            fill(roots.back(), 0);
        }
    return true;
}

bool Phrases::LoadPhrases(int folder, std::vector<Phrase>& phrases) {
    phrases.clear();
    CADORecordset rs(m_ctx.db);
    if (!rs.Open("SELECT * FROM 日常用语表 WHERE 目录编号 = ? ORDER BY ID", {folder})) return false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        Phrase p;
        rs.GetFieldValue("ID", p.id);
        rs.GetFieldValue("目录编号", p.folder);
        rs.GetFieldValue("内容", p.text);
        phrases.push_back(std::move(p));
    }
    return true;
}

// An id of 0 or below is refused before any query. A missing row also returns false, which
// ModifyPhrase treats as no phrase being selected.
bool Phrases::PhraseText(int id, std::string& text) {
    CADORecordset rs(m_ctx.db);
    if (id <= 0 || !rs.Open("SELECT 内容 FROM 日常用语表 WHERE ID = ?", {id}) || rs.IsEOF()) return false;
    text = rs.GetFieldText("内容");
    return true;
}

// ---------------------------------------------------------------- folders

bool Phrases::ValidName(const std::string& name) {
    if (name.empty()) {
        m_ui.MessageBox("目录名称不能为空!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    return true;
}

// The return value says whether the query ran, and exists says whether the folder is there. An id
// of 0 or below answers "not there" successfully, without a query.
bool Phrases::FolderExists(int id, bool& exists) {
    exists = false;
    if (id <= 0) return true;
    CADORecordset rs(m_ctx.db);
    if (!rs.Open("SELECT 目录编号 FROM 日常用语目录表 WHERE 目录编号 = ?", {id})) return false;
    exists = !rs.IsEOF();
    return true;
}

// Names are compared exactly as passed; NewRoot and NewChild trim them before they reach this
// check.
bool Phrases::SiblingExists(int parent, const std::string& name, bool& exists) {
    CADORecordset rs(m_ctx.db);
    if (!rs.Open("SELECT * FROM 日常用语目录表 WHERE 上级目录 = ? AND 目录名称 = ?", {parent, name})) return false;
    exists = !rs.IsEOF();
    return true;
}

// Refuses a name already used under the same parent; the name is also written to 备注.
bool Phrases::Insert(int parent, const std::string& name, int* newId) {
    bool exists = false;
    if (!SiblingExists(parent, name, exists)) return Fail();
    if (exists) {
        m_ui.MessageBox("已存在同名目录!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    if (!m_ctx.db.Execute("INSERT INTO 日常用语目录表 (目录名称, 上级目录, 备注 ) VALUES (?, ?, ?)", {name, parent, name}))
        return Fail();
    if (newId) *newId = static_cast<int>(m_ctx.db.LastInsertId());
    return true;
}

// Root folders are stored with parent 0.
bool Phrases::NewRoot(const std::string& rawName, int* newId) {
    const std::string name = TrimText(rawName);
    if (!ValidName(name)) return false;
    return Insert(0, name, newId);
}

// The parent must exist; since an id of 0 or below counts as missing, a new root goes through
// NewRoot instead.
bool Phrases::NewChild(int parent, const std::string& rawName, int* newId) {
    bool exists = false;
    if (!FolderExists(parent, exists)) return Fail();
    if (!exists) {
        m_ui.MessageBox("请选择需要添加的目录!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    const std::string name = TrimText(rawName);
    if (!ValidName(name)) return false;
    return Insert(parent, name, newId);
}

// Deleting needs an existing folder with no subfolders, followed by the person's confirmation. The
// folder row and its phrases are then deleted in one transaction, and any failed step returns
// through Fail before Commit.
bool Phrases::DeleteFolder(int id) {
    std::vector<PhraseFolder> all;
    if (!LoadAll(all)) return Fail();
    const PhraseFolder* folder = nullptr;
    for (const PhraseFolder& f : all)
        if (f.id == id) folder = &f;
    if (id <= 0 || !folder) {
        m_ui.MessageBox("请选择需要删除的目录!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    // Only direct children are checked; a row that names itself as parent is not counted as its
    // own child.
    for (const PhraseFolder& f : all)
        if (f.parent == id && f.id != id) {
            m_ui.MessageBox("不能删除" + folder->name + " 目录！(含有子目录)", kNoticeCaption, MsgIcon::Information);
            return false;
        }
    if (!m_ui.DestructiveQuestion("您确认要删除目录[" + folder->name + "]及目录下所有日常用语？", kQuestionCaption)) return false;
    DbTransaction tx(m_ctx.db);
    if (!tx.Active() || !m_ctx.db.Execute("DELETE FROM 日常用语目录表 WHERE 目录编号 = ?", {id}) ||
        !m_ctx.db.Execute("DELETE FROM 日常用语表 WHERE 目录编号 = ?", {id}) || !tx.Commit())
        return Fail();
    return true;
}

// ---------------------------------------------------------------- phrases

bool Phrases::ValidText(const std::string& text, const char* emptyText) {
    // The apostrophe check comes before the emptiness check. The text is stored untrimmed; only
    // the emptiness check uses the trimmed form.
    if (ContainsApostrophe(text)) {
        m_ui.MessageBox("短语内容不能包含[']符号!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    if (TrimText(text).empty()) {
        m_ui.MessageBox(emptyText, kNoticeCaption, MsgIcon::Information);
        return false;
    }
    return true;
}

bool Phrases::AddPhrase(int folder, const std::string& text, int* newId) {
    bool exists = false;
    if (!FolderExists(folder, exists)) return Fail();
    if (!exists) {
        m_ui.MessageBox("请选择需要添加的目录!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    if (!ValidText(text, "内容不能为空，添加失败！")) return false;
    if (!m_ctx.db.Execute("INSERT INTO 日常用语表 ( 目录编号, 内容) VALUES ( ?, ?)", {folder, text})) return Fail();
    if (newId) *newId = static_cast<int>(m_ctx.db.LastInsertId());
    return true;
}

bool Phrases::ModifyPhrase(int id, const std::string& text) {
    std::string old;
    if (!PhraseText(id, old)) {
        m_ui.MessageBox("请选择要修改的短语!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    if (!ValidText(text, "内容不能为空，修改无效！")) return false;
    if (!m_ctx.db.Execute("UPDATE 日常用语表 SET 内容 = ? WHERE ID = ?", {text, id})) return Fail();
    return true;
}

// An empty selection is refused before the question. All ids are deleted in one transaction, and
// the first failed delete returns before Commit.
bool Phrases::DeletePhrases(const std::vector<int>& ids) {
    if (ids.empty()) {
        m_ui.MessageBox("请选择要删除的短语!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    if (!m_ui.DestructiveQuestion("您确认要删除所有选中的短语？", kQuestionCaption)) return false;
    DbTransaction tx(m_ctx.db);
    if (!tx.Active()) return Fail();
    for (int id : ids)
        if (!m_ctx.db.Execute("DELETE FROM 日常用语表 WHERE ID = ?", {id})) return Fail();
    if (!tx.Commit()) return Fail();
    return true;
}

// The folder is checked first, then the first sheet of the workbook is read. The sheet's first row
// is not imported; each later row contributes the trimmed text of its first cell.
bool Phrases::Import(int folder, const std::string& path, PhraseImportResult& result) {
    result = {};
    bool exists = false;
    if (!FolderExists(folder, exists)) return Fail();
    if (!exists) {
        m_ui.MessageBox("请选择要导入短语的目录!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    SheetTable table;
    std::string error;
    if (!ReadWorkbookSheet(path, 0, table, error)) {
        // The reader's reason follows the file name, so a damaged or encrypted file says which.
        std::string file = path.substr(path.find_last_of("/\\") + 1);
        m_ui.MessageBox("无法打开[" + file + "]表格！" + (error.empty() ? "" : "\n" + error), "错误", MsgIcon::Error);
        return false;
    }
    const std::size_t rows = table.rows.size();
    m_ui.SetStatusText("正在从Excel表格导入短语信息....");
    m_ui.ProgressStart(static_cast<int>(rows));
    // Batches of rows per transaction; a row whose insert fails is skipped, the rest go on.
    bool ok = true;
    PhraseImportResult committed;
    // Rows go in batches of kImportBatch starting at row 1; for example, 2501 rows give batches
    // 1–1000, 1001–2000 and 2001–2500.
    for (std::size_t start = 1; start < rows && ok; start += kImportBatch) {
        DbTransaction tx(m_ctx.db);
        if (!tx.Active()) {
            ok = false;
            break;
        }
        // Each batch starts from the counts of the batches already committed; committed only moves
        // forward after a successful Commit.
        result = committed;
        for (std::size_t r = start; r < rows && r < start + kImportBatch; ++r) {
            const SheetRow& row = table.rows[r];
            const std::string text = row.empty() ? std::string() : TrimText(row.front().text);
            // A row that is empty or whose first cell is blank counts as empty; a failed insert
            // counts as failed and does not end the batch.
            if (text.empty()) {
                ++result.empty;
            } else if (m_ctx.db.Execute("INSERT INTO 日常用语表 ( 目录编号, 内容) VALUES ( ?, ?)", {folder, text})) {
                ++result.imported;
            } else {
                ++result.failed;
            }
            // ProgressSet receives the row index, measured against ProgressStart's total of all
            // rows including the first.
            if (r % kProgressStep == 0) m_ui.ProgressSet(static_cast<int>(r));
        }
        ok = tx.Commit();
        if (ok) committed = result;
    }
    // The progress bar is hidden whether the import succeeded or not.
    m_ui.ProgressHide();
    if (!ok) {
        // What the earlier batches committed stays; the failed batch left nothing behind.
        result = committed;
        m_ui.SetStatusText("");
        return Fail();
    }
    m_ui.SetStatusText("导入短语信息完成");
    m_ui.MessageBox("导入短语信息完成", kNoticeCaption, MsgIcon::Information);
    return true;
}

// ---------------------------------------------------------------- templates

std::vector<std::string> TemplateRows(const std::string& templateText) { return AccountTemplates(templateText); }

// An empty recipient list is refused first, then an account without templates; an empty result
// means the picker may open.
std::string TemplatePickerRefusal(const std::string& templateText, std::size_t dataRows) {
    if (dataRows == 0) return "短信接收列表为空不能选择模板";
    if (!IsTemplateAccount(templateText) || AccountTemplates(templateText).empty()) return "没有设置模板或者非模板用户";
    return {};
}

}  // namespace dovl
