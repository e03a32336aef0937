/*
 * Checks the decoding of raw bytes into UTF-8 text. The strict decoders either convert the whole
 * input or return nullopt, while the lossy one puts U+FFFD in place of what it cannot read. Most
 * cases are Row tables run through expectDecodes; the single-byte encodings are also checked over
 * their full byte range by building the input and the expected code points side by side.
 */
#include "Platform/Text/TextDecoding.h"

#include <gtest/gtest.h>

#include <map>

#include "Platform/Text/UnicodeText.h"

namespace platform {
namespace {

using namespace std::literals;

// Bytes holding a NUL need the sv suffix, since a view made from a plain literal ends at the first
// NUL. The views point into string literals, so they stay valid for the whole run.
struct Row {
  std::string_view bytes;
  std::optional<std::string> expected;  // nullopt: the encoding must refuse the bytes
};

// A failed ASSERT leaves only this helper: the remaining rows of the call are skipped, but the
// calling test goes on.
void expectDecodes(TextEncoding encoding, std::initializer_list<Row> rows) {
  for (const Row& row : rows) {
    const std::optional<std::string> decoded = TextDecoding::decode(row.bytes, encoding);
    // Compared first so that neither optional is dereferenced while empty. PrintToString keeps
    // unprintable bytes readable in the failure message.
    ASSERT_EQ(decoded.has_value(), row.expected.has_value()) << testing::PrintToString(std::string(row.bytes));
    if (decoded) {
      EXPECT_EQ(*decoded, *row.expected) << testing::PrintToString(std::string(row.bytes));
    }
  }
}

// Overlong forms spell a character in more bytes than it needs: C0 AF would be "/" (U+002F) in
// two. One bad sequence refuses the whole input, even after valid text such as "abc". The octal
// \347 is needed because a hex escape would take the following "e" as a digit.
TEST(TextDecodingTests, StrictUTF8) {
  expectDecodes(TextEncoding::utf8, {
                                        {"", ""},
                                        {"abc", "abc"},
                                        {"a\0b"sv, "a\0b"s},
                                        {"\u015Fe\u011Fer \U0001F600", "\u015Fe\u011Fer \U0001F600"},
                                        {"\uFEFFabc", "abc"},                          // byte-order mark dropped
                                        {"\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF"},  // only the first
                                        {"x\xEF\xBB\xBF", "x\xEF\xBB\xBF"},
                                        {"\xED\xA0\x80", std::nullopt},              // encoded surrogate
                                        {"\xED\xA0\xBD\xED\xB8\x80", std::nullopt},  // surrogate pair (CESU-8)
                                        {"\xC0\xAF", std::nullopt},                  // overlong
                                        {"\xE0\x80\xAF", std::nullopt},              // overlong
                                        {"\xF0\x80\x80\xAF", std::nullopt},          // overlong
                                        {"\xF4\x90\x80\x80", std::nullopt},          // above U+10FFFF
                                        {"\xF8\x88\x80\x80\x80", std::nullopt},      // five-byte form
                                        {"abc\xF0\x9F\x98", std::nullopt},           // truncated at the end
                                        {"\x80", std::nullopt},
                                        {"Ge\347en", std::nullopt},  // Latin-1 text
                                    });
}

// A leading mark sets the byte order and is dropped; without one the bytes 41 00 are read
// big-endian as U+4100. A surrogate pair joins into one character: D83D DE00 is 0x10000 + (0x3D <<
// 10) + 0x200 = U+1F600.
TEST(TextDecodingTests, StrictUTF16) {
  expectDecodes(TextEncoding::utf16, {
                                         {"", ""},
                                         {"\xFE\xFF", ""},
                                         {"\xFE\xFF\x00\x41\x01\x5F"sv, "A\u015F"},
                                         {"\xFF\xFE\x41\x00\x5F\x01"sv, "A\u015F"},
                                         {"\x00\x41\x01\x5F"sv, "A\u015F"},  // no mark: big-endian
                                         {"\x41\x00"sv, "\u4100"},
                                         {"\xD8\x3D\xDE\x00"sv, "\U0001F600"},
                                         {"\xFF\xFE\x3D\xD8\x00\xDE"sv, "\U0001F600"},
                                         {"\xFE\xFF\xFE\xFF", "\uFEFF"},    // only the first mark is dropped
                                         {"\x00\x41\x00"sv, std::nullopt},  // odd length
                                         {"\xFE\xFF\x00"sv, std::nullopt},
                                         {"\xD8\x3D\x00\x41"sv, std::nullopt},  // high surrogate alone
                                         {"\x00\x41\xD8\x3D"sv, std::nullopt},  // high surrogate at the end
                                         {"\xDE\x00"sv, std::nullopt},          // low surrogate alone
                                         {"\xFF\xFE\x00\xDE"sv, std::nullopt},
                                     });
}

TEST(TextDecodingTests, Windows1254) {
  expectDecodes(TextEncoding::windows1254, {
                                               {"", ""},
                                               {"abc", "abc"},
                                               {"\xD0\xDD\xDE\xF0\xFD\xFE", "\u011E\u0130\u015E\u011F\u0131\u015F"},
                                               {"\x80\x9F\xA0\xFF", "\u20AC\u0178\u00A0\u00FF"},
                                           });
  // These seven bytes have no character in this encoding. The valid "ok " before each shows that
  // one such byte refuses the whole text.
  for (const char undefined : "\x81\x8D\x8E\x8F\x90\x9D\x9E"sv) {
    const std::string bytes = std::string("ok ") + undefined;
    // Goes through unsigned char so that a byte such as 0x81 prints as 129 even where char is
    // signed.
    EXPECT_FALSE(TextDecoding::decode(bytes, TextEncoding::windows1254)) << int(static_cast<unsigned char>(undefined));
  }
}

TEST(TextDecodingTests, UTF16WithAGivenOrderForUnmarkedText) {
  using TextDecoding::ByteOrder;
  struct OrderRow {
    std::string_view bytes;
    ByteOrder order;
    std::optional<std::string> expected;
  };
  // The same four bytes give 0041 015F in little-endian order and 4100 5F01 in big-endian order,
  // so the first two rows prove that the argument is used.
  const OrderRow rows[] = {
      {"\x41\x00\x5F\x01"sv, ByteOrder::littleEndian, "A\u015F"},
      {"\x41\x00\x5F\x01"sv, ByteOrder::bigEndian, "\u4100\u5F01"},
      {"\xFE\xFF\x00\x41"sv, ByteOrder::littleEndian, "A"},  // a mark wins over the given order
      {"\xFF\xFE\x41\x00"sv, ByteOrder::bigEndian, "A"},
      {"\x3D\xD8\x00\xDE"sv, ByteOrder::littleEndian, "\U0001F600"},
      {"\x3D\xD8\x41\x00"sv, ByteOrder::littleEndian, std::nullopt},  // high surrogate alone
      {"\x00\xDE"sv, ByteOrder::littleEndian, std::nullopt},          // low surrogate alone
      {"\x41\x00\x42"sv, ByteOrder::littleEndian, std::nullopt},      // odd length
      {""sv, ByteOrder::littleEndian, ""},
  };
  for (const auto& row : rows) {
    // Compares the optionals themselves, so a refusal matches only an expected nullopt.
    EXPECT_EQ(TextDecoding::decodeUTF16(row.bytes, row.order), row.expected)
        << testing::PrintToString(std::string(row.bytes));
  }
}

TEST(TextDecodingTests, Windows1254MapsEveryDefinedByte) {
  // Latin-1 but for the six Turkish letters and the punctuation in 0x80-0x9F.
  std::map<int, char32_t> differences = {
      {0x80, 0x20AC}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021},
      {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x91, 0x2018}, {0x92, 0x2019},
      {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122},
      {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9F, 0x0178}, {0xD0, 0x011E}, {0xDD, 0x0130}, {0xDE, 0x015E},
      {0xF0, 0x011F}, {0xFD, 0x0131}, {0xFE, 0x015F},
  };
  const std::string_view undefined = "\x81\x8D\x8E\x8F\x90\x9D\x9E";
  std::string all;
  std::u32string expected;
  for (int round = 0; round < 3; ++round) {  // long enough to leave any short-text path
    for (int b = 0; b < 256; ++b) {
      // One undefined byte would make decode refuse the entire text, so they are left out: 249
      // bytes a round, 747 in all.
      if (undefined.find(static_cast<char>(b)) != std::string_view::npos) continue;
      all.push_back(static_cast<char>(b));
      // Grows in step with the input, one code point for each byte. 0xD0 is in the map and becomes
      // U+011E; 0xE7 is not and keeps its value, U+00E7.
      expected.push_back(differences.count(b) ? differences[b] : static_cast<char32_t>(b));
    }
  }
  const std::optional<std::string> decoded = TextDecoding::decode(all, TextEncoding::windows1254);
  ASSERT_TRUE(decoded);
  // Compared as code points because the decoded UTF-8 takes one to three bytes for each input
  // byte.
  EXPECT_EQ(UnicodeText::codePoints(*decoded), expected);
}

// In Latin-1 the byte value is the code point, including NUL and the controls at 0x80 to 0x9F, so
// nothing is refused.
TEST(TextDecodingTests, IsoLatin1AcceptsEveryByte) {
  std::string all;
  std::u32string expected;
  for (int b = 0; b < 256; ++b) {
    all.push_back(static_cast<char>(b));
    expected.push_back(static_cast<char32_t>(b));
  }
  const std::optional<std::string> decoded = TextDecoding::decode(all, TextEncoding::isoLatin1);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(UnicodeText::codePoints(*decoded), expected);
  expectDecodes(TextEncoding::isoLatin1, {{"", ""}, {"Ge\347en", "Ge\u00E7en"}});
}

// A cut sequence that began correctly becomes one U+FFFD: F0 9F 98 gives a single mark. Where the
// second byte cannot follow the first, as in ED A0 80, each byte is replaced on its own, giving
// three.
TEST(TextDecodingTests, LossyUTF8ReplacesEachIllFormedSequence) {
  const Row rows[] = {
      {"", ""},
      {"valid \u00E9\U0001F600", "valid \u00E9\U0001F600"},
      {"\uFEFFa", "\uFEFFa"},  // the mark survives; readers remove it
      {"a\377b", "a\uFFFDb"},
      {"\xC0\xAF", "\uFFFD\uFFFD"},
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"a\xF0\x9F\x98", "a\uFFFD"},
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"Ge\347en", "Ge\uFFFDen"},
  };
  for (const Row& row : rows) {
    const std::string decoded = TextDecoding::decodeLossyUTF8(row.bytes);
    // Each row here has an expected text, as this decoder returns a plain string and has no way to
    // refuse.
    EXPECT_EQ(decoded, *row.expected) << testing::PrintToString(std::string(row.bytes));
    // Whatever the input, the result must itself be well-formed.
    EXPECT_TRUE(UnicodeText::isValidUTF8(decoded));
    // The code point view of the same bytes splits them the same way.
    EXPECT_EQ(decoded, UnicodeText::fromCodePoints(UnicodeText::codePoints(row.bytes)));
  }
}

}  // namespace
}  // namespace platform
