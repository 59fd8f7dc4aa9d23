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
// White space and line breaks removed from both ends (the Unicode space separators, tab,
// the line and paragraph separators and the C0/C1 line breaks). A byte that starts no
// well-formed sequence is kept, as a character that is not white space.
std::string trimWhitespace(std::string_view bytes);

}  // namespace glimmora::text
