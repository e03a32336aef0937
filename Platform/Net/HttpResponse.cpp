/*
 * Finds a header by a linear scan in arrival order, folding ASCII letters only, so the locale
 * plays no part.
 */
#include "Platform/Net/HttpResponse.h"

namespace platform {

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

}  // namespace

// Returns a copy; a header that is present but empty gives an empty string, not nullopt.
std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (equalsIgnoringAsciiCase(key, name)) return value;
  return std::nullopt;
}

}  // namespace platform
