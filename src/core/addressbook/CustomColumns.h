#pragma once
// The column definitions of the contact list (名片列自定义): custom columns are real text
// columns of 用户表, added, renamed and dropped together with their definition row in one
// transaction; every column has a width and a hidden flag. Column names reach SQL only as
// quoted identifiers.
#include <string>
#include <utility>
#include <vector>

namespace dovl {

class AppContext;
class UiPort;

struct ColumnDefinition {
    int id = 0;
    std::string name;  // vwName
    int width = 100;   // vwWidth
    int type = 2;      // fldType: 1 system ("系统默认"), 2 custom ("自定义")
    bool hidden = false;
    bool IsSystem() const { return type != 2; }
};

class CustomColumns {
public:
    CustomColumns(AppContext& ctx, UiPort& ui) : m_ctx(ctx), m_ui(ui) {}

    // The manager's list: every definition of 用户表, system columns first.
    bool List(std::vector<ColumnDefinition>& columns);
    // "增加自定义列": the column in 用户表 and its definition, or neither.
    bool Add(const std::string& name, int width, bool hidden);
    // Modify the definition named `oldName`. A system column keeps its name. A new name asks
    // first (the column's values are lost) and then replaces the column.
    bool Modify(const std::string& oldName, const std::string& newName, int width, bool hidden);
    // Deletes a custom column and its definition; system columns are refused.
    bool Delete(const std::string& name);
    // A tick or untick of a row's hidden box: false (with the refusal shown) when the change
    // is not allowed, so the box returns to its previous state.
    bool CheckHiddenChange(const std::string& name, bool hide);
    // The manager's OK: writes every row's hidden flag.
    bool SaveHiddenFlags(const std::vector<std::pair<std::string, bool>>& flags);

private:
    bool Find(const std::string& name, ColumnDefinition& def, bool& found);
    bool Refuse(const std::string& text, const std::string& caption = "提示");
    bool Fail();

    AppContext& m_ctx;
    UiPort& m_ui;
};

}  // namespace dovl
