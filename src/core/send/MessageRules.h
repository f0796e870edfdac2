#pragma once
// How a short message is measured, billed in parts, cut for the preview and signed, and which
// receiving numbers are acceptable. Every screen that sends and the send engine use these and
// nothing else, so the count shown, the count checked against the balance and the count written
// into the send records always agree.
//
// Text is UTF-8. A character is counted as one UTF-16 code unit, as the service counts them: a
// Chinese character counts 1, a character outside the Basic Multilingual Plane counts 2.
#include <string>
#include <string_view>
#include <vector>

namespace dovl {

// Content and signature together never exceed this many characters.
inline constexpr int kMessageLimit = 300;
// Put before the content when the recipient's salutation or name is to be inserted; the service
// replaces it per recipient.
inline constexpr std::string_view kSalutationPlaceholder = "{z}:";
// Characters reserved per part for the "k/n>" label when segment numbering is on.
inline constexpr int kPartLabelLength = 4;
// How the preview shows a part: part number, part count, part text.
inline constexpr const char* kPartLabelFormat = "%d/%d>%s";

// Part lengths in force before login, and whenever the service gives a length of 0 or below.
inline constexpr int kDefaultLongSMSLen = 69;
inline constexpr int kDefaultShortSMSLen = 40;

// SignaturePosition value that puts the signature after the content; any other puts it before.
inline constexpr int kSignatureAfterContent = 1;

// The process-wide values the rules read, copied from the session, the option record and the
// branding record by whoever calls them. Defaults are the values before login.
struct MessageRuleValues {
    std::string SignName;              // signature added to every message; may be empty
    int SignaturePosition = kSignatureAfterContent;
    bool InsertSegmentInfo = false;    // a split message reserves room for a part label per part
    int LongSMSLen = kDefaultLongSMSLen;    // characters per part to a number not starting with "0"
    int ShortSMSLen = kDefaultShortSMSLen;  // characters per part to a number starting with "0"
    int SegmentUpperLimit = 0;         // numbers sharing a 7-digit segment one send may hold
    std::string RemoveYDPhone;         // three-digit prefixes of China Mobile, written one after another
    std::string RemoveLTPhone;         // the same for China Unicom
    std::string RemoveDXhone;          // the same for China Telecom
};

enum class Carrier { Mobile, Unicom, Telecom };

// Characters of content plus the signature (the signature always counts, wherever it stands).
// The content is not trimmed; MessageLength("") is the signature's own length.
int MessageLength(std::string_view content, const MessageRuleValues& values);

// The text to send: content and signature joined without a separator, the signature after the
// content when SignaturePosition is 1, else before it.
std::string ComposeWithSignature(std::string_view content, const MessageRuleValues& values);

// Characters per part for this receiving number: ShortSMSLen when it starts with "0", else
// LongSMSLen; a length of 0 or below falls back to 40 or 69.
int PartLength(std::string_view number, const MessageRuleValues& values);

// Billed parts of a message of `length` characters (from MessageLength) to `number`. 0 for a
// length below 1. With InsertSegmentInfo on, a split message reserves 4 characters per part.
int CountParts(int length, std::string_view number, const MessageRuleValues& values);

// Removes the first part (PartLength characters, or all that is left) from `text` and returns it.
// A character is never split: a two-unit character that would straddle the end of the part
// starts the next part instead. No label is inserted or reserved here.
std::string TakePart(std::string& text, std::string_view number, const MessageRuleValues& values);

// 11 or 12 decimal digits; starting with "0" but not "00" and, at 12 digits, not "01"; or
// starting with "1" at exactly 11 digits.
bool IsValidPhoneNumber(std::string_view number);

// True when the number's first three characters occur anywhere in `list`. An empty list or an
// empty number matches nothing.
bool InCarrierList(std::string_view number, std::string_view list);
// The same against the carrier's list in `values`.
bool InCarrierList(std::string_view number, Carrier carrier, const MessageRuleValues& values);

// A PHS or fixed-line number: its first character is "0".
bool IsPhsNumber(std::string_view number);

// False when `limit` or more of the numbers share their first 7 characters (a number segment);
// with a limit of 1 or less any two numbers are refused. Callers sort the numbers first; an
// unsorted list is checked on a sorted copy, so the answer never depends on the order.
bool CheckNumberSegments(const std::vector<std::string>& numbers, int limit);

}  // namespace dovl
