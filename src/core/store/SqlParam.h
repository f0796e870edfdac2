#pragma once
// A value bound to a "?" placeholder of a statement. Values never go into SQL text.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/DateTime.h"

namespace dovl {

// A date-time value; written in the one stored form "YYYY-MM-DD HH:MM:SS".
struct SqlDate {
    DateTime value;
};

class SqlParam {
public:
    using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

    SqlParam() = default;                       // NULL
    SqlParam(std::nullptr_t) {}                 // NULL
    SqlParam(int v) : m_value(static_cast<std::int64_t>(v)) {}
    SqlParam(long v) : m_value(static_cast<std::int64_t>(v)) {}
    SqlParam(long long v) : m_value(static_cast<std::int64_t>(v)) {}
    SqlParam(unsigned v) : m_value(static_cast<std::int64_t>(v)) {}
    SqlParam(bool v) : m_value(static_cast<std::int64_t>(v ? 1 : 0)) {}
    SqlParam(double v) : m_value(v) {}
    SqlParam(const char* v) : m_value(std::string(v)) {}
    SqlParam(std::string v) : m_value(std::move(v)) {}
    SqlParam(std::string_view v) : m_value(std::string(v)) {}
    SqlParam(const SqlDate& d) : m_value(d.value.ToString()) {}

    // A date given as text: normalised to the stored form; text that is no date stays as given.
    static SqlParam DateText(std::string_view text);

    const Value& value() const { return m_value; }

private:
    Value m_value;
};

}  // namespace dovl
