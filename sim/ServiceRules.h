#pragma once
// The service's own rules for numbers and billing: which receiving numbers it accepts, how many
// billed parts a text makes, and how a part is named in delivery reports.
#include <cstddef>
#include <string>
#include <string_view>

namespace dovl::sim {

// 11 digits starting with "1", or 11/12 digits starting with "0" (not "00", not 12 digits "01").
bool IsValidPhoneNumber(std::string_view number);

// Billed parts of a text of `length` characters (UTF-16 code units) at `partLength` per part;
// 0 for an empty text.
int CountParts(std::size_t length, int partLength);

// The character appended to a job identifier for part `part` (1-based): 1..9, then A..Z.
char PartCharacter(int part);

bool EndsWith(std::string_view text, std::string_view suffix);

// A stable 64-bit hash (FNV-1a) for the seeded delivery rule.
unsigned long long StableHash(std::string_view text, unsigned long long seed);

}  // namespace dovl::sim
