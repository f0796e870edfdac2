#include "Json.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace dovl::sim {

namespace {
const std::string kEmptyString;
const Json::Array kEmptyArray;
const Json::Object kEmptyObject;
const Json kNull;

// Recursive-descent parser with a nesting limit, so hostile control bodies cannot exhaust the stack.
class Parser {
public:
    explicit Parser(std::string_view t) : m_t(t) {}

    std::optional<Json> Run(std::string* error) {
        Json v;
        if (!Value(v, 0)) {
            if (error) *error = m_err + " at offset " + std::to_string(m_p);
            return std::nullopt;
        }
        Ws();
        if (m_p != m_t.size()) {
            if (error) *error = "trailing text at offset " + std::to_string(m_p);
            return std::nullopt;
        }
        return v;
    }

private:
    void Ws() {
        while (m_p < m_t.size() && (m_t[m_p] == ' ' || m_t[m_p] == '\t' || m_t[m_p] == '\n' || m_t[m_p] == '\r')) ++m_p;
    }
    bool Fail(const char* why) {
        m_err = why;
        return false;
    }
    bool Lit(std::string_view w) {
        if (m_t.substr(m_p, w.size()) != w) return false;
        m_p += w.size();
        return true;
    }
    bool Value(Json& out, int depth) {
        if (depth > 64) return Fail("nesting too deep");
        Ws();
        if (m_p >= m_t.size()) return Fail("unexpected end");
        char c = m_t[m_p];
        if (c == '{') return ObjectValue(out, depth);
        if (c == '[') return ArrayValue(out, depth);
        if (c == '"') {
            std::string s;
            if (!String(s)) return false;
            out = Json(std::move(s));
            return true;
        }
        if (Lit("true")) { out = Json(true); return true; }
        if (Lit("false")) { out = Json(false); return true; }
        if (Lit("null")) { out = Json(); return true; }
        return Number(out);
    }
    bool Number(Json& out) {
        size_t start = m_p;
        if (m_p < m_t.size() && m_t[m_p] == '-') ++m_p;
        size_t digits = m_p;
        while (m_p < m_t.size() && std::isdigit(static_cast<unsigned char>(m_t[m_p]))) ++m_p;
        if (m_p == digits) return Fail("invalid value");
        if (m_p < m_t.size() && m_t[m_p] == '.') {
            ++m_p;
            size_t f = m_p;
            while (m_p < m_t.size() && std::isdigit(static_cast<unsigned char>(m_t[m_p]))) ++m_p;
            if (m_p == f) return Fail("invalid number");
        }
        if (m_p < m_t.size() && (m_t[m_p] == 'e' || m_t[m_p] == 'E')) {
            ++m_p;
            if (m_p < m_t.size() && (m_t[m_p] == '+' || m_t[m_p] == '-')) ++m_p;
            size_t e = m_p;
            while (m_p < m_t.size() && std::isdigit(static_cast<unsigned char>(m_t[m_p]))) ++m_p;
            if (m_p == e) return Fail("invalid number");
        }
        std::string text(m_t.substr(start, m_p - start));
        out = Json(std::strtod(text.c_str(), nullptr));
        return true;
    }
    static void AppendUtf8(std::string& s, unsigned cp) {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    bool Hex4(unsigned& v) {
        if (m_p + 4 > m_t.size()) return Fail("short \\u escape");
        v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = m_t[m_p++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= c - '0';
            else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
            else return Fail("bad \\u escape");
        }
        return true;
    }
    bool String(std::string& s) {
        ++m_p;  // opening quote
        while (true) {
            if (m_p >= m_t.size()) return Fail("unterminated string");
            char c = m_t[m_p++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return Fail("control byte in string");
            if (c != '\\') {
                s += c;
                continue;
            }
            if (m_p >= m_t.size()) return Fail("unterminated escape");
            char e = m_t[m_p++];
            switch (e) {
            case '"': s += '"'; break;
            case '\\': s += '\\'; break;
            case '/': s += '/'; break;
            case 'b': s += '\b'; break;
            case 'f': s += '\f'; break;
            case 'n': s += '\n'; break;
            case 'r': s += '\r'; break;
            case 't': s += '\t'; break;
            case 'u': {
                unsigned cp;
                if (!Hex4(cp)) return false;
                if (cp >= 0xD800 && cp < 0xDC00 && m_t.substr(m_p, 2) == "\\u") {
                    m_p += 2;
                    unsigned lo;
                    if (!Hex4(lo)) return false;
                    if (lo < 0xDC00 || lo > 0xDFFF) return Fail("bad surrogate pair");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                    return Fail("lone surrogate");
                }
                AppendUtf8(s, cp);
                break;
            }
            default: return Fail("bad escape");
            }
        }
    }
    bool ArrayValue(Json& out, int depth) {
        ++m_p;
        Json::Array a;
        Ws();
        if (m_p < m_t.size() && m_t[m_p] == ']') {
            ++m_p;
            out = Json(std::move(a));
            return true;
        }
        while (true) {
            Json v;
            if (!Value(v, depth + 1)) return false;
            a.push_back(std::move(v));
            Ws();
            if (m_p >= m_t.size()) return Fail("unterminated array");
            char c = m_t[m_p++];
            if (c == ']') break;
            if (c != ',') return Fail("expected , or ]");
        }
        out = Json(std::move(a));
        return true;
    }
    bool ObjectValue(Json& out, int depth) {
        ++m_p;
        Json::Object o;
        Ws();
        if (m_p < m_t.size() && m_t[m_p] == '}') {
            ++m_p;
            out = Json(std::move(o));
            return true;
        }
        while (true) {
            Ws();
            if (m_p >= m_t.size() || m_t[m_p] != '"') return Fail("expected key");
            std::string key;
            if (!String(key)) return false;
            Ws();
            if (m_p >= m_t.size() || m_t[m_p] != ':') return Fail("expected :");
            ++m_p;
            Json v;
            if (!Value(v, depth + 1)) return false;
            o[std::move(key)] = std::move(v);
            Ws();
            if (m_p >= m_t.size()) return Fail("unterminated object");
            char c = m_t[m_p++];
            if (c == '}') break;
            if (c != ',') return Fail("expected , or }");
        }
        out = Json(std::move(o));
        return true;
    }

    std::string_view m_t;
    size_t m_p = 0;
    std::string m_err;
};
}  // namespace

long long Json::AsInt(long long def) const {
    if (m_type != Type::Number || !std::isfinite(m_num)) return def;
    if (m_num > 9.2e18 || m_num < -9.2e18) return def;
    return static_cast<long long>(m_num);
}

const std::string& Json::AsString() const { return m_type == Type::String ? m_str : kEmptyString; }

const Json::Array& Json::Items() const { return m_type == Type::Array ? m_arr : kEmptyArray; }

Json::Array& Json::MutableItems() {
    if (m_type != Type::Array) *this = Json(Array{});
    return m_arr;
}

const Json::Object& Json::Members() const { return m_type == Type::Object ? m_obj : kEmptyObject; }

bool Json::Has(std::string_view key) const {
    return m_type == Type::Object && m_obj.find(key) != m_obj.end();
}

const Json& Json::operator[](std::string_view key) const {
    if (m_type != Type::Object) return kNull;
    auto it = m_obj.find(key);
    return it == m_obj.end() ? kNull : it->second;
}

Json& Json::operator[](std::string_view key) {
    if (m_type != Type::Object) *this = Json(Object{});
    auto it = m_obj.find(key);
    if (it == m_obj.end()) it = m_obj.emplace(std::string(key), Json()).first;
    return it->second;
}

void AppendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20 || u == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", u);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void Json::DumpTo(std::string& out) const {
    switch (m_type) {
    case Type::Null: out += "null"; break;
    case Type::Bool: out += m_bool ? "true" : "false"; break;
    case Type::Number: {
        if (!std::isfinite(m_num)) {
            out += "null";
        } else if (m_num == std::floor(m_num) && std::fabs(m_num) < 9e15) {
            out += std::to_string(static_cast<long long>(m_num));
        } else {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.17g", m_num);
            out += buf;
        }
        break;
    }
    case Type::String: AppendJsonString(out, m_str); break;
    case Type::Array: {
        out += '[';
        bool first = true;
        for (const Json& v : m_arr) {
            if (!first) out += ',';
            first = false;
            v.DumpTo(out);
        }
        out += ']';
        break;
    }
    case Type::Object: {
        out += '{';
        bool first = true;
        for (const auto& [k, v] : m_obj) {
            if (!first) out += ',';
            first = false;
            AppendJsonString(out, k);
            out += ':';
            v.DumpTo(out);
        }
        out += '}';
        break;
    }
    }
}

std::string Json::Dump() const {
    std::string out;
    DumpTo(out);
    return out;
}

std::optional<Json> Json::Parse(std::string_view text, std::string* error) {
    return Parser(text).Run(error);
}

}  // namespace dovl::sim
