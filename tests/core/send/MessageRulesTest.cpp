#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "send/MessageRules.h"

using namespace dovl;

namespace {

const std::string kMobile = "13800138000";
const std::string kPhs = "02061234567";
const std::string kHan = "好";                    // one character, 3 bytes of UTF-8, 2 of GBK
const std::string kEmoji = "\xF0\x9F\x98\x80";    // outside the BMP: two UTF-16 units

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

MessageRuleValues WithSignature(const std::string& sign, int position) {
    MessageRuleValues v;
    v.SignName = sign;
    v.SignaturePosition = position;
    return v;
}

}  // namespace

TEST(MessageRulesLength, CountsContentAndSignatureInUtf16Units) {
    struct Case {
        std::string content, sign;
        int position, expected;
    };
    const Case cases[] = {
        {"", "", 1, 0},
        {"", "【鸥讯通】", 1, 5},                   // the signature's own length
        {"abc", "123456", 1, 9},                    // 6-character signature after ...
        {"abc", "123456", 2, 9},                    // ... or before: the same length
        {"abc", "公司名称签名", 2, 9},
        {"你好吗", "", 1, 3},                       // a Chinese character counts 1, not its bytes
        {Repeat(kHan, 69), "", 1, 69},
        {"a" + kEmoji, "", 1, 3},                   // a surrogate pair counts 2
        {"  a \t", "", 1, 5},                       // not trimmed here
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageLength(c.content, WithSignature(c.sign, c.position)), c.expected)
            << "content [" << c.content << "] sign [" << c.sign << "]";
    }
}

TEST(MessageRulesLength, ComposePlacesSignatureByPosition) {
    EXPECT_EQ(ComposeWithSignature("内容", WithSignature("【签名】", 1)), "内容【签名】");
    EXPECT_EQ(ComposeWithSignature("内容", WithSignature("【签名】", 2)), "【签名】内容");
    EXPECT_EQ(ComposeWithSignature("内容", WithSignature("【签名】", 0)), "【签名】内容");  // any other value: before
    EXPECT_EQ(ComposeWithSignature("内容", WithSignature("", 2)), "内容");
    EXPECT_EQ(ComposeWithSignature("", WithSignature("", 1)), "");
    // What is counted is what is sent, whichever side the signature is on.
    for (int position : {1, 2}) {
        MessageRuleValues v = WithSignature("【签名】" + kEmoji, position);
        std::string content = "abc" + kHan;
        EXPECT_EQ(MessageLength(content, v), MessageLength(ComposeWithSignature(content, v), WithSignature("", 1)));
    }
}

TEST(MessageRulesParts, CountsBilledParts) {
    struct Case {
        int length;
        std::string number;
        bool segmentInfo;
        int expected;
    };
    const Case cases[] = {
        {0, kMobile, false, 0},
        {-3, kMobile, false, 0},
        {1, kMobile, false, 1},
        {69, kMobile, false, 1},
        {70, kMobile, false, 2},
        {138, kMobile, false, 2},
        {139, kMobile, false, 3},
        {40, kPhs, false, 1},
        {41, kPhs, false, 2},
        {69, "", false, 1},        // no "0" in front: the mobile length
        // Part labels: 4 characters per part once the message is split.
        {0, kMobile, true, 0},
        {69, kMobile, true, 1},    // not split, no label
        {70, kMobile, true, 2},    // 70 + 8 = 78
        {130, kMobile, true, 2},   // 130 + 8 = 138 = 2 x 69
        {131, kMobile, true, 3},   // 131 + 8 = 139
        {135, kMobile, true, 3},   // 135 + 8 = 143
        {41, kPhs, true, 2},       // 41 + 8 = 49
        {73, kPhs, true, 3},       // 73 + 8 = 81
    };
    for (const Case& c : cases) {
        MessageRuleValues v;
        v.InsertSegmentInfo = c.segmentInfo;
        EXPECT_EQ(CountParts(c.length, c.number, v), c.expected)
            << c.length << " chars to " << c.number << (c.segmentInfo ? " with labels" : "");
    }
}

TEST(MessageRulesParts, EmptyMessageMakesNoPart) {
    MessageRuleValues v;
    EXPECT_EQ(CountParts(MessageLength("", v), kMobile, v), 0);
    v.SignName = "【鸥讯通】";
    EXPECT_EQ(CountParts(MessageLength("", v), kMobile, v), 1);
}

