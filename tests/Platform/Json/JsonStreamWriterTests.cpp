#include "Platform/Json/JsonStreamWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/Json/JsonWriter.h"

namespace platform {
namespace {

TEST(JsonStreamWriter, StringsMatchTheWriter) {
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
  const std::string texts[] = {
      "",
      "plain",
      "http://example.com/a b?c=d#e",
      "quote \" backslash \\ slash /",
      controls + "\x7F",
      "caf\xC3\xA9 \xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8 \xF0\x9F\x93\xBA",
      "\xE2\x80\xA8 line separator",
  };
  for (const auto& text : texts) {
    std::string out = "x";
    JsonStreamWriter::appendString(out, text);
    EXPECT_EQ(out, std::string("x").append(JsonWriter::write(nlohmann::json(text)))) << text;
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
