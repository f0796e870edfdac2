/*
 * Converts between UTF-8 and GBK through iconv, decodes UTF-8 by hand one code point at a time,
 * and measures or cuts UTF-8 text in UTF-16 units and GBK bytes. NextCodePoint is the shared
 * decoder: IsValidUtf8 and the length and cut functions all walk text with it, and each invalid
 * byte costs one step as U+FFFD. The strict GBK conversions go through Convert, while the lenient
 * one falls back to converting pair by pair. DecodeTextFileBytes chains a byte-order-mark check, a
 * zero-byte check and DecodeUserText to turn a whole file into UTF-8.
 */
#include "platform/TextCodec.h"

#include <cerrno>
#include <iconv.h>

namespace dovl {
namespace {

// One iconv conversion of a whole buffer; false with a reason on the first bad byte.
bool Convert(const char* to, const char* from, std::string_view in, std::string& out, std::string* error) {
    // A new converter is opened for each call, so calls share no conversion state; it is closed
    // before every return after this point.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (error) *error = std::string("no converter from ") + from + " to " + to;
        return false;
    }
    std::string result;
    // Output room starts at twice the input plus 16 bytes and doubles on E2BIG. produced counts
    // the bytes already written, so a resize keeps them and the next pass resumes where iconv
    // stopped.
    result.resize(in.size() * 2 + 16);
    // iconv takes a non-const pointer but only reads the input.
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    size_t produced = 0;
    bool ok = true;
    // Empty input skips the loop and yields empty output with true.
    while (srcLeft > 0) {
        char* dst = result.data() + produced;
        size_t dstLeft = result.size() - produced;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        produced = result.size() - dstLeft;
        // Any return other than -1 means the whole input was consumed.
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            result.resize(result.size() * 2);
            continue;
        }
        if (error) {
            // The offset is the count of input bytes iconv consumed. EINVAL marks a sequence cut
            // off by the end of the input; other errors mark an invalid byte.
            size_t offset = in.size() - srcLeft;
            *error = std::string(errno == EINVAL ? "incomplete " : "invalid ") + from +
                     " sequence at byte " + std::to_string(offset);
        }
        ok = false;
        break;
    }
    iconv_close(cd);
    if (!ok) return false;
    result.resize(produced);
    out = std::move(result);
    return true;
}

}  // namespace

bool TryUtf8ToGbk(std::string_view utf8, std::string& out, std::string* error) {
    // Checking first makes malformed input fail with this message instead of an iconv byte offset.
    if (!IsValidUtf8(utf8)) {
        if (error) *error = "invalid UTF-8 text";
        return false;
    }
    return Convert("GBK", "UTF-8", utf8, out, error);
}

bool TryGbkToUtf8(std::string_view gbk, std::string& out, std::string* error) {
    return Convert("UTF-8", "GBK", gbk, out, error);
}

std::string Utf8ToGbk(std::string_view utf8) {
    std::string out, err;
    if (!TryUtf8ToGbk(utf8, out, &err)) throw CodecError("cannot convert to GBK: " + err);
    return out;
}

std::string GbkToUtf8(std::string_view gbk) {
    std::string out, err;
    if (!TryGbkToUtf8(gbk, out, &err)) throw CodecError("not GBK text: " + err);
    return out;
}

