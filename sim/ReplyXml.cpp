/*
 * Builds a reply as one string. Field, BeginList, Item and EndList append to a body and keep a
 * stack of open list names. Text wraps the body in the declaration and the top element and closes
 * any lists still open, innermost first, so a missing EndList still gives balanced tags.
 * ToGbkLossy converts the result for sending.
 */
#include "ReplyXml.h"

#include "platform/TextCodec.h"

namespace dovl::sim {

std::string EscapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Working byte by byte is sound for UTF-8 because multibyte sequences never contain these
    // ASCII bytes.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
    return out;
}

ReplyXml& ReplyXml::Field(std::string_view name, std::string_view value) {
    m_body += '<';
    // Element and attribute names are appended unescaped, so callers must pass valid XML names.
    m_body += name;
    m_body += '>';
    m_body += EscapeXml(value);
    m_body += "</";
    m_body += name;
    m_body += '>';
    return *this;
}

ReplyXml& ReplyXml::BeginList(std::string_view name) {
    m_body += '<';
    m_body += name;
    m_body += '>';
    m_open.emplace_back(name);
    return *this;
}

ReplyXml& ReplyXml::Item(std::string_view name, const Attributes& attributes, std::string_view text) {
    m_body += '<';
    m_body += name;
    for (const auto& [k, v] : attributes) {
        m_body += ' ';
        m_body += k;
        m_body += "=\"";
        m_body += EscapeXml(v);
        m_body += '"';
    }
    m_body += '>';
    m_body += EscapeXml(text);
    m_body += "</";
    m_body += name;
    m_body += '>';
    return *this;
}

ReplyXml& ReplyXml::EndList() {
    // An EndList with no list open does nothing.
    if (!m_open.empty()) {
        m_body += "</" + m_open.back() + ">";
        m_open.pop_back();
    }
    return *this;
}

std::string ReplyXml::Text() const {
    std::string out = "<?xml version=\"1.0\" encoding=\"gb2312\"?><" + m_top + ">" + m_body;
    // After BeginList("A") and BeginList("B") with no EndList, the text ends "</B></A></Result>".
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) out += "</" + *it + ">";
    out += "</" + m_top + ">";
    return out;
}

std::string ToGbkLossy(std::string_view utf8) {
    std::string gbk;
    // The fast path converts the whole text at once. Otherwise each code point is converted on its
    // own, and each one that fails becomes a single "?".
    if (TryUtf8ToGbk(utf8, gbk)) return gbk;
    gbk.clear();
    size_t pos = 0;
    while (pos < utf8.size()) {
        size_t start = pos;
        NextCodePoint(utf8, pos);
        std::string one;
        if (TryUtf8ToGbk(utf8.substr(start, pos - start), one)) gbk += one;
        else gbk += '?';
    }
    return gbk;
}

}  // namespace dovl::sim
