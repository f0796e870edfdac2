#pragma once
// The folder tree of the address book (目录表): loading it, new root and child folders with
// their sibling-name rules, rename, and delete with its refusals. Every change ends with the
// refresh hint 122 so other folder trees reload.
#include <string>
#include <vector>

namespace dovl {

class AppContext;
class UiPort;

struct ContactFolder {
    int id = 0;
    std::string name;
    int parent = 0;
    std::vector<ContactFolder> children;  // in 目录编号 order
};

class ContactFolders {
public:
    ContactFolders(AppContext& ctx, UiPort& ui) : m_ctx(ctx), m_ui(ui) {}

    // The root folders (上级目录 0) with their children, in 目录编号 order. False when the
    // query fails.
    bool LoadTree(std::vector<ContactFolder>& roots);
    // Every folder, flat, in 目录编号 order.
    bool LoadAll(std::vector<ContactFolder>& folders);
    // The name of a folder ("" when there is none).
    std::string FolderName(int id);

    // New root folder; its number in `newId`. Refuses an empty name and a root of the same name.
    bool NewRoot(const std::string& name, int* newId = nullptr);
    // New child of `parent` (0: nothing selected, the first root is taken). Refuses when no
    // folder exists, an empty name, and a sibling of the same name.
    bool NewChild(int parent, const std::string& name, int* newId = nullptr);
    // Renames a folder (0: nothing selected); a sibling of the same name is refused.
    bool Rename(int id, const std::string& name);
    // Deletes a folder and the contacts it owns, after the question. Refuses without a
    // selection, for the last folder of the tree and for a folder with subfolders.
    bool Delete(int id);

private:
    bool ValidName(const std::string& name);
    bool SiblingExists(int parent, const std::string& name, int exceptId, bool& exists);
    bool Insert(int parent, const std::string& name, int* newId);
    bool Fail();

    AppContext& m_ctx;
    UiPort& m_ui;
};

}  // namespace dovl
