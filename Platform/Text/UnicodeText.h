#pragma once
// Unicode operations on UTF-8 text, through ICU. Case mapping always uses the root locale, never the
// process locale, so "I" lowers to "i" even under a Turkish locale.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::UnicodeText {

std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

// "White space": Unicode general category Zs plus tab.
bool isWhitespace(char32_t c);
// "White space and line breaks": the above plus LF, CR, VT, FF, U+0085, U+2028, U+2029.
bool isWhitespaceOrNewline(char32_t c);
std::string trimmingWhitespace(std::string_view text);
std::string trimmingWhitespaceAndNewlines(std::string_view text);

// Grapheme clusters (user-perceived characters).
std::size_t graphemeCount(std::string_view text);
std::string graphemePrefix(std::string_view text, std::size_t count);
std::string graphemeSuffix(std::string_view text, std::size_t count);

bool isLetter(char32_t c);
// Unicode decimal digit (general category Nd).
bool isDigit(char32_t c);
bool isLetterOrDigit(char32_t c);

// Canonical composition (NFC), for keys that must match under canonical equivalence.
std::string nfc(std::string_view text);

bool isValidUTF8(std::string_view bytes);
// Code points of valid UTF-8; ill-formed sequences become U+FFFD.
std::u32string codePoints(std::string_view text);
std::string fromCodePoints(std::u32string_view codePoints);

}  // namespace platform::UnicodeText