TEST(MessageRulesParts, ChineseAndWideCharactersAreBilledByCharacters) {
    MessageRuleValues v;
    // 69 Chinese characters are 207 bytes of UTF-8 and 138 of GBK, yet one part.
    EXPECT_EQ(CountParts(MessageLength(Repeat(kHan, 69), v), kMobile, v), 1);
    EXPECT_EQ(CountParts(MessageLength(Repeat(kHan, 70), v), kMobile, v), 2);
    // 34 emoji are 68 units, 35 are 70.
    EXPECT_EQ(CountParts(MessageLength(Repeat(kEmoji, 34), v), kMobile, v), 1);
    EXPECT_EQ(CountParts(MessageLength(Repeat(kEmoji, 35), v), kMobile, v), 2);
}

TEST(MessageRulesParts, ServiceLengthsAreUsedAndBadOnesFallBack) {
    MessageRuleValues v;
    v.LongSMSLen = 70;
    v.ShortSMSLen = 60;
    EXPECT_EQ(CountParts(70, kMobile, v), 1);
    EXPECT_EQ(CountParts(60, kPhs, v), 1);
    EXPECT_EQ(CountParts(61, kPhs, v), 2);

    for (int bad : {0, -1}) {
        v.LongSMSLen = bad;
        v.ShortSMSLen = bad;
        v.InsertSegmentInfo = false;
        EXPECT_EQ(PartLength(kMobile, v), 69);
        EXPECT_EQ(PartLength(kPhs, v), 40);
        EXPECT_EQ(CountParts(69, kMobile, v), 1);
        EXPECT_EQ(CountParts(70, kMobile, v), 2);
        EXPECT_EQ(CountParts(41, kPhs, v), 2);
        v.InsertSegmentInfo = true;
        EXPECT_EQ(CountParts(135, kMobile, v), 3);
        std::string text = Repeat("a", 100);
        EXPECT_EQ(TakePart(text, kMobile, v).size(), 69u);
        EXPECT_EQ(text.size(), 31u);
    }
}

TEST(MessageRulesParts, TakePartCutsWholeCharacters) {
    MessageRuleValues v;
    // Mixed text to a mobile number: parts of 69 characters, never half a character.
    const std::string original = Repeat("a" + kHan, 75);  // 150 characters
    std::string text = original;
    std::vector<std::string> parts;
    for (int k = 0; k < CountParts(MessageLength(original, v), kMobile, v); ++k) parts.push_back(TakePart(text, kMobile, v));
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(MessageLength(parts[0], v), 69);
    EXPECT_EQ(MessageLength(parts[1], v), 69);
    EXPECT_EQ(MessageLength(parts[2], v), 12);
    EXPECT_EQ(parts[0] + parts[1] + parts[2], original);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(TakePart(text, kMobile, v), "");  // nothing left: an empty part

    // A PHS number takes 40 characters.
    text = Repeat(kHan, 45);
    EXPECT_EQ(TakePart(text, kPhs, v), Repeat(kHan, 40));
    EXPECT_EQ(text, Repeat(kHan, 5));

    // A character of two units that would straddle the end starts the next part.
    text = Repeat("a", 68) + kEmoji + "b";
    EXPECT_EQ(TakePart(text, kMobile, v), Repeat("a", 68));
    EXPECT_EQ(text, kEmoji + "b");
    v.LongSMSLen = 1;  // a part too small for it still takes it, so a preview loop moves on
    EXPECT_EQ(TakePart(text, kMobile, v), kEmoji);
    EXPECT_EQ(text, "b");
}

TEST(MessageRulesParts, LabelledPreviewLeavesLastPartsEmpty) {
    // 135 characters with labels on bill 3 parts, but parts are cut at the full 69.
    MessageRuleValues v;
    v.InsertSegmentInfo = true;
    std::string text = Repeat(kHan, 135);
    const int count = CountParts(MessageLength(text, v), kMobile, v);
    ASSERT_EQ(count, 3);
    std::vector<int> lengths;
    for (int k = 0; k < count; ++k) lengths.push_back(MessageLength(TakePart(text, kMobile, v), v));
    EXPECT_EQ(lengths, (std::vector<int>{69, 66, 0}));
}

