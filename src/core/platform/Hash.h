#pragma once
// Digests and encodings the service protocol uses.
#include <string>
#include <string_view>

namespace dovl {

// SHA-1 of the bytes, as 40 upper-case hexadecimal digits.
std::string Sha1HexUpper(std::string_view bytes);
// The password hash the service and the account table know: SHA-1 of the password's GBK
// bytes. False when GBK cannot carry the text.
bool PasswordHash(const std::string& password, std::string& hash);

std::string Base64Encode(std::string_view bytes);
// False when the text is not valid Base64.
bool Base64Decode(std::string_view text, std::string& out);

}  // namespace dovl
