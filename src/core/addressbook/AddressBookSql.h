#pragma once
// What the address-book operations share: column names as quoted identifiers, the folder
// membership condition, LIKE patterns, trimming and the status words per account type.
#include <string>
#include <string_view>
#include <vector>

#include "store/SqlParam.h"

namespace dovl {

class AppContext;
class CADODatabase;

// The account type whose contacts use the white-list status words.
// The birthday stored for a contact without one.
inline constexpr const char* kNoBirthday = "1800-01-01 00:00:00";
// The caption of notices and refusals, and of confirmations.
inline constexpr const char* kNoticeCaption = "提示";
inline constexpr const char* kQuestionCaption = "询问";
// What the person sees when a statement of an address-book operation fails.
inline constexpr const char* kDbFailedText = "本地数据库操作失败!";

bool IsWhiteListAccount(const AppContext& ctx);

// Leading and trailing blanks (space, tab, CR, LF, the ideographic space) removed.
std::string TrimText(std::string_view text);

bool ContainsApostrophe(std::string_view text);

// A column name as a bracketed identifier ("[name]"). False for a name that brackets cannot
// hold (empty, or containing "]" or a control character); such a name never reaches SQL.
bool QuoteColumnName(std::string_view name, std::string& quoted);

// The names a new contact column may take: letters of any script, digits and "_", at most 64
// characters, no blanks and no punctuation or symbols (ASCII or full-width).
bool IsAcceptableColumnName(std::string_view name);

// "%text%" with the LIKE wildcards of `text` escaped by "\"; use with ESCAPE '\'.
std::string ContainsPattern(std::string_view text);

// The rows of 用户表 listed in a folder: owned by it or referenced from it through 用户复制表.
// Binds the folder number twice.
inline constexpr const char* kInFolder = "(组别 = ? OR 手机号码 IN (SELECT 手机号码 FROM 用户复制表 WHERE 组别 = ?))";

// A folder's list in two forms, as its references decide. A folder that references nothing
// lists the rows it owns ("组别 = ?"): the folder index yields them in 记录编号 order, so a page
// stops after its last row and the count reads the index alone. A folder with references lists
// its owned and its referenced rows, each read in 记录编号 order through its own index and
// merged, and counts them apart; the one OR condition of kInFolder would make the engine gather
// and sort every row of a large folder for each page, or scan the whole table for the count.
// Whether a folder holds references (binds the folder).
inline constexpr const char* kFolderHasReference = "SELECT 组别 FROM 用户复制表 WHERE 组别 = ? LIMIT 1";
bool FolderHasReferences(CADODatabase& db, int folder, bool& references);
// The count of a folder's rows, and its values.
std::string FolderCountSql(bool references);
std::vector<SqlParam> FolderCountParams(bool references, int folder);
// `columns` of a folder's rows in 记录编号 order, at most `limit` of them (0: all), after the
// paging key `after` (0: from the first); and its values. `rowCondition`, when given, is a
// further condition on the rows of 用户表 (without values), `referenceCondition` one on the
// 用户复制表 rows a folder references them through; both apply before the limit.
std::string FolderPageSql(bool references, const std::string& columns, int limit, int after,
                          const std::string& rowCondition = {}, const std::string& referenceCondition = {});
std::vector<SqlParam> FolderPageParams(bool references, int limit, int folder, int after);

// One folder's reference row of a number (binds the number, then the folder). The number's
// index finds the few rows of a number; "+组别" keeps the engine from walking every row of a
// large folder through the folder index instead.
inline constexpr const char* kSelectReference = "SELECT 组别 FROM 用户复制表 WHERE 手机号码 = ? AND +组别 = ?";
inline constexpr const char* kDeleteReference = "DELETE FROM 用户复制表 WHERE 手机号码 = ? AND +组别 = ?";

// The column names 用户表 has now (ASCII case as stored).
bool UserTableColumns(CADODatabase& db, std::vector<std::string>& names);
// True when `name` is one of `columns`, ignoring ASCII case as the database does.
bool HasColumn(const std::vector<std::string>& columns, const std::string& name);

// The numbers of a folder in list order (owned and referenced).
bool FolderNumbers(CADODatabase& db, int folder, std::vector<std::string>& numbers);

// The status words the contact dialog offers: "新号码", "未授权", "已授权" for a white-list
// account, "订阅", "退订", "无效" otherwise. The first entry stands for a NULL status.
std::vector<std::string> ContactStatusChoices(bool whiteList);

// The list's text of a stored value: 生日 shows its date only and nothing for 1800-01-01; an
// empty 状态 shows "新号码" (white-list account) or "订阅". Other values are trimmed.
std::string ContactDisplayText(std::string_view column, std::string_view value, bool whiteList);

}  // namespace dovl
