#include "send/MessageRules.h"

#include <algorithm>
#include <cstdint>

#include "platform/TextCodec.h"

namespace dovl {

namespace {

// Integer division rounded up, for positive divisors.
int64_t DivUp(int64_t value, int64_t divisor) {
    return value / divisor + (value % divisor != 0 ? 1 : 0);
}

// The first `count` characters of a number, or the whole number when it is shorter.
std::string_view Prefix(std::string_view number, std::size_t count) {
    return std::string_view(number).substr(0, LeftUtf16(number, count).size());
}

}  // namespace

int MessageLength(std::string_view content, const MessageRuleValues& values) {
    std::string whole(content);
    whole += values.SignName;
    return static_cast<int>(Utf16Length(whole));
}

std::string ComposeWithSignature(std::string_view content, const MessageRuleValues& values) {
    if (values.SignName.empty()) return std::string(content);
    if (values.SignaturePosition == kSignatureAfterContent) return std::string(content) + values.SignName;
    return values.SignName + std::string(content);
}

int PartLength(std::string_view number, const MessageRuleValues& values) {
    // The lengths come from the service; a missing or broken value must not divide by zero.
    if (IsPhsNumber(number)) return values.ShortSMSLen > 0 ? values.ShortSMSLen : kDefaultShortSMSLen;
    return values.LongSMSLen > 0 ? values.LongSMSLen : kDefaultLongSMSLen;
}

int CountParts(int length, std::string_view number, const MessageRuleValues& values) {
    if (length < 1) return 0;
    const int64_t partLength = PartLength(number, values);
    int64_t billed = length;
    const int64_t parts = DivUp(billed, partLength);
    // Each part of a split message carries a "k/n>" label that the service counts too.
    if (values.InsertSegmentInfo && parts > 1) billed += kPartLabelLength * parts;
    const int64_t result = DivUp(billed, partLength);
    return static_cast<int>(std::max<int64_t>(result, 1));
}

std::string TakePart(std::string& text, std::string_view number, const MessageRuleValues& values) {
    const int partLength = PartLength(number, values);
    std::size_t cut = LeftUtf16(text, static_cast<std::size_t>(partLength)).size();
    if (cut == 0 && !text.empty()) {
        // A one-character part cannot hold a two-unit character: take it whole so the
        // caller's loop still moves on.
        std::size_t pos = 0;
        NextCodePoint(text, pos);
        cut = pos;
    }
    std::string part = text.substr(0, cut);
    text.erase(0, cut);
    return part;
}

bool IsValidPhoneNumber(std::string_view number) {
    if (number.size() != 11 && number.size() != 12) return false;
    if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    if (number[0] == '0') return number[1] != '0' && !(number.size() == 12 && number[1] == '1');
    return number[0] == '1' && number.size() == 11;
}

bool InCarrierList(std::string_view number, std::string_view list) {
    // An empty prefix would be found in every list and put a blank number in every carrier.
    std::string_view prefix = Prefix(number, 3);
    if (prefix.empty() || list.empty()) return false;
    return list.find(prefix) != std::string_view::npos;
}

bool InCarrierList(std::string_view number, Carrier carrier, const MessageRuleValues& values) {
    switch (carrier) {
        case Carrier::Mobile: return InCarrierList(number, values.RemoveYDPhone);
        case Carrier::Unicom: return InCarrierList(number, values.RemoveLTPhone);
        case Carrier::Telecom: return InCarrierList(number, values.RemoveDXhone);
    }
    return false;
}

bool IsPhsNumber(std::string_view number) {
    return !number.empty() && number.front() == '0';
}

bool CheckNumberSegments(const std::vector<std::string>& numbers, int limit) {
    if (static_cast<int64_t>(numbers.size()) < limit || numbers.empty()) return true;

    // Numbers of one segment are only adjacent in a sorted list.
    std::vector<std::string> sortedCopy;
    const std::vector<std::string>* list = &numbers;
    if (!std::is_sorted(numbers.begin(), numbers.end())) {
        sortedCopy = numbers;
        std::sort(sortedCopy.begin(), sortedCopy.end());
        list = &sortedCopy;
    }

    std::string_view segment = Prefix(list->front(), 7);
    int run = 1;
    for (std::size_t i = 1; i < list->size(); ++i) {
        std::string_view current = Prefix((*list)[i], 7);
        if (current != segment) {
            segment = current;
            run = 1;
        } else {
            ++run;
        }
        if (run >= limit) return false;
    }
    return true;
}

}  // namespace dovl
