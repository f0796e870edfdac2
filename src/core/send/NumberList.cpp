/*
 * Loads, filters and edits the recipient number list. A text file is decoded and split into lines,
 * and FilterNumberLines trims each line and either takes it or counts it as invalid, PHS or
 * duplicate, judged against the numbers already listed; a workbook goes to ReadNumberWorkbook with
 * the same existing list. MergeNumbers then joins the taken numbers into the list. The other
 * functions add a typed number, remove or pick numbers by carrier prefix, and find the first
 * character GBK cannot carry.
 */
#include "send/NumberList.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "platform/TextCodec.h"
#include "send/NumberWorkbook.h"

namespace dovl {
namespace {

std::string_view TrimView(std::string_view s) {
    const char* blanks = " \t\r\n\v\f";
    std::size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

// A dot counts only when it comes after the last '/': "a.b/c" has no extension. The extension is
// lowercased, so "X.TXT" reads as "txt".
std::string LowerExtension(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

// CR, LF and CRLF each end a line, a CRLF counting once. An empty line between two ends is kept,
// but a trailing end adds no empty line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t b = 0;
    while (b < text.size()) {
        std::size_t e = text.find_first_of("\r\n", b);
        if (e == std::string_view::npos) {
            lines.emplace_back(text.substr(b));
            break;
        }
        lines.emplace_back(text.substr(b, e - b));
        b = e + ((text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

// seen holds views into existing and lines, so both must outlive it. Seeding it with existing
// makes an already listed number count as a duplicate. The checks run invalid, then PHS, then
// duplicate, so each line is counted at most once; a valid number starting with "0" or of 12
// digits counts as PHS.
NumberFilterResult FilterNumberLines(const std::vector<std::string>& lines, const std::vector<std::string>& existing) {
    NumberFilterResult r;
    std::unordered_set<std::string_view> seen;
    seen.reserve(existing.size() + lines.size());
    for (const std::string& n : existing) seen.insert(n);
    r.taken.reserve(lines.size());
    for (const std::string& line : lines) {
        std::string_view n = TrimView(line);
        if (n.empty()) continue;
        if (!IsValidPhoneNumber(n)) {
            ++r.invalid;
            continue;
        }
        if (IsPhsNumber(n) || n.size() != 11) {
            ++r.phs;
            continue;
        }
        if (!seen.insert(n).second) {
            ++r.duplicates;
            continue;
        }
        r.taken.emplace_back(n);
    }
    return r;
}

bool ReadNumberFile(const std::string& path, NumberFilterResult& result, std::string& error,
                    const std::vector<std::string>& existing) {
    // Every early false return carries this open-failure text; an unknown extension returns false
    // with it, and success clears it.
    error = "打开加载文件[" + path + "]失败!";
    const std::string ext = LowerExtension(path);
    if (ext == "xls" || ext == "xlsx") return ReadNumberWorkbook(path, result, error, existing);
    if (ext != "txt") return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return false;
    std::string text, why;
    if (!DecodeTextFileBytes(buf.str(), text, why)) {
        error += why;
        return false;
    }
    result = FilterNumberLines(SplitLines(text), existing);
    error.clear();
    return true;
}

// The whole list ends sorted ascending with every duplicate removed, including duplicates it held
// before.
void MergeNumbers(std::vector<std::string>& list, const std::vector<std::string>& taken) {
    list.insert(list.end(), taken.begin(), taken.end());
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// An invalid number returns false with an empty message, so the caller can tell it from the two
// refusals that set a text. The "0" check comes first to give its own message. The only numbers
// accepted are 11 digits starting with "1".
bool AddTypedNumber(std::vector<std::string>& list, std::string_view typed, std::string& message) {
    message.clear();
    std::string_view n = TrimView(typed);
    if (!n.empty() && n[0] == '0') {
        message = "不能输入0开头的号码！";
        return false;
    }
    if (!IsValidPhoneNumber(n)) return false;
    if (std::find(list.begin(), list.end(), n) != list.end()) {
        message = "您录入的号码已选择!";
        return false;
    }
    list.emplace_back(n);
    return true;
}

std::size_t RemoveCarrierNumbers(std::vector<std::string>& list, Carrier carrier, const MessageRuleValues& values) {
    std::size_t before = list.size();
    std::erase_if(list, [&](const std::string& n) { return InCarrierList(n, carrier, values); });
    return before - list.size();
}

std::size_t RemovePhsNumbers(std::vector<std::string>& list) {
    std::size_t before = list.size();
    std::erase_if(list, [](const std::string& n) { return IsPhsNumber(n); });
    return before - list.size();
}

std::vector<std::string> CarrierNumbers(const std::vector<std::string>& list, Carrier carrier, const MessageRuleValues& values) {
    std::vector<std::string> out;
    for (const std::string& n : list)
        if (InCarrierList(n, carrier, values)) out.push_back(n);
    return out;
}

// The whole text is tried first; only when that fails is it converted one code point at a time.
// The result is the bytes of the first code point that fails, or empty when none does.
std::string FirstNonGbkCharacter(std::string_view text) {
    std::string gbk;
    if (TryUtf8ToGbk(text, gbk)) return {};
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = pos;
        NextCodePoint(text, pos);
        std::string_view one = text.substr(start, pos - start);
        if (!TryUtf8ToGbk(one, gbk)) return std::string(one);
    }
    return {};
}

}  // namespace dovl