std::string GbkToUtf8Lenient(std::string_view gbk) {
    std::string out;
    // The whole-buffer conversion is tried first; only text with a bad byte takes the slow path.
    if (TryGbkToUtf8(gbk, out)) return out;
    // Convert piecewise: ASCII as is, a valid two-byte pair converted, anything else U+FFFD.
    out.clear();
    size_t i = 0;
    while (i < gbk.size()) {
        unsigned char c = static_cast<unsigned char>(gbk[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        std::string piece;
        // For example, bytes 'A', 0x81, 0x20 give "A"; then 0x81 0x20 fails as a pair, so U+FFFD
        // replaces only 0x81, and 0x20 is read again as ASCII. A lead byte at the very end also
        // becomes U+FFFD.
        if (i + 1 < gbk.size() && TryGbkToUtf8(gbk.substr(i, 2), piece)) {
            out += piece;
            i += 2;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

// Requires pos < s.size(), because the first byte is read unchecked. The lead byte's high bits
// give the length and its low bits start the value; for example, C3 A9 gives len 2, cp 0x03, then
// (0x03 << 6) | 0x29 = 0xE9. A stray continuation byte, a sequence past the end or a bad
// continuation byte each yield U+FFFD and consume one byte only.
char32_t NextCodePoint(std::string_view s, std::size_t& pos) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(pos);
    size_t len;
    char32_t cp;
    if (c < 0x80) { ++pos; return c; }
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else { ++pos; return 0xFFFD; }
    if (pos + len > s.size()) { ++pos; return 0xFFFD; }
    for (size_t k = 1; k < len; ++k) {
        unsigned char cc = byte(pos + k);
        if ((cc & 0xC0) != 0x80) { ++pos; return 0xFFFD; }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are invalid.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin holds the smallest value each length may encode; for example, C0 80 decodes to 0, which
    // is below 0x80, so it is rejected.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++pos; return 0xFFFD; }
    pos += len;
    return cp;
}

// For example, U+20AC takes the three-byte branch: 0xE0|2, 0x80|0x02 and 0x80|0x2C, which is E2 82
// AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsValidUtf8(std::string_view s) {
    size_t pos = 0;
    while (pos < s.size()) {
        size_t before = pos;
        char32_t cp = NextCodePoint(s, pos);
        // An invalid byte also decodes to U+FFFD, so a genuine U+FFFD is told apart by having
        // consumed exactly its three encoded bytes EF BF BD.
        if (cp == 0xFFFD && !(pos - before == 3 && s.substr(before, 3) == "\xEF\xBF\xBD")) return false;
    }
    return true;
}

std::string DecodeUserText(std::string_view bytes) {
    // The mark is removed before the check, and GBK bytes that also form valid UTF-8 are taken as
    // UTF-8.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return GbkToUtf8(bytes);
}

std::size_t Utf16Length(std::string_view s) {
    size_t pos = 0, units = 0;
    while (pos < s.size()) units += NextCodePoint(s, pos) >= 0x10000 ? 2 : 1;
    return units;
}

namespace {
size_t GbkWidth(char32_t cp) {
    // Only ASCII counts 1; every other code point counts 2, whether GBK holds it or not.
    return cp < 0x80 ? 1 : 2;
}
}  // namespace

std::size_t GbkByteLength(std::string_view s) {
    size_t pos = 0, bytes = 0;
    while (pos < s.size()) bytes += GbkWidth(NextCodePoint(s, pos));
    return bytes;
}

std::string CutToGbkBytes(std::string_view s, std::size_t maxBytes) {
    size_t pos = 0, bytes = 0;
    while (pos < s.size()) {
        size_t next = pos;
        // The decoder advances a copy of pos, so a character that does not fit is left out whole.
        // For example, "a中" with maxBytes 2 stops after "a", because 1 + 2 exceeds 2.
        size_t w = GbkWidth(NextCodePoint(s, next));
        if (bytes + w > maxBytes) break;
        bytes += w;
        pos = next;
    }
    return std::string(s.substr(0, pos));
}

std::string LeftUtf16(std::string_view s, std::size_t units) {
    size_t pos = 0, count = 0;
    while (pos < s.size()) {
        size_t next = pos;
        // The same walk as CutToGbkBytes, measured in UTF-16 units: a character needing 2 units is
        // dropped when only 1 remains.
        size_t w = NextCodePoint(s, next) >= 0x10000 ? 2 : 1;
        if (count + w > units) break;
        count += w;
        pos = next;
    }
    return std::string(s.substr(0, pos));
}

bool Utf16ToUtf8(std::string_view bytes, bool littleEndian, std::string& out) {
    if (bytes.size() % 2 != 0) return false;
    // littleEndian selects which byte of each pair is the low byte.
    auto unit = [&](std::size_t i) -> char32_t {
        const auto lo = static_cast<unsigned char>(bytes[littleEndian ? i : i + 1]);
        const auto hi = static_cast<unsigned char>(bytes[littleEndian ? i + 1 : i]);
        return static_cast<char32_t>(hi << 8 | lo);
    };
    out.clear();
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char32_t c = unit(i);
        // A high surrogate must be followed by a low one. For example, D83D then DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i then steps past both units. A high
        // surrogate as the last unit, or one followed by anything else, fails.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 2 >= bytes.size()) return false;
            const char32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        AppendUtf8(out, c);
    }
    return true;
}

bool DecodeTextFileBytes(std::string_view bytes, std::string& text, std::string& why) {
    if (bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
        // FF FE means little-endian and FE FF big-endian; the mark itself is not decoded.
        if (Utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFF', text)) return true;
        why = "文件的UTF-16编码内容有误";
        return false;
    }
    // Text holds no zero bytes in UTF-8 or GBK; in UTF-16 most characters bring one.
    if (bytes.find('\0') != std::string_view::npos) {
        why = "文件似为不带BOM的UTF-16编码，请另存为UTF-8、GBK或带BOM的Unicode文本后再加载";
        return false;
    }
    // DecodeUserText throws CodecError when the bytes are neither UTF-8 nor GBK; catching it here
    // turns bad text into false with a reason in why.
    try {
        text = DecodeUserText(bytes);
    } catch (const CodecError&) {
        why = "文件既不是UTF-8也不是GBK编码的文本";
        return false;
    }
    return true;
}

}  // namespace dovl
