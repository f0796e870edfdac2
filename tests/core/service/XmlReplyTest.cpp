/*
 * Checks the service reply layer: CheckReply and its error text table, the XmlReply cursor reader,
 * and the GBK percent-encoder for request values. XmlReply parses the whole text once into an
 * element table. Reads then go through a cursor made of a current level and a current child at
 * that level. FindChild moves the current child forward among later siblings only, EnterChild
 * makes the current child the new level so Attribute reads its attributes, and LeaveToParent goes
 * back up. A parse failure leaves no usable elements and an error text, and every cursor call then
 * fails. CheckReply takes the top-level ErrorNum through this reader.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiPort.h"
#include "service/ServiceConventions.h"
#include "service/XmlReply.h"

using namespace dovl;

namespace {

// Unlike the declaration in the client tests, this one ends in CRLF. The parser skips it together
// with the line end before the root element.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n";

// Keeps the text, caption and icon of every box, so the tests can check all three.
class RecordingUi : public NullUiPort {
public:
    struct Box {
        std::string text, caption;
        MsgIcon icon;
    };
    void MessageBox(const std::string& text, const std::string& caption, MsgIcon icon) override {
        boxes.push_back({text, caption, icon});
    }
    std::vector<Box> boxes;
};

}  // namespace

// CheckReply returns true only when the top-level ErrorNum text is exactly "0". For any other code
// it writes ServiceErrorText into *last, and when `show` is set it also shows one information box
// with the reason in brackets. A reply that does not parse, or has no ErrorNum among the root's
// children, returns false with *last and the UI untouched. The empty text, the time-out text, the
// transport text, broken XML and a deeper ErrorNum all fall in that group.
TEST(CheckReply, ErrorCodesAndMessages) {
    struct Case {
        const char* name;
        std::string reply;
        bool show;
        bool result;
        const char* lastError;  // nullptr: left as it was
        const char* box;        // nullptr: no message
    };
    const Case cases[] = {
        {"success", kDecl + "<Result><ErrorNum>0</ErrorNum></Result>", true, true, nullptr, nullptr},
        {"empty mailbox is silent", kDecl + "<Result><ErrorNum>3001</ErrorNum></Result>", false, false,
         "没有要接收的短信", nullptr},
        {"interactive failure shows the reason", kDecl + "<Result><ErrorNum>2002</ErrorNum></Result>", true, false,
         "短信库存不足", "服务器操作失败，原因[短信库存不足]!"},
        {"unknown code", kDecl + "<Result><ErrorNum>1234</ErrorNum></Result>", true, false,
         "未知的服务器系统错误!", "服务器操作失败，原因[未知的服务器系统错误!]!"},
        {"code with blanks is not success", "<R><ErrorNum> 0 </ErrorNum></R>", false, false,
         "未知的服务器系统错误!", nullptr},
        {"ErrorNum after a list", kDecl + "<R><rsSMS><MsgItem Phone=\"1\">x</MsgItem></rsSMS><ErrorNum>0</ErrorNum></R>",
         true, true, nullptr, nullptr},
        {"empty reply", "", true, false, nullptr, nullptr},
        {"time-out text", "服务器操作超时", true, false, nullptr, nullptr},
        {"transport error text", "Couldn't connect to server", true, false, nullptr, nullptr},
        {"broken XML around a failure code", "<R><ErrorNum>2001</ErrorNum><x></R>", true, false, nullptr, nullptr},
        {"ErrorNum nested deeper is not read", "<R><A><ErrorNum>2001</ErrorNum></A></R>", true, false, nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingUi ui;
        // Seeded with "before" so that a case which must leave the last error alone can be told
        // apart from one that clears it.
        std::string last = "before";
        EXPECT_EQ(CheckReply(c.reply, c.show, &last, &ui), c.result);
        EXPECT_EQ(last, c.lastError ? c.lastError : "before");
        if (c.box) {
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_EQ(ui.boxes[0].text, c.box);
            EXPECT_EQ(ui.boxes[0].caption, "提示");
            EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Information);
        } else {
            EXPECT_TRUE(ui.boxes.empty());
        }
    }
    // Silent use without a session or a window.
    EXPECT_FALSE(CheckReply("<R><ErrorNum>2001</ErrorNum></R>", true, nullptr, nullptr));
}

// The lookup needs an exact match of the code text. A trailing blank, "0", an unlisted four-digit
// code or a five-digit code all give the unknown-error text.
TEST(CheckReply, ErrorTextTable) {
    EXPECT_EQ(ServiceErrorText("1002"), "登录被拒绝，可能是登录信息（帐户、密码）不对，也可能是帐户被禁用");
    EXPECT_EQ(ServiceErrorText("3003"), "没有已提交的定时短信");
    EXPECT_EQ(ServiceErrorText("4005"), "该子落款不存在");
    EXPECT_EQ(ServiceErrorText("9002"), "SendDate或SendTime参数不是有效日期");
    EXPECT_EQ(ServiceErrorText("9099"), "其它系统错误");
    for (const char* unknown : {"", "0", "1234", "9002 ", "10000"}) {
        EXPECT_EQ(ServiceErrorText(unknown), "未知的服务器系统错误!") << unknown;
    }
}

// The search only moves forward from the current child. After ErrorNum, the earlier rsSMS list
// cannot be found, and the failed search keeps ErrorNum current. FindChild() without a name moves
// to the next sibling of any name, and it fails at the last one.
TEST(XmlReply, ForwardOnlySearch) {
    XmlReply x(kDecl + "<Result><rsSMS><MsgItem/></rsSMS><ErrorNum>0</ErrorNum><Stock>12</Stock></Result>");
    ASSERT_TRUE(x.FindChild("ErrorNum"));
    EXPECT_EQ(x.ChildText(), "0");
    // The list stands before ErrorNum: a search from there no longer sees it.
    EXPECT_FALSE(x.FindChild("rsSMS"));
    EXPECT_EQ(x.ChildText(), "0");  // a failed search changes nothing
    ASSERT_TRUE(x.FindChild("Stock"));
    EXPECT_EQ(x.ChildText(), "12");
    EXPECT_FALSE(x.FindChild());
}

// The list walk: find rsSMS and enter it, then repeat FindChild for each MsgItem, which passes
// over <Other/>. For each item, ChildText reads its text, EnterChild makes its attributes
// readable, and LeaveToParent restores the list level so the next search starts after the item.
// Attribute values may use single or double quotes. ChildText decodes the named entities, and it
// returns CDATA content as it stands.
TEST(XmlReply, RecordListWalk) {
    XmlReply x(kDecl +
               "<Result><ErrorNum>0</ErrorNum><rsSMS>"
               "<MsgItem Phone='139' Time=\"2009-3-7\">a&amp;b</MsgItem>"
               "<Other/>"
               "<MsgItem Phone=139 Name=\"&lt;&quot;x&apos;&gt;\"><![CDATA[x<y]]></MsgItem>"
               "</rsSMS></Result>");
    ASSERT_TRUE(x.FindChild("ErrorNum"));
    ASSERT_TRUE(x.FindChild("rsSMS"));
    ASSERT_TRUE(x.EnterChild());
    std::vector<std::string> texts, phones, names;
    while (x.FindChild("MsgItem ")) {
        texts.push_back(x.ChildText());
        ASSERT_TRUE(x.EnterChild());
        phones.push_back(x.Attribute("Phone"));
        names.push_back(x.Attribute("Name"));
        ASSERT_TRUE(x.LeaveToParent());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"a&b", "x<y"}));
    // An unquoted value reads as empty.
    EXPECT_EQ(phones, (std::vector<std::string>{"139", ""}));
    EXPECT_EQ(names, (std::vector<std::string>{"", "<\"x'>"}));
    // Back at the top level, after the list.
    ASSERT_TRUE(x.LeaveToParent());
    EXPECT_FALSE(x.FindChild());
    EXPECT_FALSE(x.LeaveToParent());  // no level above the top element
}

// A document name matches when the requested text equals it, or starts with it and continues with
// a blank, "=", "/" or "[". A longer name, a shorter one or a change of case does not match. That
// is why "ResultItem " in a search finds only the element named exactly ResultItem.
TEST(XmlReply, NameMatchingRule) {
    struct Case {
        const char* docName;
        const char* requested;
        bool match;
    };
    const Case cases[] = {
        {"ResultItem", "ResultItem", true},   {"ResultItem", "ResultItem ", true},
        {"ResultItem", "ResultItem=x", true}, {"ResultItem", "ResultItem/", true},
        {"ResultItem", "ResultItem[1]", true}, {"ResultItem", "ResultItemX", false},
        {"ResultItem", "ResultIte", false},   {"ResultItem", "resultitem", false},
        {"Result", "ResultItem", false},      {"Error", "ErrorNum", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XmlReply::NameMatches(c.docName, c.requested), c.match) << c.docName << " / " << c.requested;

    // The search passes over ResultIte and ResultItemX, which the rule rejects, and stops at the
    // third child.
    XmlReply x("<R><ResultIte/><ResultItemX/><ResultItem>3</ResultItem></R>");
    ASSERT_TRUE(x.FindChild("ResultItem "));
    EXPECT_EQ(x.ChildText(), "3");
}

// Message texts: numeric references decoded together with the named entities, in one pass,
// so an escaped ampersand never starts a second decoding.
TEST(XmlReply, ChildMessageText) {
    // Decimal and hex references become UTF-8, including code points above the 16-bit range.
    // Because decoding is one pass, "&amp;#121;" gives the literal "&#121;". A reference that does
    // not name a character stays as written: empty digits, zero, a surrogate, a value above
    // 0x10FFFF, a missing ";", a stray letter or too many digits.
    struct Case {
        const char* content;
        const char* text;
    } cases[] = {
        {"a&#10;b&#13;", "a\nb\r"}, {"&#x4E2D;&#22269;", "中国"}, {"&#128512;", "😀"}, {"&lt;&#65;&gt;", "<A>"},
        {"&amp;#121;", "&#121;"}, {"&amp;amp;", "&amp;"}, {"&amp;#x4E2D;", "&#x4E2D;"},
        // Not a character: left as it stands.
        {"&#;", "&#;"}, {"&#0;", "&#0;"}, {"&#xD800;", "&#xD800;"}, {"&#1114112;", "&#1114112;"}, {"&#12", "&#12"},
        {"&#x;", "&#x;"}, {"&#12a;", "&#12a;"}, {"&", "&"}, {"&#", "&#"}, {"&#123456789;", "&#123456789;"},
    };
    for (const Case& c : cases) {
        XmlReply x(std::string("<R><T>") + c.content + "</T></R>");
        ASSERT_TRUE(x.FindChild("T")) << c.content;
        EXPECT_EQ(x.ChildMessageText(), c.text) << c.content;
    }
    XmlReply cdata("<R><T><![CDATA[&#65;]]></T></R>");
    ASSERT_TRUE(cdata.FindChild("T"));
    // CDATA content is returned raw by both text readers, so the numeric reference inside it stays
    // as written.
    EXPECT_EQ(cdata.ChildMessageText(), "&#65;");  // CDATA is never decoded
}

// ChildText decodes only the five named entities. An unknown entity, a bare "&amp" without ";" and
// numeric references are copied as they stand, unlike in ChildMessageText. Blanks and line ends
// are kept, except the blanks before a CDATA section. An element that has child elements gives "".
// A comment inside the text is kept as part of it.
TEST(XmlReply, ChildText) {
    struct Case {
        const char* name;
        std::string doc;
        std::string text;
    };
    const Case cases[] = {
        {"CDATA unchanged", "<R><T><![CDATA[x<y&amp;]]></T></R>", "x<y&amp;"},
        {"CDATA after blanks", "<R><T>\r\n <![CDATA[a]]></T></R>", "a"},
        {"numeric reference copied", "<R><T>&#65;&#x42;</T></R>", "&#65;&#x42;"},
        {"five entities", "<R><T>&lt;&amp;&gt;&apos;&quot;&unknown; &amp</T></R>", "<&>'\"&unknown; &amp"},
        {"white space kept", "<R><T>  a b \n</T></R>", "  a b \n"},
        {"empty element", "<R><T/></R>", ""},
        {"element with children", "<R><T>x<U>y</U>z</T></R>", ""},
        {"Chinese text", "<R><T>你好，世界</T></R>", "你好，世界"},
        {"comment inside stays text", "<R><T>a<!-- c -->b</T></R>", "a<!-- c -->b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlReply x(c.doc);
        ASSERT_TRUE(x.FindChild("T")) << x.ErrorText();
        EXPECT_EQ(x.ChildText(), c.text);
    }
    // Before the first FindChild there is no current child, so all three readers return "".
    XmlReply none("<R><T>1</T></R>");
    EXPECT_EQ(none.ChildText(), "");  // no current child yet
    EXPECT_EQ(none.ChildMessageText(), "");
    EXPECT_EQ(none.Attribute("a"), "");
}

// A ">" inside a quoted value does not end the tag, and blanks around "=" are allowed. Named
// entities in values are decoded, but numeric references are not. "e" is found even with no blank
// after d's closing quote. The unquoted "f=/" stops the walk at "/", so "g" is never reached. An
// empty name, an absent name and the element's own name all give "".
TEST(XmlReply, AttributeRules) {
    XmlReply x("<R><I a=\"x>y\" b = 'two' c=\"&amp;&#49;\" d=\"1\"e=\"2\" f=/ g=\"hidden\"/></R>");
    ASSERT_TRUE(x.FindChild("I"));
    ASSERT_TRUE(x.EnterChild());
    EXPECT_EQ(x.Attribute("a"), "x>y");
    EXPECT_EQ(x.Attribute("b"), "two");
    EXPECT_EQ(x.Attribute("c"), "&&#49;");
    EXPECT_EQ(x.Attribute("e"), "2");
    EXPECT_EQ(x.Attribute("g"), "");  // the walk ends at "/"
    EXPECT_EQ(x.Attribute("z"), "");
    EXPECT_EQ(x.Attribute(""), "");
    EXPECT_EQ(x.Attribute("I"), "");  // the element's own name is no attribute
}

// Before the root element, the parser skips a byte-order mark and stray text, then the
// declaration, a DOCTYPE whose bracketed part holds "[]" and "]>", a comment and a CDATA section.
// Inside the root it skips a processing instruction and a comment. So neither "Fake" nor "B"
// becomes an element. Text after the root's end tag, including an unclosed tag, is ignored without
// an error.
TEST(XmlReply, SkippedNodesAndTrailingText) {
    XmlReply x("\xEF\xBB\xBF junk <?xml version=\"1.0\"?><!DOCTYPE R [<!ELEMENT R ANY>[]]>"
               "<!-- <Fake/> --><![CDATA[<Fake/>]]><R><A>1</A><?pi <B>?><!-- <B>2</B> --><C>3</C></R>"
               "<after><unclosed");
    ASSERT_TRUE(x.HasElements()) << x.ErrorText();
    EXPECT_TRUE(x.ErrorText().empty());
    ASSERT_TRUE(x.FindChild("A"));
    EXPECT_FALSE(x.FindChild("B"));
    ASSERT_TRUE(x.FindChild("C"));
    EXPECT_EQ(x.ChildText(), "3");
}

// Each malformed text gives its own error text, while HasElements stays false and the element
// count still reports 1. The cursor calls fail and return empty text. The document text itself
// stays as given. An empty text has no elements but no error text either.
TEST(XmlReply, ParseFailuresGiveAnEmptyReply) {
    struct Case {
        std::string doc;
        const char* error;
    };
    const Case cases[] = {
        {"<a><b></a>", "End tag does not correspond to b"},
        {"plain text", "Element tag not found"},
        {"<?xml version=\"1.0\"?>", "Element tag not found"},
        {"</a>", "Element tag not found"},
        {"<", "Abrupt end within tag"},
        {"<   ", "Abrupt end within tag"},
        {"<'a'>", "Tag starts with quote"},
        {"<?xml version", "Invalid node"},
        {"<!-- open", "Invalid node"},
        {"<![CDATA[ open", "Invalid node"},
        {"<!DOCTYPE [ > ", "Invalid node"},
        {"<a", "End of tag not found"},
        {"<a b=\"x>\"", "End of tag not found"},
        {"<a>text", "End tag of a element not found"},
        {"<a><b/>", "End tag of a element not found"},
        {"<a></a", "End tag not completed for element a"},
        {"<a></", "End tag does not correspond to a"},
        {"<a></A>", "End tag does not correspond to a"},
        {"<><a/>", "Element name expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        XmlReply x(c.doc);
        EXPECT_EQ(x.ErrorText(), c.error);
        EXPECT_FALSE(x.HasElements());
        EXPECT_EQ(x.ElementCount(), 1u);
        EXPECT_FALSE(x.FindChild());
        EXPECT_FALSE(x.EnterChild());
        EXPECT_EQ(x.ChildText(), "");
        EXPECT_EQ(x.Document(), c.doc);  // the text itself is never changed
    }
    XmlReply empty("");
    EXPECT_FALSE(empty.HasElements());
    EXPECT_TRUE(empty.ErrorText().empty());
}

// EnterChild needs a current child at the present level, and a new level starts with none.
// LeaveToParent makes the element that was entered the current child again, so after leaving B's
// level a further search from B finds nothing, and leaving again makes A current among R's
// children.
TEST(XmlReply, NestedLevelsAndEmptyElements) {
    XmlReply x("<R><A k=\"1\"><B><C>deep</C></B></A><D/></R>");
    EXPECT_FALSE(x.EnterChild());  // nothing current yet
    ASSERT_TRUE(x.FindChild("A"));
    ASSERT_TRUE(x.EnterChild());
    EXPECT_EQ(x.Attribute("k"), "1");
    EXPECT_FALSE(x.EnterChild());  // no current child at this level yet
    ASSERT_TRUE(x.FindChild("B"));
    ASSERT_TRUE(x.EnterChild());
    ASSERT_TRUE(x.FindChild("C"));
    EXPECT_EQ(x.ChildText(), "deep");
    ASSERT_TRUE(x.LeaveToParent());  // B current again, as the child of A
    EXPECT_FALSE(x.FindChild());
    ASSERT_TRUE(x.LeaveToParent());  // A is the current child of R
    EXPECT_EQ(x.ChildText(), "");    // A has children
    ASSERT_TRUE(x.FindChild("D"));
    EXPECT_EQ(x.ChildText(), "");
}

// 200000 levels parse without deep recursion, and the element count is one more than the elements,
// as in the failure cases. depth*3 characters are exactly the opening tags, without "x" or any end
// tag, so parsing ends in the missing-end-tag error.
TEST(XmlReply, DeepNestingDoesNotExhaustTheStack) {
    const int depth = 200000;
    std::string doc;
    for (int i = 0; i < depth; ++i) doc += "<a>";
    doc += "x";
    for (int i = 0; i < depth; ++i) doc += "</a>";
    XmlReply x(doc);
    ASSERT_TRUE(x.HasElements()) << x.ErrorText();
    EXPECT_EQ(x.ElementCount(), static_cast<std::size_t>(depth) + 1);
    // Unclosed to the same depth: an error, not a crash.
    XmlReply open(doc.substr(0, depth * 3));
    EXPECT_EQ(open.ErrorText(), "End tag of a element not found");
}

// The first capacity is the text length divided by 64, plus 8. Here 127/64 is 1, so the table
// starts with room for 9 records. Each growth adds half, with integer division: 9, 13, 19, 28, 42.
// The 31 elements plus one extra record make 32, which first fits in 42. "<r/>" is 4 characters:
// 4/64 is 0, giving 8.
TEST(XmlReply, ElementTableGrowsByHalf) {
    std::string doc = "<r>";
    for (int i = 0; i < 30; ++i) doc += "<a/>";
    doc += "</r>";
    ASSERT_EQ(doc.size(), 127u);
    XmlReply x(doc);
    // Room for 127/64 + 8 = 9 records, then 13, 19, 28, 42 for the 32 in use.
    EXPECT_EQ(x.ElementCount(), 32u);
    EXPECT_EQ(x.TableCapacity(), 42u);

    XmlReply small("<r/>");
    EXPECT_EQ(small.TableCapacity(), 8u);
}

// Leading and trailing blanks, tabs, CRs and LFs are trimmed, and the rest is turned into GBK
// bytes. Letters, digits and ' ! ( ) * - . / : _ ~ pass as they are. Every other byte, control
// bytes and "%" included, becomes "%" with two lower-case hex digits. A value made only of blanks
// encodes to "".
TEST(EncodeParamValue, EncodesGbkBytes) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"50% 好", "50%25%20%ba%c3"},
        {" \t\r\n a b \n\t", "a%20b"},
        {"Az09'!()*-./:_~", "Az09'!()*-./:_~"},
        {"\"#$&+,;<=>?@[\\]^`{|}", "%22%23%24%26%2b%2c%3b%3c%3d%3e%3f%40%5b%5c%5d%5e%60%7b%7c%7d"},
        {std::string("\x01\x1f\x7f", 3), "%01%1f%7f"},
        {"%%", "%25%25"},
        {"", ""},
        {"   ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeParamValue(c.in), c.out) << c.in;
}

// Each "&" becomes three bytes, so 266666 of them take 799998. One more plain "a" gives 799999 and
// is accepted, while "ab" would reach 800000 and is refused. The limit is therefore strictly below
// 800000. TryEncodeParamValue reports the refusal as false plus an error text, and it leaves `out`
// unchanged. EncodeParamValue throws ParamValueError instead.
TEST(EncodeParamValue, RefusesWhatCannotBeSent) {
    // An encoded value must stay below 800000 bytes: 266666 "&" take 799998 bytes.
    std::string value(266666, '&');
    EXPECT_EQ(EncodeParamValue(value + "a").size(), 799999u);
    EXPECT_THROW(EncodeParamValue(value + "ab"), ParamValueError);
    std::string out = "kept", error;
    EXPECT_FALSE(TryEncodeParamValue(value + "&", out, &error));
    EXPECT_EQ(out, "kept");
    EXPECT_NE(error.find("800000"), std::string::npos);
    // A character outside GBK.
    EXPECT_FALSE(TryEncodeParamValue("smile \xF0\x9F\x98\x80", out, &error));
    EXPECT_NE(error.find("GBK"), std::string::npos);
    EXPECT_THROW(EncodeParamValue("\xFF"), ParamValueError);
}
