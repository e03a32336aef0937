/*
 * Fixes the exact text that JsonWriter produces, for numbers, strings, key order and layout.
 * Values go through write in compact form unless the pretty style is asked for, and the number
 * test sends the result back through JsonReader to prove that nothing is lost. What JSON cannot
 * express, such as infinities or invalid UTF-8, must throw JsonEncodingError, as must nesting
 * deeper than 512.
 */
#include "Platform/Json/JsonWriter.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"

namespace {

using nlohmann::json;
using platform::JsonEncodingError;
using platform::JsonStyle;
using platform::JsonWriter::write;

// Floats with an integral value lose their fraction, so 25.0 becomes "25". That holds up to 2^53 -
// 1 = 9007199254740991; from 2^53 on the exponent form appears.
TEST(JsonWriterTests, NumbersAreWrittenInTheirShortestForm) {
  struct Row {
    json value;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {25.0, "25"},
      {-3.0, "-3"},
      {0.0, "0"},
      {-0.0, "-0"},
      {1e15, "1000000000000000"},
      {9007199254740991.0, "9007199254740991"},
      {9007199254740992.0, "9.007199254740992e+15"},
      {1e20, "1e+20"},
      {0.1, "0.1"},
      {23.976, "23.976"},
      {0.0001, "0.0001"},
      {1e-5, "1e-05"},
      {0.1 + 0.2, "0.30000000000000004"},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
      {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<uint64_t>::max(), "18446744073709551615"},
      {json(25), "25"},
      {true, "true"},
      {nullptr, "null"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(write(row.value), row.expected);
    const auto back = platform::JsonReader::parse(write(row.value));
    ASSERT_TRUE(back.has_value()) << row.expected;
    // Only floats are compared by value. "25" may come back as an integer, so the comparison goes
    // through double; it also treats -0 and 0 as equal, which leaves the sign to the text check
    // above.
    if (row.value.is_number_float()) {
      EXPECT_EQ(back->get<double>(), row.value.get<double>()) << row.expected;
    }
  }
}

// JSON has no notation for infinity or NaN. The last two values hide one inside an array and
// inside nested objects, so the refusal has to work at depth and not just at the top.
TEST(JsonWriterTests, NonFiniteNumbersAreRefused) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  const std::vector<json> values = {infinity, -infinity, std::nan(""), json::array({1, infinity}),
                                    json{{"a", json{{"b", std::nan("")}}}}};
  for (const auto& value : values) {
    EXPECT_THROW(write(value), JsonEncodingError);
    EXPECT_THROW(write(value, JsonStyle::pretty), JsonEncodingError);
  }
}

TEST(JsonWriterTests, StringEscapes) {
  struct Row {
    std::string text;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"a/b", R"("a\/b")"},
      {"https://x.org/a?b=/", R"("https:\/\/x.org\/a?b=\/")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x1b[0m", R"("\u001b[0m")"},
      {"\x7f", "\"\x7f\""},
      {"café ü 字 😀 \u2028", "\"café ü 字 😀 \u2028\""},
  };
  // Each text is written both as a value and as a key, since keys need the same escaping.
  for (const auto& row : rows) {
    EXPECT_EQ(write(row.text), row.expected);
    EXPECT_EQ(write(json{{row.text, 1}}), "{" + row.expected + ":1}");
  }
}

// The rows cover a stray continuation byte, overlong forms, an encoded surrogate (ED A0 80), a
// sequence cut short, and code points above U+10FFFF.
TEST(JsonWriterTests, InvalidUtf8IsRefused) {
  const std::vector<std::string> texts = {
      "\xff", "a\x80", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xe2\x82", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80",
  };
  for (const auto& text : texts) {
    EXPECT_THROW(write(text), JsonEncodingError);
    EXPECT_THROW(write(json{{text, 1}}), JsonEncodingError);
  }
}

TEST(JsonWriterTests, KeysAreSortedByCodePointAtEveryLevel) {
  // Code point order equals the order of the UTF-8 bytes: "B" is 42, "a" 61, "é" starts with C3,
  // U+FF71 with EF and U+1F600 with F0. In UTF-16 the last would start with D83D and sort before
  // FF71.
  json value = {
      {"b", {{"z", 1}, {"a", 2}}},
      {"a", json::array({json{{"y", 1}, {"x", 2}}})},
      {"B", 0},
      // U+FF71 sorts before U+1F600 by code point, though not by UTF-16 unit.
      {"\U0001F600", 0},
      {"\uFF71", 0},
      {"é", 0},
  };
  EXPECT_EQ(write(value), R"({"B":0,"a":[{"x":2,"y":1}],"b":{"a":2,"z":1},"é":0,"ｱ":0,"😀":0})");
}

struct Bookmark {
  std::string title;
  std::optional<std::string> note;
  double timeSeconds = 0;

