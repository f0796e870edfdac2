#pragma once
// The phrase library "日常用语": a tree of phrase folders (日常用语目录表) holding stock texts
// (日常用语表) that the send screens insert into a message, with the import of phrases from
// the first sheet of a workbook. Also the account's templates as the template picker lists them.
#include <cstddef>
#include <string>
#include <vector>

namespace dovl {

class AppContext;
class UiPort;

struct PhraseFolder {
    int id = 0;
    std::string name;
    int parent = 0;
    std::vector<PhraseFolder> children;  // in 目录编号 order
};

struct Phrase {
    int id = 0;
    int folder = 0;
    std::string text;
};

struct PhraseImportResult {
    int imported = 0;  // rows added
    int empty = 0;     // rows whose first column is blank, left out
    int failed = 0;    // rows whose insert failed, skipped
};

class Phrases {
public:
    Phrases(AppContext& ctx, UiPort& ui) : m_ctx(ctx), m_ui(ui) {}

    // The root folders (上级目录 0) with their children, in 目录编号 order. False when the query fails.
    bool LoadTree(std::vector<PhraseFolder>& roots);
    // Every folder, flat, in 目录编号 order.
    bool LoadAll(std::vector<PhraseFolder>& folders);
    // A folder's phrases in ID order.
    bool LoadPhrases(int folder, std::vector<Phrase>& phrases);
    // One phrase's text; false when there is no such phrase.
    bool PhraseText(int id, std::string& text);

    // "添加根目录": refuses an empty name and a root of the same name ("已存在同名目录!").
    bool NewRoot(const std::string& name, int* newId = nullptr);
    // "添加子目录" under `parent`: refuses no selection, an empty name and a sibling of the same name.
    bool NewChild(int parent, const std::string& name, int* newId = nullptr);
    // "删除目录": refuses no selection and a folder with subfolders; asks, then removes the
    // folder and its phrases together.
    bool DeleteFolder(int id);

    // "添加用语": refuses no folder, a text with an apostrophe and an empty text.
    bool AddPhrase(int folder, const std::string& text, int* newId = nullptr);
    // "修改用语": refuses no phrase, a text with an apostrophe and an empty text.
    bool ModifyPhrase(int id, const std::string& text);
    // "删除用语": refuses an empty selection; asks, then removes the phrases together.
    bool DeletePhrases(const std::vector<int>& ids);

    // "导入短语": the first sheet of a workbook; its first row is the header. Every later row
    // whose first column, trimmed, is not empty becomes a phrase of `folder` (the trimmed
    // text, apostrophes and all). A row whose insert fails is skipped and the import goes on.
    bool Import(int folder, const std::string& path, PhraseImportResult& result);

private:
    bool ValidName(const std::string& name);
    bool FolderExists(int id, bool& exists);
    bool SiblingExists(int parent, const std::string& name, bool& exists);
    bool Insert(int parent, const std::string& name, int* newId);
    bool ValidText(const std::string& text, const char* emptyText);
    bool Fail();

    AppContext& m_ctx;
    UiPort& m_ui;
};

// The template picker's rows: every piece of the login's template text before a "*", in order
// (text after the last "*" is no template).
std::vector<std::string> TemplateRows(const std::string& templateText);

// The refusal "加载模版" of the personalised send screen gives, or "" when the picker may open.
std::string TemplatePickerRefusal(const std::string& templateText, std::size_t dataRows);

}  // namespace dovl
