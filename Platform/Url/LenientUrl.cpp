/*
 * Reads a text as a URL in two steps: the strict parser gets it first, and only a refused text is
 * escaped and parsed again. Both parse overloads share encodingInvalidCharacters, which goes over
 * the bytes once and needs the end of the authority to judge brackets and "#".
 */
#include "Platform/Url/LenientUrl.h"

#include "Platform/Url/Url.h"

namespace platform::LenientUrl {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool neverAllowed(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return true;
  switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
      return true;
    default:
      return false;
  }
}

void appendEscaped(std::string& out, unsigned char c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += '%';
  out += kDigits[c >> 4];
  out += kDigits[c & 0x0F];
}

}  // namespace

std::string encodingInvalidCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t i = Url::leadingSchemeLength(text);
  out.append(text.substr(0, i));
  // Without "//" the authority is empty and ends here, so every bracket after the scheme is
  // escaped.
  std::size_t authorityEnd = i;
  if (text.substr(i, 2) == "//") {
    authorityEnd = text.find_first_of("/?#", i + 2);
    if (authorityEnd == std::string_view::npos) authorityEnd = text.size();
  }
  bool inFragment = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    bool escape = neverAllowed(byte);
    // A "%" stays only before two hex digits: "50% off" becomes "50%25%20off".
    if (c == '%') escape = !(i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2]));
    // Brackets belong to an IP literal in the host only.
    if ((c == '[' || c == ']') && i >= authorityEnd) escape = true;
    if (c == '#' && i >= authorityEnd) {
      // The first "#" starts the fragment and later ones are escaped: "a#b#c" becomes "a#b%23c".
      escape = inFragment;
      inFragment = true;
    }
    if (escape) {
      appendEscaped(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<Url> parse(std::string_view text) {
  if (auto url = Url::parse(text)) return url;
  const std::string encoded = encodingInvalidCharacters(text);
  // Nothing was escaped, so a second parse would refuse the same text again.
  if (encoded == text) return std::nullopt;
  return Url::parse(encoded);
}

std::optional<Url> parse(std::string_view reference, const Url& base) {
  if (auto url = Url::parse(reference, base)) return url;
  const std::string encoded = encodingInvalidCharacters(reference);
  if (encoded == reference) return std::nullopt;
  return Url::parse(encoded, base);
}

}  // namespace platform::LenientUrl
