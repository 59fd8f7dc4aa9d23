#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace glimmora::text {

// Unicode lowercase mapping of the root locale (independent of the user's locale).
// Invalid UTF-8 is sanitised first, here and in toNFC and graphemeCount.
std::string toLower(std::string_view utf8);
// Canonical composition (NFC); keys and query terms are NFC so equivalent text matches.
std::string toNFC(std::string_view utf8);
// User-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view utf8);
// Case- and diacritic-sensitive containment, canonically equivalent sequences counting as
// equal; both arguments are expected in NFC (then equivalent text has equal bytes). A match
// that would start or end inside a combining sequence ("q" in "q\u0301") does not count.
// The empty needle is contained nowhere.
bool contains(std::string_view haystack, std::string_view needle);
// Replaces invalid UTF-8 sequences by U+FFFD, one for each maximal ill-formed subpart
// (overlong forms, surrogates and values above U+10FFFF are invalid).
std::string sanitizeUtf8(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);

}  // namespace glimmora::text
