#pragma once
// The reader of the service's XML replies. It parses the reply once into a table of element
// records (byte offsets into the text) and then walks it forward only: the children of the
// element being walked are searched from the current child on, so callers read fields and
// record lists in the order the page sends them.
//
// It reads any byte sequence without reading outside the text; a text it cannot parse gives
// an empty reply (every FindChild fails, every text is empty) and keeps the reason in
// ErrorText().
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dovl {

class XmlReply {
public:
    explicit XmlReply(std::string document);

    // Searches the children of the current element, after the current child, for the first
    // whose name matches `name` (empty matches any element). Before the first call the top
    // element of the document is made the current element. On success the found element
    // becomes the current child.
    bool FindChild(std::string_view name = {});

    // Text of the current child: CDATA content unchanged, else the content with the five
    // named entities decoded. Empty for no child, an empty element or one with child elements.
    std::string ChildText() const;
    // The same for a message text that a person typed: the service writes its line breaks and
    // other characters as numeric references ("&#13;", "&#x4E2D;"), so these are decoded too,
    // in the same single pass as the named entities ("&amp;#121;" stays the text "&#121;").
    // A reference that names no character stays as it is.
    std::string ChildMessageText() const;

    // Makes the current child the current element; its children are walked next.
    bool EnterChild();
    // Back to the parent level; the element left becomes the current child again.
    bool LeaveToParent();

    // A quoted attribute value of the current element (entities decoded); empty when the
    // attribute is absent or its value is not quoted.
    std::string Attribute(std::string_view name) const;

    // True when the reply holds at least the top element.
    bool HasElements() const { return m_elems.size() > 1 && m_elems[0].firstChild != 0; }
    // Reason of the last parse failure; empty when the text parsed.
    const std::string& ErrorText() const { return m_error; }
    const std::string& Document() const { return m_doc; }

    // Diagnostics of the element table: records in use (the virtual root included) and the
    // room reserved for them.
    std::size_t ElementCount() const { return m_elems.size(); }
    std::size_t TableCapacity() const { return m_capacity; }

    // The name-matching rule shared by elements and attributes: `docName` (n bytes) matches
    // when `requested` begins with it and ends there or continues with blank, "=", "/" or "[".
    static bool NameMatches(std::string_view docName, std::string_view requested);

private:
    struct Element {
        std::size_t tagStart = 0;     // "<" of the start tag
        std::size_t startTagEnd = 0;  // ">" closing the start tag
        std::size_t endTagStart = 0;  // "<" of the end tag (start-tag end - 1 when empty)
        std::size_t endTagEnd = 0;    // ">" of the end tag (start-tag end when empty)
        int parent = 0;
        int firstChild = 0;
        int nextSibling = 0;
    };

    // A token of a tag: a run of name characters, one delimiter, or a quoted string.
    struct Token {
        std::size_t start = 0;
        std::size_t end = 0;  // one past the token
        bool quoted = false;
        bool Single() const { return !quoted && end == start + 1; }
    };

    bool Parse();
    bool NextToken(std::size_t pos, Token& tok) const;
    bool TokenIs(const Token& tok, char c) const { return tok.Single() && m_doc[tok.start] == c; }
    std::string_view TokenText(const Token& tok) const {
        return std::string_view(m_doc).substr(tok.start, tok.end - tok.start);
    }
    bool SkipNode(const Token& bang, std::size_t& pos) const;
    int AddElement();
    bool Fail(std::string text);
    std::string_view NameOf(int index) const;
    std::string ChildContent(bool numericReferences) const;
    static std::string DecodeEntities(std::string_view text, bool numericReferences = false);

    std::string m_doc;
    std::string m_error;
    std::vector<Element> m_elems;
    std::size_t m_capacity = 0;
    int m_parentPos = 0;
    int m_current = 0;
    int m_child = 0;
};

// The text of one top-level field of a reply, wherever it stands among the fields; empty when
// the reply has none.
std::string ReplyField(const std::string& reply, std::string_view name);

}  // namespace dovl
