#pragma once
// Text conversion between the program's UTF-8 and the GBK code page that the service and
// older user files speak, plus the character and byte measures the rest of the program uses.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dovl {

class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strict conversions: a byte sequence that is not valid in the source encoding, or a character
// the target encoding cannot hold, throws CodecError naming the byte offset. Nothing is dropped.
std::string Utf8ToGbk(std::string_view utf8);
std::string GbkToUtf8(std::string_view gbk);

// Non-throwing forms; on failure `error` (when given) receives the reason and `out` is untouched.
bool TryUtf8ToGbk(std::string_view utf8, std::string& out, std::string* error = nullptr);
bool TryGbkToUtf8(std::string_view gbk, std::string& out, std::string* error = nullptr);

// Lenient GBK -> UTF-8 for text from peers: invalid bytes become U+FFFD instead of failing.
std::string GbkToUtf8Lenient(std::string_view gbk);

bool IsValidUtf8(std::string_view bytes);

// Text of a user file: UTF-8 when it is valid UTF-8 (a UTF-8 byte-order mark is removed),
// otherwise GBK. Throws CodecError when it is neither.
std::string DecodeUserText(std::string_view bytes);

// UTF-16 text (after its byte-order mark) as UTF-8. False for an odd byte count or a broken
// surrogate pair.
bool Utf16ToUtf8(std::string_view bytes, bool littleEndian, std::string& out);

// The whole content of a user's text file: UTF-16 with its byte-order mark (what Windows calls
// "Unicode"), else UTF-8 (mark removed) or GBK. False when it is none of them, with `why` naming
// what is wrong: "文件的UTF-16编码内容有误", "文件似为不带BOM的UTF-16编码，…" or
// "文件既不是UTF-8也不是GBK编码的文本".
bool DecodeTextFileBytes(std::string_view bytes, std::string& text, std::string& why);

// Number of UTF-16 code units of a UTF-8 text (the program counts characters this way).
std::size_t Utf16Length(std::string_view utf8);

// Length of the text in GBK bytes; characters GBK cannot hold count as 2 bytes.
std::size_t GbkByteLength(std::string_view utf8);

// The longest prefix of `utf8` whose GBK form takes at most `maxBytes` bytes, cut at a
// character boundary.
std::string CutToGbkBytes(std::string_view utf8, std::size_t maxBytes);

// The first `units` UTF-16 code units of the text (never splitting a character).
std::string LeftUtf16(std::string_view utf8, std::size_t units);

// Decodes one UTF-8 sequence at `pos`; returns its code point and advances `pos`.
// Invalid bytes yield U+FFFD and advance by one.
char32_t NextCodePoint(std::string_view utf8, std::size_t& pos);

// Appends the UTF-8 bytes of code point `cp` (at most U+10FFFF; callers pass no surrogates).
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace dovl
