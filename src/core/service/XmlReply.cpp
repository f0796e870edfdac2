/*
 * A small XML reader for service replies. The constructor parses the whole text once into a flat
 * table of element records. Each record holds byte offsets into the kept document and parent,
 * first-child and next-sibling indexes. Index 0 is a virtual root that also stands for "none", and
 * any parse error leaves only that root. Reads then walk the table with a cursor: FindChild
 * searches the current element's children after the last match, EnterChild and LeaveToParent move
 * down and up, and ChildText, ChildMessageText and Attribute slice the document and decode
 * entities.
 */
#include "service/XmlReply.h"

#include <climits>
#include <cstring>

#include "platform/TextCodec.h"

namespace dovl {
namespace {

// "#65;" or "#x4E2D;" after an ampersand: the character it names and the bytes it takes.
// False for a reference that names no character (none, zero, a surrogate, beyond U+10FFFF).
bool NumericReference(std::string_view rest, char32_t& cp, std::size_t& used) {
    // Example: "#x4E2D;" reads 4E2D with used 7, and "#65;" gives 65 with used 4. At most eight
    // digits are taken, so the value cannot wrap; a ninth digit leaves no ';' at j and the
    // reference is refused.
    if (rest.size() < 2 || rest[0] != '#') return false;
    const bool hex = rest[1] == 'x' || rest[1] == 'X';
    std::size_t j = hex ? 2 : 1;
    std::size_t digits = 0;
    cp = 0;
    for (; j < rest.size() && digits < 8; ++j, ++digits) {
        const char c = rest[j];
        const int v = (c >= '0' && c <= '9')             ? c - '0'
                      : (hex && c >= 'a' && c <= 'f')   ? c - 'a' + 10
                      : (hex && c >= 'A' && c <= 'F')   ? c - 'A' + 10
                                                        : -1;
        if (v < 0) break;
        cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(v);
    }
    // Zero, surrogates and values past U+10FFFF are refused, so the caller keeps the '&' as plain
    // text.
    if (digits == 0 || j >= rest.size() || rest[j] != ';' || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    used = j + 1;
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// strchr would also match the terminating zero, hence the explicit test against '\0'.
bool IsDelimiter(char c) { return std::strchr("<>=\\/?!", c) != nullptr && c != '\0'; }

}  // namespace

XmlReply::XmlReply(std::string document) : m_doc(std::move(document)) { Parse(); }

bool XmlReply::NameMatches(std::string_view docName, std::string_view requested) {
    const std::size_t n = docName.size();
    // The document name must be a prefix of the requested one and be followed by nothing or by '
    // ', '=', '/' or '['. So "Item" matches "Item" and "Item[2]" but not "Items".
    if (requested.size() < n || requested.substr(0, n) != docName) return false;
    if (requested.size() == n) return true;
    const char c = requested[n];
    return c == ' ' || c == '=' || c == '/' || c == '[';
}

// Reads the token that starts at or after `pos` (blanks skipped). The walk is byte by byte:
// the reply is UTF-8, whose multi-byte characters hold no ASCII bytes, so no character that
// matters here can be split. An unterminated quoted string runs to the end of the text.
bool XmlReply::NextToken(std::size_t pos, Token& tok) const {
    const std::size_t size = m_doc.size();
    while (pos < size && IsBlank(m_doc[pos])) ++pos;
    if (pos >= size) return false;
    tok.start = pos;
    tok.quoted = false;
    const char c = m_doc[pos];
    // A quoted token includes both quotes, so end is one past the closing quote.
    if (c == '"' || c == '\'') {
        const std::size_t close = m_doc.find(c, pos + 1);
        tok.end = close == std::string::npos ? size : close + 1;
        tok.quoted = true;
        return true;
    }
    // Each delimiter is a one-byte token. Any other run ends at a blank or a delimiter, so a="x"
    // splits into a, = and "x".
    if (IsDelimiter(c)) {
        tok.end = pos + 1;
        return true;
    }
    std::size_t end = pos + 1;
    while (end < size && !IsBlank(m_doc[end]) && !IsDelimiter(m_doc[end])) ++end;
    tok.end = end;
    return true;
}

// Skips a processing instruction, comment, CDATA section or declaration whose "?" or "!"
// token is `mark`; `pos` moves past its end.
bool XmlReply::SkipNode(const Token& mark, std::size_t& pos) const {
    const std::size_t next = mark.start + 1;
    std::size_t found;
    // The byte after the mark tells which node it is. '?' ends at "?>". After '!', a '-' means a
    // comment ending at "-->" and a '[' means a CDATA section ending at "]]>".
    if (m_doc[mark.start] == '?') {
        found = m_doc.find("?>", next);
        if (found == std::string::npos) return false;
        pos = found + 2;
        return true;
    }
    if (next < m_doc.size() && m_doc[next] == '-') {
        found = m_doc.find("-->", next);
        if (found == std::string::npos) return false;
        pos = found + 3;
        return true;
    }
    if (next < m_doc.size() && m_doc[next] == '[') {
        found = m_doc.find("]]>", next);
        if (found == std::string::npos) return false;
        pos = found + 3;
        return true;
    }
    // A declaration: up to the ">" outside any nested "[...]".
    std::size_t depth = 0;
    for (std::size_t i = next; i < m_doc.size(); ++i) {
        const char c = m_doc[i];
        if (c == '[') {
            ++depth;
        } else if (c == ']') {
            if (depth > 0) --depth;
        } else if (c == '>' && depth == 0) {
            pos = i + 1;
            return true;
        }
    }
    return false;
}

// Appends a record; the table starts with room for length/64 + 8 records and grows by half.
int XmlReply::AddElement() {
    // Index 0 is the root, so 0 doubles as the failure value; the table is capped at INT_MAX
    // entries because indexes are int.
    if (m_elems.size() >= static_cast<std::size_t>(INT_MAX)) return 0;
    // Capacity is tracked separately, so each growth adds half of it: 8 becomes 12, then 18.
    if (m_elems.size() == m_capacity) {
        m_capacity += m_capacity / 2;
        m_elems.reserve(m_capacity);
    }
    m_elems.emplace_back();
    return static_cast<int>(m_elems.size() - 1);
}

bool XmlReply::Fail(std::string text) {
    m_error = std::move(text);
    // Keeps only a fresh root, so every lookup finds no elements after any error.
    m_elems.resize(1);
    m_elems[0] = Element{};
    return false;
}

std::string_view XmlReply::NameOf(int index) const {
    Token tok;
    // The name is the first token after the '<' at tagStart; blanks after '<' are skipped.
    if (!NextToken(m_elems[index].tagStart + 1, tok)) return {};
    return TokenText(tok);
}

bool XmlReply::Parse() {
    // Starts with one record per 64 bytes plus 8, which avoids most regrowth.
    m_capacity = m_doc.size() / 64 + 8;
    m_elems.clear();
    m_elems.reserve(m_capacity);
    m_elems.emplace_back();  // the virtual root
    // An empty document succeeds with no elements; any other text needs a complete top element.
    if (m_doc.empty()) return true;

    // Elements whose children are being read, each with its last child so far. An explicit
    // stack instead of recursion: any nesting depth is safe.
    std::vector<int> open;
    std::vector<int> lastChild;
    std::size_t pos = 0;
    for (;;) {
        // Text between tags is not stored; element content is later cut from the document by
        // offsets.
        const std::size_t lt = m_doc.find('<', pos);
        if (lt == std::string::npos) {
            if (open.empty()) return Fail("Element tag not found");
            return Fail("End tag of " + std::string(NameOf(open.back())) + " element not found");
        }
        Token tok;
        // A '<' with nothing after it ends the parse.
        if (!NextToken(lt + 1, tok)) return Fail("Abrupt end within tag");
        if (tok.quoted) return Fail("Tag starts with quote");

        // Processing instructions, comments, CDATA sections and declarations add no record, and
        // pos moves past them. So a '<' inside a CDATA section is not read as a tag, and
        // ChildContent later reads the section from the text.
        if (TokenIs(tok, '?') || TokenIs(tok, '!')) {
            if (!SkipNode(tok, pos)) return Fail("Invalid node");
            continue;
        }

        if (TokenIs(tok, '/')) {
            // The end tag of the element whose children are being read.
            if (open.empty()) return Fail("Element tag not found");
            const int e = open.back();
            const std::string name(NameOf(e));
            Token second;
            // Only the innermost open element may be closed: <a><b></a> fails here, naming b.
            if (!NextToken(tok.end, second) || second.quoted || TokenText(second) != name)
                return Fail("End tag does not correspond to " + name);
            Token t;
            std::size_t p = second.end;
            bool closed = false;
            // Anything between the name and '>' is skipped token by token.
            while (NextToken(p, t)) {
                if (TokenIs(t, '>')) {
                    closed = true;
                    break;
                }
                p = t.end;
            }
            if (!closed) return Fail("End tag not completed for element " + name);
            // endTagStart is the end tag's '<' and endTagEnd its '>'.
            m_elems[e].endTagStart = lt;
            m_elems[e].endTagEnd = t.start;
            open.pop_back();
            lastChild.pop_back();
            pos = t.start + 1;
            // Parsing stops when the top element closes, and text after it is not read.
            if (open.empty()) return true;  // the top element is complete
            continue;
        }

        // A tag that starts with any other delimiter, as in "<=" or "<>", has no name.
        if (tok.Single() && IsDelimiter(m_doc[tok.start])) return Fail("Element name expected");

        const int e = AddElement();
        if (e == 0) return Fail("Too many elements");
        m_elems[e].tagStart = lt;
        if (open.empty()) {
            // Only one top element is ever recorded, since the parse returns once it is complete.
            m_elems[0].firstChild = e;
        } else {
            const int parent = open.back();
            m_elems[e].parent = parent;
            // lastChild holds 0 until the parent's first child is linked. Later children are
            // chained through the previous child's nextSibling, which keeps document order.
            if (lastChild.back() == 0)
                m_elems[parent].firstChild = e;
            else
                m_elems[lastChild.back()].nextSibling = e;
            lastChild.back() = e;
        }

        Token t;
        std::size_t p = tok.end;
        bool found = false;
        // Attributes are stepped over as tokens, so a '>' inside a quoted attribute value does not
        // end the tag.
        while (NextToken(p, t)) {
            if (TokenIs(t, '>')) {
                found = true;
                break;
            }
            p = t.end;
        }
        if (!found) return Fail("End of tag not found");
        const std::size_t gt = t.start;
        m_elems[e].startTagEnd = gt;
        pos = gt + 1;
        // A '/' right before '>' marks an empty element. Its end offsets point at that '/' and
        // '>', so endTagEnd equals startTagEnd, which ChildContent reads as no content.
        if (m_doc[gt - 1] == '/') {
            m_elems[e].endTagStart = gt - 1;
            m_elems[e].endTagEnd = gt;
            if (open.empty()) return true;
            continue;
        }
        // Otherwise the element stays open and its children are read next.
        open.push_back(e);
        lastChild.push_back(0);
    }
}

bool XmlReply::FindChild(std::string_view name) {
    // The first call places the cursor on the top element, so names are searched among its
    // children.
    if (m_current == 0) {
        m_current = m_elems[0].firstChild;
        if (m_current == 0) return false;
        m_child = 0;
        m_parentPos = 0;
    }
    // Searching resumes after the last match, so repeated calls with the same name visit each
    // matching sibling in turn; an empty name matches any child.
    int i = m_child != 0 ? m_elems[m_child].nextSibling : m_elems[m_current].firstChild;
    for (; i != 0; i = m_elems[i].nextSibling) {
        if (name.empty() || NameMatches(NameOf(i), name)) {
            m_child = i;
            return true;
        }
    }
    return false;
}

bool XmlReply::EnterChild() {
    if (m_current == 0 || m_child == 0) return false;
    // The found child becomes the current element, and its children are then searched from the
    // start.
    m_parentPos = m_current;
    m_current = m_child;
    m_child = 0;
    return true;
}

bool XmlReply::LeaveToParent() {
    if (m_parentPos == 0) return false;
    // The element just left becomes the last match, so the next FindChild continues with its
    // following siblings.
    m_child = m_current;
    m_current = m_parentPos;
    // Stepping back up to the top element sets m_parentPos to 0, so no further step up is
    // possible.
    m_parentPos = m_elems[m_current].parent;
    return true;
}

std::string XmlReply::ChildText() const { return ChildContent(false); }

std::string XmlReply::ChildMessageText() const { return ChildContent(true); }

std::string XmlReply::ChildContent(bool numericReferences) const {
    if (m_child == 0) return {};
    const Element& e = m_elems[m_child];
    // An element with children, or an empty element written as <x/>, has no text.
    if (e.firstChild != 0 || e.endTagEnd == e.startTagEnd) return {};
    const std::size_t begin = e.startTagEnd + 1;
    if (e.endTagStart < begin) return {};
    const std::string_view content = std::string_view(m_doc).substr(begin, e.endTagStart - begin);
    const std::size_t first = content.find_first_not_of(" \t\r\n");
    // When the content, after leading blanks, starts with a CDATA section, its inner text is
    // returned raw, with no entity decoding. Otherwise the content is decoded as ordinary text.
    if (first != std::string_view::npos && content.substr(first).starts_with("<![CDATA[")) {
        const std::size_t from = first + 9;
        const std::size_t close = content.find("]]>", from);
        if (close != std::string_view::npos) return std::string(content.substr(from, close - from));
    }
    return DecodeEntities(content, numericReferences);
}

std::string XmlReply::Attribute(std::string_view name) const {
    // Attributes are read from the current element, the one entered, not from the last match.
    if (m_current == 0) return {};
    Token t;
    if (!NextToken(m_elems[m_current].tagStart + 1, t)) return {};
    std::size_t p = t.end;  // after the element's name
    while (NextToken(p, t)) {
        // The attribute list ends at '>', '/' or '?'.
        if (t.Single()) {
            const char c = m_doc[t.start];
            if (c == '>' || c == '/' || c == '?') break;
        }
        p = t.end;
        // A quoted or non-matching token moves on by one token. A matching name followed by '='
        // and a quoted value gives the decoded value.
        if (t.quoted || !NameMatches(TokenText(t), name)) continue;
        Token eq;
        if (!NextToken(p, eq) || !TokenIs(eq, '=')) continue;
        Token value;
        if (!NextToken(eq.end, value)) break;
        if (!value.quoted) continue;  // an unquoted value is not read
        const std::size_t len = value.end - value.start;
        if (len < 2 || m_doc[value.end - 1] != m_doc[value.start]) break;  // unterminated
        return DecodeEntities(std::string_view(m_doc).substr(value.start + 1, len - 2));
    }
    return {};
}

std::string XmlReply::DecodeEntities(std::string_view text, bool numericReferences) {
    static constexpr struct {
        std::string_view name;
        char c;
    } kEntities[] = {{"lt;", '<'}, {"amp;", '&'}, {"gt;", '>'}, {"apos;", '\''}, {"quot;", '"'}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
            continue;
        }
        const std::string_view rest = text.substr(i + 1);
        bool replaced = false;
        for (const auto& ent : kEntities) {
            if (rest.starts_with(ent.name)) {
                out.push_back(ent.c);
                // i moves to the ';', and the loop's ++i steps past it.
                i += ent.name.size();
                replaced = true;
                break;
            }
        }
        if (!replaced && numericReferences) {
            std::size_t used = 0;
            char32_t cp = 0;
            if (NumericReference(rest, cp, used)) {
                AppendUtf8(out, cp);
                i += used;
                replaced = true;
            }
        }
        // An '&' that starts no known entity is kept as it stands, and the bytes after it are
        // copied normally.
        if (!replaced) out.push_back('&');
    }
    return out;
}

std::string ReplyField(const std::string& reply, std::string_view name) {
    XmlReply x(reply);
    // Reads a direct child of the top element; an absent field and an empty one both give "".
    return x.FindChild(name) ? x.ChildText() : std::string();
}

}  // namespace dovl
