#pragma once
// The statements of this program are written in the Access dialect. This translates the few
// constructs SQLite lacks and registers the Access functions the statements use, so every
// statement keeps its shape.
#include <string>
#include <string_view>

struct sqlite3;

namespace dovl {

// Rewrites an Access-dialect statement for SQLite:
//  - "SELECT [DISTINCT] TOP n ..." becomes "SELECT [DISTINCT] ... LIMIT n";
//  - the keywords TRUE and FALSE become 1 and 0;
//  - the column type COUNTER / COUNTER(a, b) becomes INTEGER (an auto-numbered key);
//  - the types MEMO, YESNO, BIT, LONG keep their names (SQLite takes any type name).
// Text inside quotes and brackets is never touched.
std::string TranslateJetSql(std::string_view sql);

// Registers Now(), Date(), CDATE(x) and FORMAT(x, fmt) on a connection. Now() gives local time
// in the stored date form; CDATE normalises a date text (NULL when it is no date); FORMAT knows
// the date patterns yyyy, mm, dd, hh, nn, ss in any arrangement (so FORMAT(生日,'mmdd')).
bool RegisterJetFunctions(sqlite3* db);

// FORMAT's pattern applied to a stored date text; empty when the text is no date.
std::string FormatJetDate(std::string_view dateText, std::string_view pattern);

}  // namespace dovl
