/*
 * Thin wrappers over OpenSSL's one-shot EVP calls: SHA-1 rendered as upper-case hex, and Base64
 * without line breaks. The password hash is the SHA-1 of the text's GBK bytes.
 */
#include "platform/Hash.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "platform/TextCodec.h"

namespace dovl {

std::string Sha1HexUpper(std::string_view bytes) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha1(), nullptr);
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(len * 2);
    for (unsigned i = 0; i < len; ++i) {
        // High nibble first, so a digest byte 0x3A becomes "3A".
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    // Four characters per started group of three bytes, plus one for the NUL that EVP_EncodeBlock
    // writes. The resize to its returned count drops that NUL.
    out.resize(4 * ((bytes.size() + 2) / 3) + 1);
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

bool Base64Decode(std::string_view text, std::string& out) {
    // EVP_DecodeBlock works on whole four-character groups, so other lengths are refused before
    // the call.
    if (text.size() % 4 != 0) return false;
    std::string buf;
    buf.resize(text.size() / 4 * 3 + 1);
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(buf.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return false;
    size_t len = static_cast<size_t>(n);
    // EVP_DecodeBlock counts padding as zero bytes; drop them.
    if (!text.empty() && text.back() == '=') --len;
    // For "QQ==", EVP_DecodeBlock returns 3 and both checks subtract, leaving 1 byte.
    if (text.size() >= 2 && text[text.size() - 2] == '=') --len;
    buf.resize(len);
    out = std::move(buf);
    return true;
}

bool PasswordHash(const std::string& password, std::string& hash) {
    std::string gbk;
    // A failed conversion returns false and leaves hash untouched.
    if (!TryUtf8ToGbk(password, gbk)) return false;
    hash = Sha1HexUpper(gbk);
    return true;
}

}  // namespace dovl
