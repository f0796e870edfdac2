#pragma once
// Reading the parameter text of a page request (GET query or form POST body) as the client
// builds it: pairs "name=value" joined by "&", free text as %xx escapes of its GBK bytes.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dovl::sim {

struct FormParams {
    std::vector<std::pair<std::string, std::string>> pairs;  // decoded to UTF-8, in request order

    // The first value of `name`, or nullptr when the request has no such pair.
    const std::string* Find(std::string_view name) const;
};

// Decodes %xx escapes to bytes. A "+" stays a "+" (the client escapes blanks as %20).
// False on a "%" that is not followed by two hexadecimal digits.
bool PercentDecode(std::string_view text, std::string& bytes);

// Splits and decodes a parameter text; false (reason in `error`) on a bad escape or on bytes
// that are not GBK text.
bool DecodeFormText(std::string_view raw, FormParams& out, std::string* error);

}  // namespace dovl::sim
