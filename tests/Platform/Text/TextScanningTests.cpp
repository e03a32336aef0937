#include "Platform/Text/TextScanning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Text/UnicodeText.h"

namespace platform {
namespace {

TEST(TextScanning, Trimming) {
  EXPECT_EQ(TextScanning::trimWhitespace(" \t a b \t"), "a b");
  EXPECT_EQ(TextScanning::trimWhitespace("\na\n"), "\na\n");
  EXPECT_EQ(TextScanning::trimWhitespace("\xC2\xA0"
                                         "a\xE3\x80\x80"),
            "a");  // NBSP, ideographic space
  EXPECT_EQ(TextScanning::trimWhitespaceAndNewlines("\r\n\v\f a \xE2\x80\xA8\xC2\x85"), "a");
  EXPECT_EQ(TextScanning::trimWhitespaceAndNewlines("   "), "");
  EXPECT_EQ(TextScanning::trimWhitespaceAndNewlines(""), "");
  // Ill-formed bytes are never white space.
  EXPECT_EQ(TextScanning::trimWhitespaceAndNewlines(" \xC2 "), "\xC2");
  EXPECT_EQ(TextScanning::trimWhitespaceAndNewlines(" \x80\xA0 "), "\x80\xA0");
}

TEST(TextScanning, WhiteSpaceOffsets) {
  EXPECT_EQ(TextScanning::firstWhitespaceOffset("ab cd"), 2u);
  EXPECT_EQ(TextScanning::firstWhitespaceOffset("ab\xC2\xA0"
                                                "cd"),
            2u);
  EXPECT_EQ(TextScanning::firstWhitespaceOffset("ab\ncd"), 5u);  // a line break is not white space
  EXPECT_EQ(TextScanning::firstWhitespaceOffset("a b c", 2), 3u);
  EXPECT_EQ(TextScanning::skipWhitespace("a \t\xC2\xA0=", 1), 5u);
  EXPECT_EQ(TextScanning::skipWhitespace("a  ", 1), 3u);
}

TEST(TextScanning, StandaloneCharacters) {
  struct Row {
    std::string text;
    std::size_t offset;
    bool expected;
  };
  const Row rows[] = {
      {"a,b", 1, true},
      {",\xCC\x81", 0, false},       // combining acute accent
      {"\"\xE2\x80\x8D", 0, false},  // zero-width joiner
      {",\xE0\xA4\xBE", 0, false},   // spacing mark (Devanagari vowel sign AA)
      {"\xD8\x80,", 2, false},       // after a prepended concatenation mark
      {",\xD0\xA0", 0, true},        // followed by a letter
      {"\xD0\xA0,", 2, true},
      {"\r\n", 0, false},
      {"\r\n", 1, false},
      {"\ra", 0, true},
      {"\t\xCC\x81", 0, true},  // controls stand alone
      {",\xFF", 0, true},       // ill-formed bytes join nothing
  };
  for (const auto& row : rows) {
    EXPECT_EQ(TextScanning::isStandaloneCharacter(row.text, row.offset), row.expected) << row.text;
  }
  EXPECT_TRUE(TextScanning::startsWithCharacters("#EXTINF:-1", "#EXTINF:"));
  EXPECT_FALSE(TextScanning::startsWithCharacters("#EXTINF:\xCC\x81", "#EXTINF:"));
  EXPECT_TRUE(TextScanning::startsWithCharacters("\xE2\x80\xA2 x", "\xE2\x80\xA2"));
  EXPECT_FALSE(TextScanning::startsWithCharacters("\xE2\x80\xA2\xCC\x81 x", "\xE2\x80\xA2"));
  EXPECT_FALSE(TextScanning::startsWithCharacters("#EXT", "#EXTINF:"));
  EXPECT_EQ(TextScanning::findCharacter("a=\xCC\x81=b", '='), 4u);
  EXPECT_EQ(TextScanning::findCharacter("a=\xCC\x81", '='), std::string_view::npos);
}

TEST(TextScanning, CharacterPrefixCountsGraphemeClusters) {
  EXPECT_EQ(TextScanning::characterPrefix("abcdef", 3), "abc");
  EXPECT_EQ(TextScanning::characterPrefix("ab", 5), "ab");
  EXPECT_EQ(TextScanning::characterPrefix("a\r\nb", 2), "a\r\n");
  EXPECT_EQ(TextScanning::characterPrefix("e\xCC\x81"
                                          "f",
                                          1),
            "e\xCC\x81");
  EXPECT_EQ(TextScanning::characterPrefix("ab\xCC\x81", 2), "ab\xCC\x81");
  EXPECT_EQ(TextScanning::characterPrefix("", 3), "");
  // A long run of combining marks is one character, however long the window must grow.
  std::string stacked = "x";
  for (int i = 0; i < 5000; ++i) stacked += "\xCC\x81";
  EXPECT_EQ(TextScanning::characterPrefix(stacked + "yz", 2), stacked + "y");
  // Agrees with the full count on mixed text.
  std::string mixed;
  for (int i = 0; i < 400; ++i) mixed += "a\r\n\xD0\xA0\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD e\xCC\x81\n";
  for (std::size_t count : {1u, 7u, 100u, 999u, 2400u, 5000u}) {
    const std::string_view prefix = TextScanning::characterPrefix(mixed, count);
    EXPECT_EQ(UnicodeText::graphemeCount(prefix), std::min<std::size_t>(count, UnicodeText::graphemeCount(mixed)));
    EXPECT_EQ(UnicodeText::graphemePrefix(mixed, count), prefix) << count;
  }
}

TEST(TextScanning, UTF8Validity) {
  EXPECT_TRUE(TextScanning::isValidUTF8(""));
  EXPECT_TRUE(TextScanning::isValidUTF8("plain ascii text longer than eight bytes"));
  EXPECT_TRUE(TextScanning::isValidUTF8("caf\xC3\xA9 \xF0\x9F\x91\x8D and more ascii after it"));
  EXPECT_FALSE(TextScanning::isValidUTF8("caf\xE9 and more ascii after it"));
  EXPECT_FALSE(TextScanning::isValidUTF8("0123456789abcde\xC3"));
  EXPECT_FALSE(TextScanning::isValidUTF8("\xED\xA0\x80"));         // a surrogate
  EXPECT_FALSE(TextScanning::isValidUTF8("\xC0\xAF"));             // overlong
  EXPECT_TRUE(TextScanning::isValidUTF8(std::string("a\0b", 3)));  // NUL is UTF-8, though no text
}

TEST(TextScanning, FirstNonTextOffset) {
  using namespace std::string_literals;
  struct Row {
    std::string text;
    std::size_t from;
    std::size_t expected;
  };
  const Row rows[] = {
      {"", 0, 0},
      {"plain ascii text longer than eight bytes", 0, 40},
      {"caf\xC3\xA9 and more", 0, 14},
      {"0123456789abcdef\0tail"s, 0, 16},  // NUL in the second word
      {"ab\0"s, 0, 2},
      {"\0\0\0\0\0\0\0\0\0\0"s, 0, 0},
      {"abc\xE9 and more ascii", 0, 3},
      {"0123456789abcde\xC3", 0, 15},  // cut short by the end
      {"0123456789abcde\xC3\xA9", 0, 17},
      {"ab\0cdefghijklmn"s, 3, 15},  // from an offset
  };
  for (const auto& row : rows) {
    EXPECT_EQ(TextScanning::firstNonTextOffset(row.text, row.from), row.expected) << row.text;
  }
}

TEST(TextScanning, ANulOrABadByteIsFoundAtEveryPlaceOfALongText) {
  const std::string plain(100, 'a');
  for (std::size_t at = 0; at < plain.size(); ++at) {
    for (const char* stop : {"\xFF", "\xC3"}) {
      std::string text = plain;
      text[at] = *stop;
      EXPECT_EQ(TextScanning::firstNonTextOffset(text), at) << at;
      EXPECT_FALSE(TextScanning::isValidUTF8(text)) << at;
    }
    std::string withNul = plain;
    withNul[at] = '\0';
    EXPECT_EQ(TextScanning::firstNonTextOffset(withNul), at) << at;
    EXPECT_TRUE(TextScanning::isValidUTF8(withNul)) << at;
    // Valid UTF-8 where the ASCII stretch ends, then the long stretch again.
    std::string accented = plain;
    accented.replace(at, 2, "\xC3\xA9");
    accented.resize(plain.size());
    EXPECT_EQ(TextScanning::firstNonTextOffset(accented), at + 1 < plain.size() ? plain.size() : at) << at;
  }
}

// Texts held in buffers of exactly their size, so that a read one byte past the end is caught: a
// stretch of ASCII that reached the end (every multiple of 32) was read one byte too far.
TEST(TextScanning, TextsEndingAtEveryLengthAreReadWithinTheirBytes) {
  for (std::size_t length = 0; length <= 100; ++length) {
    const std::vector<char> bytes(length, 'a');
    const std::string_view text(bytes.data(), bytes.size());
    EXPECT_TRUE(TextScanning::isValidUTF8(text)) << length;
    EXPECT_EQ(TextScanning::firstNonTextOffset(text), length) << length;
  }
}

TEST(TextScanning, FindAnyOf) {
  const std::string_view text = "#EXTINF:-1 tvg-name=\"Doe, John\" group-title=\"Talk\",Show";
  EXPECT_EQ((TextScanning::findAnyOf<'"', ','>(text)), text.find('"'));
  EXPECT_EQ((TextScanning::findAnyOf<'"', ','>(text, 21)), text.find(','));
  EXPECT_EQ((TextScanning::findAnyOf<'='>(text, 20)), text.find('=', 20));
  EXPECT_EQ((TextScanning::findAnyOf<'|'>(text)), text.size());
  EXPECT_EQ((TextScanning::findAnyOf<'w'>(text)), text.size() - 1);  // in the short tail
  EXPECT_EQ((TextScanning::findAnyOf<'a'>(text, text.size())), text.size());
  // Every position of a match and every start, across word boundaries.
  for (std::size_t length = 0; length < 20; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      std::string probe(length, '\x80');
      if (at < length) probe[at] = ',';
      for (std::size_t from = 0; from <= length; ++from) {
        const std::size_t expected = at < length && from <= at ? at : length;
        EXPECT_EQ((TextScanning::findAnyOf<'"', ','>(probe, from)), expected) << length << " " << at << " " << from;
      }
    }
  }
}

TEST(TextScanning, FindAnyOfFindsTheFirstCROrLF) {
  struct Row {
    std::string text;
    std::size_t from;
    std::size_t expected;
  };
  const Row rows[] = {
      {"", 0, 0},
      {"abc", 0, 3},
      {"a\nb", 0, 1},
      {"a\rb", 0, 1},
      {"a\r\nb", 0, 1},
      {"a\r\nb", 2, 2},
      {"a\nb", 2, 3},
      {"a\nb", 9, 3},                            // past the end
      {"0123456789abcdef\r", 0, 16},             // after whole words
      {"01234567\n", 0, 8},                      // first byte of the second word
      {"\x8A\x8D\x0B\x0C\x0E\x09 long", 0, 11},  // bytes one bit away from CR and LF are not breaks
      {"ab\x80\xFF\x0A", 0, 4},
  };
  for (const auto& row : rows) {
    EXPECT_EQ((TextScanning::findAnyOf<'\r', '\n'>(row.text, row.from)), row.expected)
        << row.text << " from " << row.from;
  }
  // Agrees with a byte loop at every offset of a text that mixes both breaks with every byte value.
  std::string mixed;
  for (int i = 0; i < 600; ++i) mixed.push_back(static_cast<char>((i * 37 + i / 7) % 256));
  for (std::size_t from = 0; from <= mixed.size(); ++from) {
    std::size_t expected = from;
    while (expected < mixed.size() && mixed[expected] != '\n' && mixed[expected] != '\r') ++expected;
    ASSERT_EQ((TextScanning::findAnyOf<'\r', '\n'>(mixed, from)), expected) << from;
  }
}

TEST(TextScanning, FindAnyOfAgreesWithASearch) {
  EXPECT_EQ((TextScanning::findAnyOf<'&', '<', '>'>("a < b & c")), 2u);
  EXPECT_EQ((TextScanning::findAnyOf<'&'>("a < b & c", 0)), 6u);
  EXPECT_EQ((TextScanning::findAnyOf<'\r', '&', '<', '>'>("plain text, long enough")), 23u);
  EXPECT_EQ((TextScanning::findAnyOf<'\r', '&', '<', '>'>("abc", 7)), 3u);
  EXPECT_EQ((TextScanning::findAnyOf<'z', 'y', 'x', 'w', 'v', 'f'>("abcdef")), 5u);  // more than four bytes
  std::string mixed;
  for (int i = 0; i < 700; ++i) mixed.push_back(static_cast<char>((i * 53 + i / 5) % 256));
  const auto agrees = [&](std::string_view set, auto find) {
    for (std::size_t from = 0; from <= mixed.size(); ++from) {
      const std::size_t expected = std::min(mixed.find_first_of(set, from), mixed.size());
      ASSERT_EQ(find(from), expected) << from;
    }
  };
  agrees("\r", [&](std::size_t from) { return TextScanning::findAnyOf<'\r'>(mixed, from); });
  agrees("<>", [&](std::size_t from) { return TextScanning::findAnyOf<'<', '>'>(mixed, from); });
  agrees("\r&<>", [&](std::size_t from) { return TextScanning::findAnyOf<'\r', '&', '<', '>'>(mixed, from); });
  agrees("\x01\x7F", [&](std::size_t from) { return TextScanning::findAnyOf<'\x01', '\x7F'>(mixed, from); });
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(TextScanning, FirstNonEmptyPiece) {
  struct Row {
    std::string_view text;
    std::string_view expected;
  };
  const Row rows[] = {
      {"", ""}, {",", ""}, {",,", ""}, {"a", "a"}, {"a,b", "a"}, {",,a,b", "a"}, {"6.000,", "6.000"}, {" ,x", " "},
  };
  for (const Row& row : rows) EXPECT_EQ(TextScanning::firstNonEmptyPiece(row.text, ','), row.expected) << row.text;
}

}  // namespace
}  // namespace platform
