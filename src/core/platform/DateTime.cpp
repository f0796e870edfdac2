/*
 * Converts between DateTime fields, struct tm and time_t. Calendar arithmetic is done on a count
 * of days from 1970-01-01, so AddSeconds and DayOfWeek need no mktime. DaysFromCivil and
 * CivilFromDays convert between that count and year, month and day. ParseDateTime accepts the
 * loose forms and checks the day against DaysInMonth.
 */
#include "platform/DateTime.h"

#include <cctype>
#include <cstdio>

namespace dovl {

DateTime DateTime::FromTm(const std::tm& tm) {
    // struct tm counts years from 1900 and months from 0, hence the offsets here and in ToTm.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

DateTime DateTime::FromTimeT(std::time_t t) {
    std::tm tm{};
    // localtime_r is the POSIX re-entrant form; the fields come out in local time.
    localtime_r(&t, &tm);
    return FromTm(tm);
}

std::tm DateTime::ToTm() const {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime decide whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    return tm;
}

std::time_t DateTime::ToTimeT() const {
    std::tm tm = ToTm();
    return std::mktime(&tm);
}

std::string DateTime::ToString() const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return buf;
}

std::string DateTime::DateString() const {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    return buf;
}

std::string DateTime::Format(const char* fmt) const {
    std::tm tm = ToTm();
    // Fill the week day without moving the fields (mktime would, for dates before 1900).
    tm.tm_wday = DayOfWeek();
    char buf[256];
    // strftime returns 0 when the text does not fit in 256 bytes, which gives an empty string.
    size_t n = std::strftime(buf, sizeof buf, fmt, &tm);
    return std::string(buf, n);
}

namespace {
// Days from 1970-01-01 of a civil date (proleptic Gregorian), valid for any year.
long long DaysFromCivil(int y, int m, int d) {
    // Years are counted from March, so the leap day falls at the end of a year. Eras of 400 years
    // (146097 days) keep the arithmetic exact for negative years. Tracing 1970-01-01: y becomes
    // 1969, era 4, yoe 369, doy 306, doe 135080, and 4 × 146097 + 135080 − 719468 = 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}
void CivilFromDays(long long z, int& y, int& m, int& d) {
    // Inverse of DaysFromCivil, using the same March shift and eras; month and day come from the
    // day within the March-based year. Day 0 gives 1970-01-01.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap rule: 2000 and 2008 give February 29 days, 1900 gives 28. m must be 1 to 12.
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return days[m - 1];
}
}  // namespace

DateTime DateTime::AddSeconds(long long seconds) const {
    long long total = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second + seconds;
    // Floors toward negative infinity so that rest stays in 0..86399. A total of −1 gives day −1
    // and rest 86399, that is 1969-12-31 23:59:59.
    long long days = total >= 0 ? total / 86400 : (total - 86399) / 86400;
    long long rest = total - days * 86400;
    DateTime r;
    CivilFromDays(days, r.year, r.month, r.day);
    r.hour = static_cast<int>(rest / 3600);
    r.minute = static_cast<int>(rest / 60 % 60);
    r.second = static_cast<int>(rest % 60);
    return r;
}

int DateTime::DayOfWeek() const {
    long long days = DaysFromCivil(year, month, day);
    // C++ % keeps the sign, so days % 7 lies in −6..6 and adding 11 keeps it positive. Day 0 gives
    // 4 (Thursday) and day −1 gives 3.
    return static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
}

std::optional<DateTime> ParseDateTime(std::string_view s) {
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    };
    // Reads at most maxDigits digits and reports whether any were read. "2009-003-07" reads month
    // "00", then fails the separator check at "3".
    auto number = [&](int maxDigits, int& out) {
        size_t start = i;
        int v = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && static_cast<int>(i - start) < maxDigits)
            v = v * 10 + (s[i++] - '0');
        out = v;
        return i > start;
    };
    skipBlanks();
    DateTime d;
    if (!number(4, d.year)) return std::nullopt;
    if (i >= s.size() || (s[i] != '-' && s[i] != '/')) return std::nullopt;
    // The second separator must match the first, so "2009-03/07" is refused.
    char sep = s[i++];
    if (!number(2, d.month) || i >= s.size() || s[i] != sep) return std::nullopt;
    ++i;
    if (!number(2, d.day)) return std::nullopt;
    // The time is optional. A T or blank followed only by blanks still parses, as midnight.
    if (i < s.size() && (s[i] == 'T' || s[i] == ' ' || s[i] == '\t')) {
        ++i;
        skipBlanks();
        if (i < s.size()) {
            if (!number(2, d.hour) || i >= s.size() || s[i] != ':') return std::nullopt;
            ++i;
            if (!number(2, d.minute)) return std::nullopt;
            if (i < s.size() && s[i] == ':') {
                ++i;
                if (!number(2, d.second)) return std::nullopt;
                // Fractions of a second are dropped.
                if (i < s.size() && s[i] == '.')
                    while (++i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {}
            }
        }
    }
    skipBlanks();
    // Any leftover text, such as a zone suffix, makes the whole text invalid.
    if (i != s.size()) return std::nullopt;
    // Years below 100 are refused, so a two-digit year never parses; the day's upper bound comes
    // from DaysInMonth.
    if (d.year < 100 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysInMonth(d.year, d.month))
        return std::nullopt;
    if (d.hour > 23 || d.minute > 59 || d.second > 59) return std::nullopt;
    return d;
}

std::optional<std::string> NormalizeDateText(std::string_view text) {
    auto d = ParseDateTime(text);
    if (!d) return std::nullopt;
    // "2009-3-7 8:05" comes back as "2009-03-07 08:05:00".
    return d->ToString();
}

DateTime SystemClock::Now() const { return DateTime::FromTimeT(std::time(nullptr)); }

}  // namespace dovl
