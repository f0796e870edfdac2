/*
 * Wraps nlohmann::json for tolerant reading. Lookups return references to static null or
 * empty-array values instead of throwing. Typed reads fall back on a type mismatch. Parsing
 * catches the library's exceptions and rejects deep nesting through a parser callback.
 */
#include "Json.h"

#include <cmath>
#include <cstdint>

namespace dovl::sim {

namespace {
// These live for the whole program, so Member and Items can return references to them for any
// input.
const Json kNull;
const Json kEmptyArray = Json::array();
constexpr int kMaxDepth = 64;
}  // namespace

const Json& Member(const Json& j, std::string_view key) {
    if (!j.is_object()) return kNull;
    auto it = j.find(key);
    return it == j.end() ? kNull : *it;
}

std::string AsString(const Json& j, std::string_view def) {
    return j.is_string() ? j.get_ref<const std::string&>() : std::string(def);
}

long long AsInt(const Json& j, long long def) {
    if (j.is_number_integer()) return j.get<long long>();
    if (j.is_number_unsigned()) {
        auto u = j.get<unsigned long long>();
        // An unsigned value above INT64_MAX cannot be represented and yields the fallback.
        return u > static_cast<unsigned long long>(INT64_MAX) ? def : static_cast<long long>(u);
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        // The 9.2e18 bound stays below INT64_MAX (about 9.22e18), so the cast is defined. 3.9
        // gives 3 and -3.9 gives -3.
        if (!std::isfinite(d) || d > 9.2e18 || d < -9.2e18) return def;
        return static_cast<long long>(d);
    }
    return def;
}

double AsDouble(const Json& j, double def) { return j.is_number() ? j.get<double>() : def; }

bool AsBool(const Json& j, bool def) { return j.is_boolean() ? j.get<bool>() : def; }

const Json& Items(const Json& j) { return j.is_array() ? j : kEmptyArray; }

std::optional<Json> ParseJson(std::string_view text, std::string* error) {
    bool tooDeep = false;
    // At depth 64 the callback sets a sticky flag. From then on it returns false, which discards
    // each later value. The flag, not a parse failure, is what reports the error afterwards.
    auto limit = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) && depth >= kMaxDepth)
            tooDeep = true;
        return !tooDeep;
    };
    try {
        Json j = Json::parse(text, limit);
        if (tooDeep) {
            if (error) *error = "nesting deeper than " + std::to_string(kMaxDepth) + " levels";
            return std::nullopt;
        }
        return j;
    } catch (const Json::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

std::string DumpJson(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace dovl::sim
