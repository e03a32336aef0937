#include "Platform/Json/JsonStreamWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/Json/JsonWriter.h"

namespace platform {
namespace {

TEST(JsonStreamWriter, EscapesAsTheWriterRulesSay) {
  std::string controls;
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
    std::string out = "x";
    JsonStreamWriter::appendString(out, row.text);
    EXPECT_EQ(out, "x" + row.expected) << row.text;
    // The value writer writes its strings the same way.
    EXPECT_EQ(JsonWriter::write(nlohmann::json(row.text)), row.expected) << row.text;
  }
}

TEST(JsonStreamWriter, InvalidUTF8IsAnEncodingErrorAndWritesNothing) {
  for (const char* text : {"caf\xE9", "\xC3", "a\xED\xA0\x80"}) {
    std::string out = "kept";
    EXPECT_THROW(JsonStreamWriter::appendString(out, text), JsonEncodingError) << text;
    EXPECT_EQ(out, "kept");
  }
}

}  // namespace
}  // namespace platform
