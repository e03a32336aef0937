/*
 * Pins down how JSON strings are escaped when they are appended straight to an output buffer. A
 * table of fixed expectations comes first and is also run through JsonWriter, so that both writers
 * agree. A plain byte-by-byte version of the rules then serves as the reference for placing each
 * ASCII byte at different offsets. Invalid UTF-8 must throw and leave the buffer untouched.
 */
#include "Platform/Json/JsonStreamWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "Platform/Json/JsonWriter.h"

namespace platform {
namespace {

TEST(JsonStreamWriter, EscapesAsTheWriterRulesSay) {
  std::string controls;
  // Collects all 32 control characters, NUL included, which a std::string can hold in the middle
  // of its text.
  for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
  struct Row {
    std::string text;
    std::string expected;
  };
  const Row rows[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"http://example.com/a b?c=d#e", "\"http:\\/\\/example.com\\/a b?c=d#e\""},
      {"quote \" backslash \\ slash /", "\"quote \\\" backslash \\\\ slash \\/\""},
      {controls + "\x7F",
       "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r\\u000e\\u000f"
       "\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d\\u001e\\u001"
       "f\x7F\""},
      {"caf\xC3\xA9 \xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8 \xF0\x9F\x93\xBA",
       "\"caf\xC3\xA9 \xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8 \xF0\x9F\x93\xBA\""},
      {"\xE2\x80\xA8 line separator", "\"\xE2\x80\xA8 line separator\""},
      // Escapes at every place of an eight-byte stretch, and plain stretches between them.
      {"abcdefgh/abcdefg\"abcdefghijklmnop\n", "\"abcdefgh\\/abcdefg\\\"abcdefghijklmnop\\n\""},
      {"0123456789abcde\x01", "\"0123456789abcde\\u0001\""},
  };
  for (const auto& row : rows) {
    // The buffer starts with a character of its own, which shows that the string is appended and
    // does not replace what is there.
    std::string out = "x";
    JsonStreamWriter::appendString(out, row.text);
    EXPECT_EQ(out, "x" + row.expected) << row.text;
    // The value writer writes its strings the same way.
    EXPECT_EQ(JsonWriter::write(nlohmann::json(row.text)), row.expected) << row.text;
  }
}

// The rules written out one byte at a time, for ASCII text.
std::string escapedByByte(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // The cast matters where char is signed: a byte of 0x80 or more would be negative and would
    // pass the test for less than 0x20.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '/':
        out += "\\/";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (byte < 0x20) {
          constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0x0F];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

TEST(JsonStreamWriter, EveryAsciiByteAtEveryPlaceOfAWord) {
  // Stops at 0x7F because the reference handles ASCII only and does not validate UTF-8.
  for (int byte = 0; byte < 0x80; ++byte) {
    // Nineteen letters make two stretches of eight and a rest of three, so each byte lands in both
    // full stretches and in the tail.
    for (std::size_t at = 0; at < 19; ++at) {
      std::string text = "abcdefghijklmnopqrs";
      text[at] = static_cast<char>(byte);
      // A second one a word further on, and one next to it.
      if (at + 9 < text.size()) text[at + 9] = static_cast<char>(byte);
      // Neighbouring hits check that work resumes right behind an escape; at 7, for example, the
      // pair straddles the border between the first two stretches.
      if (at + 1 < text.size()) text[at + 1] = static_cast<char>(byte);
      std::string out;
      JsonStreamWriter::appendString(out, text);
      ASSERT_EQ(out, escapedByByte(text)) << byte << " at " << at;
    }
  }
}

TEST(JsonStreamWriter, InvalidUTF8IsAnEncodingErrorAndWritesNothing) {
  // Within the first eight bytes, after them, and in the bytes that are looked at one by one.
  for (const char* text : {"caf\xE9", "\xC3", "a\xED\xA0\x80", "abcdefgh\xFFijklmnop/", "abcdefghijklmnop\xC3",
                           "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9/\xC3"}) {
    // The content must survive the throw even when the bad byte comes late, as in the last row,
    // where eight valid bytes and a slash to escape precede it.
    std::string out = "kept";
    EXPECT_THROW(JsonStreamWriter::appendString(out, text), JsonEncodingError) << text;
    EXPECT_EQ(out, "kept");
  }
}

}  // namespace
}  // namespace platform
