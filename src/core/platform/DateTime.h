#pragma once
// Date and time handling. The database holds one form, "YYYY-MM-DD HH:MM:SS"; dates that
// arrive in looser forms ("2009-3-7 8:05", "2009/03/07") are normalised to it.
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dovl {

struct DateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;

    static DateTime FromTm(const std::tm& tm);
    static DateTime FromTimeT(std::time_t t);  // local time
    std::tm ToTm() const;
    std::time_t ToTimeT() const;              // local time
    std::string ToString() const;             // "YYYY-MM-DD HH:MM:SS"
    std::string DateString() const;           // "YYYY-MM-DD"
    // strftime-style format ("%Y-%m-%d %H:%M:%S", "%Y%m%d", ...).
    std::string Format(const char* fmt) const;
    DateTime AddSeconds(long long seconds) const;
    int DayOfWeek() const;  // 0 = Sunday
    bool operator==(const DateTime&) const = default;
    auto operator<=>(const DateTime&) const = default;
};

// Parses "Y-M-D", "Y/M/D", "Y-M-D H:M", "Y-M-D H:M:S" (one or two digit fields, a "T" or
// blanks between date and time). Rejects impossible dates such as 2009-02-30.
std::optional<DateTime> ParseDateTime(std::string_view text);

// The normalised text of a date, or nullopt when it is not a date.
std::optional<std::string> NormalizeDateText(std::string_view text);

// A source of the current local time that tests can replace.
class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime Now() const = 0;
};

class SystemClock : public Clock {
public:
    DateTime Now() const override;
};

// A clock that tests set and move by hand.
class ManualClock : public Clock {
public:
    explicit ManualClock(DateTime t) : m_now(t) {}
    DateTime Now() const override { return m_now; }
    void Set(DateTime t) { m_now = t; }
    void Advance(long long seconds) { m_now = m_now.AddSeconds(seconds); }

private:
    DateTime m_now;
};

}  // namespace dovl
