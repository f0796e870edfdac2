/*
 * Pure helpers with no shared state: phone-number validation, counting parts by ceiling division,
 * naming parts, a suffix test and a seeded FNV-1a hash.
 */
#include "ServiceRules.h"

namespace dovl::sim {

bool IsValidPhoneNumber(std::string_view n) {
    if (n.size() != 11 && n.size() != 12) return false;
    for (char c : n)
        if (c < '0' || c > '9') return false;
    // With a leading "0", the second digit must not be "0", and a 12-digit number must not start
    // "01". Otherwise only 11 digits starting with "1" pass.
    if (n[0] == '0') return n[1] != '0' && !(n.size() == 12 && n[1] == '1');
    return n[0] == '1' && n.size() == 11;
}

int CountParts(std::size_t length, int partLength) {
    if (length == 0 || partLength <= 0) return 0;
    // Rounds up: 140 characters at 70 per part give 2 parts, and 141 give 3.
    return static_cast<int>((length + partLength - 1) / partLength);
}

char PartCharacter(int part) {
    if (part < 1) return '1';
    if (part <= 9) return static_cast<char>('0' + part);
    // Part 10 gives 'A' and part 35 gives 'Z'. Parts above 35 stay 'Z', and parts below 1 give
    // '1'.
    if (part <= 35) return static_cast<char>('A' + part - 10);
    return 'Z';
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

unsigned long long StableHash(std::string_view text, unsigned long long seed) {
    // The seed is mixed into the FNV offset basis by multiplying it by the FNV prime. Seed 0 gives
    // plain FNV-1a.
    unsigned long long h = 1469598103934665603ULL ^ (seed * 1099511628211ULL);
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

}  // namespace dovl::sim
