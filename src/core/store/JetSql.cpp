/*
 * Rewrites statements written in the source dialect into SQLite text in one left-to-right scan,
 * and supplies the date functions those statements call as SQLite user functions registered per
 * connection. TranslateJetSql first lifts a leading TOP count into a trailing LIMIT, then copies
 * the rest, passing quoted runs through and replacing TRUE, FALSE and COUNTER only where they
 * stand as whole words outside quotes. FormatJetDate parses a stored date text and renders a
 * pattern; the SQL FORMAT function wraps it.
 */
#include "store/JetSql.h"

#include <cctype>
#include <sqlcipher/sqlite3.h>

#include "platform/DateTime.h"

namespace dovl {
namespace {

// Bytes of 0x80 and above count as word characters, so a keyword glued to a non-ASCII name is not
// taken as the keyword.
bool IsWordChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || u >= 0x80;
}

// word must be given in upper case; the text is upper-cased per byte, and both neighbours must be
// non-word characters, so neither "TRUEX" nor "x_TRUE" matches.
bool WordAt(std::string_view s, size_t i, std::string_view word) {
    if (i + word.size() > s.size()) return false;
    for (size_t k = 0; k < word.size(); ++k)
        if (std::toupper(static_cast<unsigned char>(s[i + k])) != word[k]) return false;
    if (i > 0 && IsWordChar(s[i - 1])) return false;
    if (i + word.size() < s.size() && IsWordChar(s[i + word.size()])) return false;
    return true;
}

// Skips a quoted run ('...', "...", [...]) starting at i; returns the index after it.
size_t SkipQuoted(std::string_view s, size_t i) {
    // An unterminated run returns s.size(), so the caller copies the rest as it is. Doubling
    // escapes only quotes: 'it''s' is one run, while in [a]]b] the first ] ends it.
    char open = s[i];
    char close = open == '[' ? ']' : open;
    ++i;
    while (i < s.size()) {
        if (s[i] == close) {
            if (close != ']' && i + 1 < s.size() && s[i + 1] == close) {
                i += 2;  // doubled quote inside the literal
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

void SkipBlanks(std::string_view s, size_t& i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
}

}  // namespace

std::string TranslateJetSql(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    std::string limit;
    size_t i = 0;
    // A leading "SELECT [DISTINCT] TOP n" moves its count to a LIMIT clause at the end.
    {
        // "SELECT DISTINCT TOP 5 name FROM t;" copies "SELECT DISTINCT " (up to afterDistinct,
        // blanks included), resumes at "name" and ends as "SELECT DISTINCT name FROM t LIMIT 5".
        size_t j = 0;
        SkipBlanks(sql, j);
        if (WordAt(sql, j, "SELECT")) {
            size_t k = j + 6;
            SkipBlanks(sql, k);
            size_t afterDistinct = k;
            if (WordAt(sql, k, "DISTINCT")) {
                afterDistinct = k + 8;
                SkipBlanks(sql, afterDistinct);
            }
            if (WordAt(sql, afterDistinct, "TOP")) {
                size_t n = afterDistinct + 3;
                SkipBlanks(sql, n);
                size_t digits = n;
                while (digits < sql.size() && std::isdigit(static_cast<unsigned char>(sql[digits]))) ++digits;
                // TOP not followed by digits, such as TOP ?, leaves i at 0, so the statement is
                // copied with TOP as written.
                if (digits > n) {
                    limit = std::string(sql.substr(n, digits - n));
                    out.append(sql.substr(0, afterDistinct));
                    i = digits;
                    SkipBlanks(sql, i);
                }
            }
        }
    }
    while (i < sql.size()) {
        char c = sql[i];
        if (c == '\'' || c == '"' || c == '[') {
            size_t end = SkipQuoted(sql, i);
            out.append(sql.substr(i, end - i));
            i = end;
            continue;
        }
        // Tested only outside quotes, so 'TRUE' as a string literal stays text.
        if (WordAt(sql, i, "TRUE")) {
            out += '1';
            i += 4;
            continue;
        }
        if (WordAt(sql, i, "FALSE")) {
            out += '0';
            i += 5;
            continue;
        }
        // COUNTER(a, b) loses its arguments: when a parenthesis follows, everything up to the next
        // ')' is skipped.
        if (WordAt(sql, i, "COUNTER")) {
            out += "INTEGER";
            i += 7;
            size_t k = i;
            SkipBlanks(sql, k);
            if (k < sql.size() && sql[k] == '(') {
                size_t close = sql.find(')', k);
                if (close != std::string_view::npos) i = close + 1;
            }
            continue;
        }
        out += c;
        ++i;
    }
    if (!limit.empty()) {
        while (!out.empty() && (std::isspace(static_cast<unsigned char>(out.back())) || out.back() == ';')) out.pop_back();
        out += " LIMIT " + limit;
    }
    return out;
}

// Tokens match without regard to case and unknown characters are copied, so "yy" alone prints two
// literal y's. "hh:mm" prints hour and minutes, while "yyyy-mm" and "hh mm" print the month after
// the separator.
std::string FormatJetDate(std::string_view dateText, std::string_view pattern) {
    auto d = ParseDateTime(dateText);
    if (!d) return {};
    std::string out;
    size_t i = 0;
    auto two = [&](int v) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02d", v);
        out += buf;
    };
    bool lastWasHour = false;
    while (i < pattern.size()) {
        std::string_view rest = pattern.substr(i);
        auto starts = [&](std::string_view p) {
            if (rest.size() < p.size()) return false;
            for (size_t k = 0; k < p.size(); ++k)
                if (std::tolower(static_cast<unsigned char>(rest[k])) != p[k]) return false;
            return true;
        };
        if (starts("yyyy")) { out += std::to_string(d->year); i += 4; lastWasHour = false; }
        else if (starts("mm")) {
            // After an hour "mm" means minutes, as in Access.
            two(lastWasHour ? d->minute : d->month);
            i += 2;
            lastWasHour = false;
        }
        else if (starts("dd")) { two(d->day); i += 2; lastWasHour = false; }
        else if (starts("hh")) { two(d->hour); i += 2; lastWasHour = true; }
        else if (starts("nn")) { two(d->minute); i += 2; lastWasHour = false; }
        else if (starts("ss")) { two(d->second); i += 2; lastWasHour = false; }
        else { out += pattern[i]; ++i; if (pattern[i - 1] != ':') lastWasHour = false; }
    }
    return out;
}

namespace {

// SQLITE_TRANSIENT makes SQLite copy the bytes, needed because s goes away when the function
// returns.
void ResultText(sqlite3_context* ctx, const std::string& s) {
    sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void NowFunc(sqlite3_context* ctx, int, sqlite3_value**) {
    ResultText(ctx, SystemClock().Now().ToString());
}

// Today at midnight, in the same text form as Now().
void DateFunc(sqlite3_context* ctx, int, sqlite3_value**) {
    DateTime d = SystemClock().Now();
    d.hour = d.minute = d.second = 0;
    ResultText(ctx, d.ToString());
}

// A NULL argument gives NULL; text that is no date raises an SQL error with "CDATE: not a date",
// which fails the statement.
void CDateFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const unsigned char* t = sqlite3_value_text(argv[0]);
    if (!t) {
        sqlite3_result_null(ctx);
        return;
    }
    auto d = NormalizeDateText(reinterpret_cast<const char*>(t));
    if (d) ResultText(ctx, *d);
    else sqlite3_result_error(ctx, "CDATE: not a date", -1);
}

// Either argument NULL gives NULL; a first argument that is no date gives an empty string, not
// NULL.
void FormatFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const unsigned char* t = sqlite3_value_text(argv[0]);
    const unsigned char* p = sqlite3_value_text(argv[1]);
    if (!t || !p) {
        sqlite3_result_null(ctx);
        return;
    }
    ResultText(ctx, FormatJetDate(reinterpret_cast<const char*>(t), reinterpret_cast<const char*>(p)));
}

}  // namespace

// && stops at the first failed registration, leaving later functions unregistered. Each is
// registered for a fixed argument count, so SQLite's own date() with arguments stays in use; only
// cdate and format are deterministic, as now and date change over time.
bool RegisterJetFunctions(sqlite3* db) {
    int flags = SQLITE_UTF8;
    bool ok = sqlite3_create_function(db, "now", 0, flags, nullptr, NowFunc, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "date", 0, flags, nullptr, DateFunc, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "cdate", 1, flags | SQLITE_DETERMINISTIC, nullptr, CDateFunc, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "format", 2, flags | SQLITE_DETERMINISTIC, nullptr, FormatFunc, nullptr, nullptr) == SQLITE_OK;
    return ok;
}

}  // namespace dovl
