/*
 * Decodes a request's parameter text in two steps. The text is split on "&" and each piece on its
 * first "=". PercentDecode turns the escapes into raw bytes, and those bytes are converted from
 * GBK to UTF-8. Pairs keep request order, and Find scans them linearly, so a repeated name yields
 * its first value.
 */
#include "FormText.h"

#include "platform/TextCodec.h"

namespace dovl::sim {

namespace {
// Returns -1 for any character that is not a hexadecimal digit, which PercentDecode treats as a
// bad escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

const std::string* FormParams::Find(std::string_view name) const {
    for (const auto& [n, v] : pairs)
        if (n == name) return &v;
    return nullptr;
}

bool PercentDecode(std::string_view text, std::string& bytes) {
    bytes.clear();
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        // Both digits must exist, so i + 2 must be a valid index. A trailing "%4" or "%" fails
        // here.
        if (i + 2 >= text.size()) return false;
        int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        // "%41" gives 4 * 16 + 1 = 65, and i then skips the two digits.
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

bool DecodeFormText(std::string_view raw, FormParams& out, std::string* error) {
    out.pairs.clear();
    size_t pos = 0;
    // The "<=" lets the piece after the last "&", or a text with no "&", be read. pos = size + 1
    // ends the loop. Empty pieces from "&&" or a trailing "&" are skipped.
    while (pos <= raw.size()) {
        size_t amp = raw.find('&', pos);
        if (amp == std::string_view::npos) amp = raw.size();
        std::string_view piece = raw.substr(pos, amp - pos);
        pos = amp + 1;
        if (piece.empty()) continue;
        size_t eq = piece.find('=');
        // With no "=", substr(0, npos) takes the whole piece as the name and the value is empty.
        // "a=b=c" gives name "a" and value "b=c".
        std::string_view name = piece.substr(0, eq);
        std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
        std::string nameBytes, valueBytes, nameText, valueText;
        if (!PercentDecode(name, nameBytes) || !PercentDecode(value, valueBytes)) {
            // The name is shown through the lenient conversion of its still-escaped text, so the
            // message can always be built.
            if (error) *error = "bad %-escape in parameter " + GbkToUtf8Lenient(name);
            return false;
        }
        if (!TryGbkToUtf8(nameBytes, nameText) || !TryGbkToUtf8(valueBytes, valueText)) {
            if (error) *error = "parameter " + GbkToUtf8Lenient(nameBytes) + " is not GBK text";
            return false;
        }
        out.pairs.emplace_back(std::move(nameText), std::move(valueText));
    }
    return true;
}

}  // namespace dovl::sim
