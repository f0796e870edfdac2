/*
 * Shared helpers for address-book SQL: trimming and quoting of text and column names, checks on
 * new column names, LIKE patterns, the column list of 用户表, and the statements that count and page
 * a folder's contacts together with their values. Callers first ask FolderHasReferences, then pass
 * that answer to both the Sql and the Params builder, with the same limit and paging key, so that
 * the "?" marks and the values line up; FolderNumbers shows that sequence. The status words and
 * the display text depend on whether the session's account is a white-list one.
 */
#include "addressbook/AddressBookSql.h"

#include <cctype>
#include <strings.h>

#include "app/AppContext.h"
#include "platform/TextCodec.h"
#include "store/CADODatabase.h"
#include "store/CADORecordset.h"

namespace dovl {

// The account type comes only from the logged-in session's UserType, so before a login this
// compares the session's initial value.
bool IsWhiteListAccount(const AppContext& ctx) { return ctx.session.UserType == kWhiteListUserType; }

// Strips from both ends the one-byte blanks and the three-byte UTF-8 ideographic space, so "
// 138\t" becomes "138". An all-blank input gives an empty string.
std::string TrimText(std::string_view text) {
    auto blankAt = [&](size_t pos, size_t& len) {
        unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            len = 1;
            return true;
        }
        if (text.substr(pos, 3) == "\xE3\x80\x80") {  // U+3000
            len = 3;
            return true;
        }
        return false;
    };
    size_t b = 0, len = 0;
    while (b < text.size() && blankAt(b, len)) b += len;
    size_t e = text.size();
    while (e > b) {
        // blankAt at e-1 only ever reports a one-byte blank here, because the three-byte test
        // cannot match a single last byte. The ideographic space is therefore checked on the last
        // three bytes, and only while they lie past b, so the end never cuts into the already
        // trimmed start.
        if (blankAt(e - 1, len) && len == 1) --e;
        else if (e >= b + 3 && text.substr(e - 3, 3) == "\xE3\x80\x80") e -= 3;
        else break;
    }
    return std::string(text.substr(b, e - b));
}

bool ContainsApostrophe(std::string_view text) { return text.find('\'') != std::string_view::npos; }

// "单位" becomes "[单位]". A "[" inside the name is allowed, since only "]" could end the identifier
// early. Refusal leaves `quoted` unchanged.
bool QuoteColumnName(std::string_view name, std::string& quoted) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (c == ']' || c < 0x20 || c == 0x7F) return false;
    quoted = "[" + std::string(name) + "]";
    return true;
}

