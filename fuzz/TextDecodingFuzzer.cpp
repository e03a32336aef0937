// Arbitrary bytes through every decoder and the Unicode operations the readers apply to decoded text,
// checking the invariants the readers rely on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Text/Regex.h"
#include "Platform/Text/TextDecoding.h"
#include "Platform/Text/UnicodeText.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string lossy = TextDecoding::decodeLossyUTF8(bytes);
  require(UnicodeText::isValidUTF8(lossy));
  // Lossy decoding and the code point route must treat ill-formed bytes alike, so both start from
  // the raw bytes.
  require(lossy == UnicodeText::fromCodePoints(UnicodeText::codePoints(bytes)));

  const auto utf8 = TextDecoding::decode(bytes, TextEncoding::utf8);
  require(utf8.has_value() == UnicodeText::isValidUTF8(bytes));
  if (utf8) {
    // One leading byte order mark is dropped and nothing else changes: EF BB BF 41 must decode to
    // 41, while a second mark would stay in the text.
    const std::string_view withoutMark = bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
    require(*utf8 == withoutMark);
  }
  for (TextEncoding encoding : {TextEncoding::utf16, TextEncoding::windows1254, TextEncoding::isoLatin1}) {
    const auto decoded = TextDecoding::decode(bytes, encoding);
    // ISO Latin-1 gives each byte value a character, so it may not fail; the other two encodings
    // may refuse the bytes.
    require(encoding != TextEncoding::isoLatin1 || decoded.has_value());
    if (decoded) require(UnicodeText::isValidUTF8(*decoded));
  }

  const std::size_t clusters = UnicodeText::graphemeCount(lossy);
  const std::size_t half = clusters / 2;
  // The two counts add up to the whole: 5 clusters split into 2 and 3, and the pieces must join
  // without loss.
  require(UnicodeText::graphemePrefix(lossy, half) + UnicodeText::graphemeSuffix(lossy, clusters - half) == lossy);
  require(lossy.find(UnicodeText::trimmingWhitespaceAndNewlines(lossy)) != std::string::npos);
  require(UnicodeText::isValidUTF8(UnicodeText::lowercased(lossy)));
  require(UnicodeText::isValidUTF8(UnicodeText::nfc(lossy)));

  static const Regex timing("(\\d+):(\\d{2})[,.](\\d{1,3})|\\p{L}+");
  // The search runs on the raw bytes, so it also meets invalid UTF-8, and its offsets count bytes
  // of that input.
  for (const RegexMatch& match : timing.allMatches(bytes)) {
    for (const auto& group : match.groups) {
      // A match on the letters branch leaves the three digit groups unset.
      if (!group) continue;
      require(group->begin <= group->end && group->end <= bytes.size());
      require(group->text == bytes.substr(group->begin, group->end - group->begin));
    }
  }
  return 0;
}
