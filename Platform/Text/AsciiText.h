#pragma once
// Case folding of ASCII letters only, for protocol words, extensions, codes and tags, which are ASCII by
// definition: a non-ASCII letter never equals one of them, so the fold is exact there and needs no ICU.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::AsciiText {

constexpr char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

inline std::string lowercased(std::string text) {
  for (char& c : text) c = lower(c);
  return text;
}
inline std::string lowercased(std::string_view text) { return lowercased(std::string(text)); }
inline std::string lowercased(const char* text) { return lowercased(std::string(text)); }

inline std::string uppercased(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

// `lowercaseWord` is given in lower case.
constexpr bool equalsIgnoringCase(std::string_view text, std::string_view lowercaseWord) {
  if (text.size() != lowercaseWord.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lower(text[i]) != lowercaseWord[i]) return false;
  }
  return true;
}
constexpr bool startsWithIgnoringCase(std::string_view text, std::string_view lowercasePrefix) {
  return text.size() >= lowercasePrefix.size() &&
         equalsIgnoringCase(text.substr(0, lowercasePrefix.size()), lowercasePrefix);
}
constexpr bool endsWithIgnoringCase(std::string_view text, std::string_view lowercaseSuffix) {
  return text.size() >= lowercaseSuffix.size() &&
         equalsIgnoringCase(text.substr(text.size() - lowercaseSuffix.size()), lowercaseSuffix);
}

}  // namespace platform::AsciiText
