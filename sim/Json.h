#pragma once
// A small JSON value for the simulator's state file and its control interface: parse, build,
// write. Objects keep their keys sorted; strings hold UTF-8 bytes as given.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovl::sim {

class Json {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };
    using Array = std::vector<Json>;
    using Object = std::map<std::string, Json, std::less<>>;

    Json() = default;
    Json(std::nullptr_t) {}
    Json(bool b) : m_type(Type::Bool), m_bool(b) {}
    Json(int v) : m_type(Type::Number), m_num(v) {}
    Json(long v) : m_type(Type::Number), m_num(static_cast<double>(v)) {}
    Json(long long v) : m_type(Type::Number), m_num(static_cast<double>(v)) {}
    Json(unsigned v) : m_type(Type::Number), m_num(v) {}
    Json(unsigned long v) : m_type(Type::Number), m_num(static_cast<double>(v)) {}
    Json(unsigned long long v) : m_type(Type::Number), m_num(static_cast<double>(v)) {}
    Json(double v) : m_type(Type::Number), m_num(v) {}
    Json(const char* s) : m_type(Type::String), m_str(s) {}
    Json(std::string s) : m_type(Type::String), m_str(std::move(s)) {}
    Json(std::string_view s) : m_type(Type::String), m_str(s) {}
    Json(Array a) : m_type(Type::Array), m_arr(std::move(a)) {}
    Json(Object o) : m_type(Type::Object), m_obj(std::move(o)) {}

    static Json MakeArray() { return Json(Array{}); }
    static Json MakeObject() { return Json(Object{}); }

    Type type() const { return m_type; }
    bool IsNull() const { return m_type == Type::Null; }
    bool IsBool() const { return m_type == Type::Bool; }
    bool IsNumber() const { return m_type == Type::Number; }
    bool IsString() const { return m_type == Type::String; }
    bool IsArray() const { return m_type == Type::Array; }
    bool IsObject() const { return m_type == Type::Object; }

    // Typed reads with a fallback for a missing or differently typed value.
    bool AsBool(bool def = false) const { return m_type == Type::Bool ? m_bool : def; }
    double AsDouble(double def = 0) const { return m_type == Type::Number ? m_num : def; }
    long long AsInt(long long def = 0) const;
    const std::string& AsString() const;  // empty unless a string
    std::string AsString(std::string_view def) const { return IsString() ? m_str : std::string(def); }

    // Arrays (an empty array for other types).
    const Array& Items() const;
    Array& MutableItems();  // turns the value into an array when it is not one
    void Push(Json v) { MutableItems().push_back(std::move(v)); }
    size_t Size() const { return IsArray() ? m_arr.size() : IsObject() ? m_obj.size() : 0; }

    // Objects (members of a non-object read as null).
    const Object& Members() const;
    bool Has(std::string_view key) const;
    const Json& operator[](std::string_view key) const;
    Json& operator[](std::string_view key);  // turns the value into an object when it is not one

    std::string Dump() const;
    void DumpTo(std::string& out) const;

    // Parses a whole text; nullopt (and the reason in `error`) when it is not valid JSON.
    static std::optional<Json> Parse(std::string_view text, std::string* error = nullptr);

private:
    Type m_type = Type::Null;
    bool m_bool = false;
    double m_num = 0;
    std::string m_str;
    Array m_arr;
    Object m_obj;
};

// Appends `s` as a quoted JSON string (control bytes escaped, other bytes copied).
void AppendJsonString(std::string& out, std::string_view s);

}  // namespace dovl::sim
