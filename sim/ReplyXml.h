#pragma once
// Builds a service reply: the declaration `<?xml version="1.0" encoding="gb2312"?>` and one top
// element whose children are `ErrorNum`, scalar fields and record lists, all on one line (the
// client reads a reply up to its first line feed).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dovl::sim {

class ReplyXml {
public:
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    explicit ReplyXml(std::string top = "Result") : m_top(std::move(top)) {}

    ReplyXml& Field(std::string_view name, std::string_view value);
    ReplyXml& Field(std::string_view name, long long value) { return Field(name, std::to_string(value)); }
    ReplyXml& BeginList(std::string_view name);
    ReplyXml& Item(std::string_view name, const Attributes& attributes, std::string_view text = {});
    ReplyXml& EndList();

    // The whole document as UTF-8 text.
    std::string Text() const;

private:
    std::string m_top;
    std::string m_body;
    std::vector<std::string> m_open;
};

// Escapes the five XML special characters; CR and LF become character references so that
// the reply stays on one line.
std::string EscapeXml(std::string_view text);

// UTF-8 to GBK for replies: a character GBK cannot hold becomes "?" instead of failing.
std::string ToGbkLossy(std::string_view utf8);

}  // namespace dovl::sim