  json toJson() const {
    json value = {{"title", title}, {"timeSeconds", timeSeconds}};
    // An empty note leaves its key out altogether. The writer itself drops nothing: a null put
    // into a value explicitly is written as null, as the last check of the next test shows.
    if (note) value["note"] = *note;
    return value;
  }
};

TEST(JsonWriterTests, WritesExactlyWhatTheValueHolds) {
  EXPECT_EQ(write(Bookmark{"Intro", std::nullopt, 25.0}.toJson()), R"({"timeSeconds":25,"title":"Intro"})");
  EXPECT_EQ(write(Bookmark{"Intro", "see / this", 1.5}.toJson()),
            R"({"note":"see \/ this","timeSeconds":1.5,"title":"Intro"})");
  EXPECT_EQ(write(json{{"note", nullptr}}), R"({"note":null})");
}

TEST(JsonWriterTests, CompactAndPrettyForms) {
  const json value = {
      {"list", json::array()},
      {"empty", json::object()},
      {"b", json::array({true, nullptr, json{{"c", "d/e"}, {"a", json::array({1, 2.5})}}})},
      {"a", 1},
  };
  EXPECT_EQ(write(value), R"({"a":1,"b":[true,null,{"a":[1,2.5],"c":"d\/e"}],"empty":{},"list":[]})");
  // Pretty form indents by two spaces, puts a space on both sides of the colon and ends without a
  // line break. Empty containers stay on one line, and escaping is the same as in compact form.
  EXPECT_EQ(write(value, JsonStyle::pretty),
            "{\n"
            "  \"a\" : 1,\n"
            "  \"b\" : [\n"
            "    true,\n"
            "    null,\n"
            "    {\n"
            "      \"a\" : [\n"
            "        1,\n"
            "        2.5\n"
            "      ],\n"
            "      \"c\" : \"d\\/e\"\n"
            "    }\n"
            "  ],\n"
            "  \"empty\" : {},\n"
            "  \"list\" : []\n"
            "}");
  struct Row {
    json value;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {json::object(), "{}"}, {json::array(), "[]"}, {5, "5"}, {"x", R"("x")"}, {json::array({1}), "[\n  1\n]"},
  };
  for (const auto& row : rows) EXPECT_EQ(write(row.value, JsonStyle::pretty), row.expected);
}

TEST(JsonWriterTests, RefusesNestingBeyondTheLimit) {
  // Starts from one empty array and wraps it depth - 1 times, so nested(3) is [[[]]]. Moving the
  // value inward avoids copying the whole structure at each level.
  const auto nested = [](int depth) {
    json value = json::array();
    for (int i = 1; i < depth; ++i) value = json::array({std::move(value)});
    return value;
  };
  // The bound of 512 matches the one JsonReader's tests expect, so the deepest value that can be
  // written can also be read back.
  EXPECT_NO_THROW(write(nested(512)));
  EXPECT_THROW(write(nested(513)), JsonEncodingError);
}

}  // namespace