namespace {

// Every ASCII character other than a letter, digit or "_" counts as punctuation, the space
// included. Surrogates and values above 0x10FFFF count too, so a decoded value that is no real
// character is refused as well.
bool IsPunctuationOrSymbol(char32_t cp) {
    if (cp < 0x80) return !(std::isalnum(static_cast<int>(cp)) || cp == '_');
    return (cp >= 0x80 && cp <= 0xBF) ||                     // Latin-1 punctuation and signs
           cp == 0xD7 || cp == 0xF7 ||                       // × ÷
           (cp >= 0x2000 && cp <= 0x2BFF) ||                 // general punctuation, symbols, arrows
           (cp >= 0x3000 && cp <= 0x303F) ||                 // CJK symbols and punctuation
           (cp >= 0xFE10 && cp <= 0xFE6F) ||                 // vertical and small forms
           (cp >= 0xFF00 && cp <= 0xFF0F) || (cp >= 0xFF1A && cp <= 0xFF20) ||
           (cp >= 0xFF3B && cp <= 0xFF40) || (cp >= 0xFF5B && cp <= 0xFF65) ||
           (cp >= 0xFFE0 && cp <= 0xFFFF) ||                 // full-width signs, specials
           (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF;
}

}  // namespace

// Length is counted in UTF-16 units. Invalid UTF-8 is refused before the decoding loop runs.
// "客户_2" passes, while "客户 2" fails on its space and "客户-2" on its hyphen.
bool IsAcceptableColumnName(std::string_view name) {
    if (name.empty() || Utf16Length(name) > 64 || !IsValidUtf8(name)) return false;
    for (size_t pos = 0; pos < name.size();)
        if (IsPunctuationOrSymbol(NextCodePoint(name, pos))) return false;
    return true;
}

// Each %, _ and backslash gets a backslash in front, so "50%_a" gives "%50\%\_a%". Without ESCAPE
// '\' in the statement, the escapes would be matched as literal characters.
std::string ContainsPattern(std::string_view text) {
    std::string out = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out + "%";
}

// "WHERE 0" returns no rows but still opens the full field list, so this reads the names without
// touching the data.
bool UserTableColumns(CADODatabase& db, std::vector<std::string>& names) {
    names.clear();
    CADORecordset rs(db);
    if (!rs.Open("SELECT * FROM 用户表 WHERE 0")) return false;
    for (int c = 0; c < rs.GetFieldCount(); ++c) names.push_back(rs.GetFieldName(c));
    return true;
}

// The length check skips strcasecmp for names that cannot match. Only ASCII letters compare
// without regard to case.
bool HasColumn(const std::vector<std::string>& columns, const std::string& name) {
    for (const std::string& c : columns)
        if (c.size() == name.size() && strcasecmp(c.c_str(), name.c_str()) == 0) return true;
    return false;
}

// One row is enough, because the statement has LIMIT 1. A false return means the statement failed,
// and `references` is then left as the caller set it.
bool FolderHasReferences(CADODatabase& db, int folder, bool& references) {
    CADORecordset rs(db);
    if (!rs.Open(kFolderHasReference, {folder})) return false;
    references = !rs.IsEOF();
    return true;
}

// With references, the second subquery counts only rows owned elsewhere or with a NULL 组别 whose
// number the folder references. A row that is both owned and referenced is therefore counted once.
std::string FolderCountSql(bool references) {
    if (!references) return "SELECT COUNT(*) FROM 用户表 WHERE 组别 = ?";
    // "IS NOT" is the exact complement of "=" for a bound folder, NULL owners included.
    return "SELECT (SELECT COUNT(*) FROM 用户表 WHERE 组别 = ?) + (SELECT COUNT(*) FROM 用户表 WHERE 组别 IS NOT ? AND "
           "手机号码 IN (SELECT 手机号码 FROM 用户复制表 WHERE 组别 = ?))";
}

// One value per "?" of FolderCountSql in the same form: one value without references, three with
// them.
std::vector<SqlParam> FolderCountParams(bool references, int folder) {
    if (!references) return {folder};
    return {folder, folder, folder};
}

// There are three forms. Without references, the owned rows come in index order. With references
// and no limit, a single OR condition is used. With references and a limit, two id lists are each
// filtered by the paging key and rowCondition, UNION drops ids found in both, and the first
// `limit` ids are taken before the outer select sorts them again. Example: references, limit 50,
// after 120 gives "组别 = ? AND 记录编号 > ?" in both branches, with values folder, 120, folder, 120.
std::string FolderPageSql(bool references, const std::string& columns, int limit, int after,
                          const std::string& rowCondition, const std::string& referenceCondition) {
    const std::string key = (after > 0 ? " AND 记录编号 > ?" : "") + (rowCondition.empty() ? "" : " AND " + rowCondition);
    const std::string top = limit > 0 ? " LIMIT " + std::to_string(limit) : "";
    if (!references) return "SELECT " + columns + " FROM 用户表 WHERE 组别 = ?" + key + " ORDER BY 记录编号" + top;
    const std::string referenced =
        "手机号码 IN (SELECT 手机号码 FROM 用户复制表 WHERE 组别 = ?" +
        (referenceCondition.empty() ? std::string() : " AND " + referenceCondition) + ")";
    // The whole folder is sorted anyway.
    if (limit <= 0)
        return "SELECT " + columns + " FROM 用户表 WHERE (组别 = ? OR " + referenced + ")" + key + " ORDER BY 记录编号";
    return "SELECT " + columns + " FROM 用户表 WHERE 记录编号 IN (SELECT 记录编号 FROM 用户表 WHERE 组别 = ?" + key +
           " UNION SELECT 记录编号 FROM 用户表 WHERE " + referenced + key + " ORDER BY 1" + top + ") ORDER BY 记录编号";
}

// Must mirror FolderPageSql's placeholder order for the same arguments; the two condition strings
// carry no values. Example: references, limit 0, after 120 gives {folder, folder, 120}, which
// matches "(组别 = ? OR … 组别 = ?) AND 记录编号 > ?".
std::vector<SqlParam> FolderPageParams(bool references, int limit, int folder, int after) {
    // The folder, then the key, once per branch of the statement.
    std::vector<int> values{folder};
    if (references && limit <= 0) values.push_back(folder);  // kInFolder, then the key
    if (after > 0) values.push_back(after);
    if (references && limit > 0) {
        values.push_back(folder);
        if (after > 0) values.push_back(after);
    }
    return std::vector<SqlParam>(values.begin(), values.end());
}

// Limit 0 and after 0 read the whole folder in one statement; `numbers` is emptied even when this
// fails.
bool FolderNumbers(CADODatabase& db, int folder, std::vector<std::string>& numbers) {
    numbers.clear();
    bool references = false;
    if (!FolderHasReferences(db, folder, references)) return false;
    CADORecordset rs(db);
    if (!rs.Open(FolderPageSql(references, "手机号码", 0, 0), FolderPageParams(references, 0, folder, 0))) return false;
    for (; !rs.IsEOF(); rs.MoveNext()) numbers.push_back(rs.GetFieldText("手机号码"));
    return true;
}

std::vector<std::string> ContactStatusChoices(bool whiteList) {
    if (whiteList) return {"新号码", "未授权", "已授权"};
    return {"订阅", "退订", "无效"};
}

// 生日 keeps its first ten characters, so the 1800-01-01 sentinel shows as empty. An empty 状态 shows
// the first status word of the account type.
std::string ContactDisplayText(std::string_view column, std::string_view value, bool whiteList) {
    std::string v = TrimText(value);
    if (column == "生日") {
        v = v.substr(0, 10);
        return v == "1800-01-01" ? std::string() : v;
    }
    if (column == "状态" && v.empty()) return whiteList ? "新号码" : "订阅";
    return v;
}

}  // namespace dovl
