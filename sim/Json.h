#pragma once
// The simulator's JSON (state file, control interface, journal) is nlohmann::json. What is kept
// here reads outside input tolerantly: a missing member, or one of another type, gives the
// fallback instead of an exception; and writing never fails on bytes that are not UTF-8.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace dovl::sim {

using Json = nlohmann::json;

// The member `key` of an object; null when `j` is not an object or has no such member.
const Json& Member(const Json& j, std::string_view key);
// Typed reads with a fallback for a missing or differently typed value.
std::string AsString(const Json& j, std::string_view def = {});
long long AsInt(const Json& j, long long def = 0);  // numbers are cut toward zero; the fallback when out of range
double AsDouble(const Json& j, double def = 0);
bool AsBool(const Json& j, bool def = false);
// The elements of an array; an empty array for any other value.
const Json& Items(const Json& j);

// Parses a whole text; nullopt (and the reason in `error`) when it is not valid JSON or nests
// deeper than 64 levels.
std::optional<Json> ParseJson(std::string_view text, std::string* error = nullptr);
// Compact text with the keys sorted; bytes that are not UTF-8 are written as U+FFFD.
std::string DumpJson(const Json& j);

}  // namespace dovl::sim