TEST(MessageRulesNumbers, ValidPhoneNumbers) {
    struct Case {
        std::string number;
        bool valid;
    };
    const Case cases[] = {
        {"13800138000", true},     // 11 digits starting with "1"
        {"1380013800", false},     // 10 digits
        {"138001380001", false},   // 12 digits starting with "1"
        {"01012345678", true},     // 11 digits starting with "01"
        {"010123456789", false},   // 12 digits starting with "01"
        {"02012345678", true},
        {"075512345678", true},    // 12 digits starting with "0", not "01"
        {"00123456789", false},    // "00" never
        {"001234567890", false},
        {"23800138000", false},    // neither "0" nor "1" in front
        {"1380013800a", false},
        {"1380013800 ", false},
        {" 13800138000", false},
        {"+8613800138", false},
        {"138-0013800", false},
        {"１３８００１３８０００", false},  // full-width digits are not digits
        {"138001380好", false},
        {"", false},
        {"0", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidPhoneNumber(c.number), c.valid) << "[" << c.number << "]";
}

TEST(MessageRulesNumbers, CarrierListsAndPhs) {
    MessageRuleValues v;
    v.RemoveYDPhone = "134135136137138139150151152157158159182183187188";
    v.RemoveLTPhone = "130131132155156185186145";
    v.RemoveDXhone = "133153180189138";  // 138 listed by two carriers
    struct Case {
        std::string number;
        bool mobile, unicom, telecom;
    };
    const Case cases[] = {
        {"13800138000", true, false, true},   // in two lists: both carriers take it
        {"13012345678", false, true, false},
        {"18912345678", false, false, true},
        {"17012345678", false, false, false},  // in no list
        {"18", true, true, true},              // shorter than 3: the whole number is the prefix
        {"", false, false, false},             // a blank number belongs to no carrier
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InCarrierList(c.number, Carrier::Mobile, v), c.mobile) << c.number;
        EXPECT_EQ(InCarrierList(c.number, Carrier::Unicom, v), c.unicom) << c.number;
        EXPECT_EQ(InCarrierList(c.number, Carrier::Telecom, v), c.telecom) << c.number;
    }
    EXPECT_FALSE(InCarrierList("13800138000", ""));  // an empty list matches nothing
    EXPECT_TRUE(InCarrierList("13800138000", "x138"));
    EXPECT_TRUE(InCarrierList("好好好好", "中好好好国"));  // three characters, not three bytes
    EXPECT_FALSE(InCarrierList("好好好好", "中好好国"));

    EXPECT_TRUE(IsPhsNumber(kPhs));
    EXPECT_TRUE(IsPhsNumber("0"));
    EXPECT_FALSE(IsPhsNumber(kMobile));
    EXPECT_FALSE(IsPhsNumber(""));
    EXPECT_FALSE(IsPhsNumber(" 0201234567"));
}

TEST(MessageRulesNumbers, NumberSegments) {
    struct Case {
        std::vector<std::string> numbers;
        int limit;
        bool acceptable;
    };
    const Case cases[] = {
        // Three of one segment with others chosen in between: refused on the sorted list.
        {{"13800000001", "13911112222", "13800000002", "13511112222", "13800000003"}, 3, false},
        {{"13511112222", "13800000001", "13800000002", "13800000003", "13911112222"}, 3, false},
        {{"13800000001", "13911112222", "13800000002"}, 3, true},  // two of one segment pass
        {{"13800000001", "13800000002", "13800010001", "13800010002"}, 3, true},  // 2 + 2 in two segments
        {{"13800000001", "13800000002", "13800000003"}, 4, true},  // fewer numbers than the limit
        {{"13800000001", "13800000002", "13800000003", "13800000004"}, 4, false},
        {{}, 3, true},
        {{}, 0, true},
        {{"13800000001"}, 1, true},                  // a single number always passes
        {{"13800000001", "13900000001"}, 1, false},  // limit 1: any two are refused
        {{"13800000001", "13900000001"}, 0, false},
        {{"13800000001", "13900000001"}, -5, false},
        {{"138", "138", "1380"}, 3, true},           // short numbers: "138" and "1380" differ
        {{"138", "138", "138"}, 3, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(CheckNumberSegments(c.numbers, c.limit), c.acceptable) << "row " << row;
        ++row;
    }
}
