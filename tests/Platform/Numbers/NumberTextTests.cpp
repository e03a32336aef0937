/*
 * Pins down how numbers are read from text and written back, mostly through tables of input and
 * exact result. Reading takes a whole word or nothing: spaces, leftover characters and hexadecimal
 * are refused and do not end the number early. Writing yields the shortest digits that read back
 * to the same double, and a second form makes sure that plain numbers show a fraction. The closing
 * loops feed written text into the parser, which ties both halves together.
 */
#include "Platform/Numbers/NumberText.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::NumberText::doubleWithFraction;
using platform::NumberText::parseDouble;
using platform::NumberText::parseFiniteDouble;
using platform::NumberText::parseInt64;
using platform::NumberText::shortestDouble;

constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(NumberTextTests, ParseDoubleAcceptsWholeWordsWithOptionalSign) {
  struct Row {
    std::string word;
    double expected;
  };
  // Values out of range still count as numbers here: 1e400 becomes infinity and 1e-400 becomes
  // zero, each with its sign. The row 0.1e310 is 1e309, which is already too large although its
  // first digit comes after the point.
  const std::vector<Row> rows = {
      {"25", 25},
      {"-1.5", -1.5},
      {"+2", 2},
      {"0", 0},
      {"1e3", 1000},
      {"1.5E-2", 0.015},
      {"2e+2", 200},
      {".5", 0.5},
      {"5.", 5},
      {"23.976", 23.976},
      {"007", 7},
      {"1e400", infinity},
      {"-1e400", -infinity},
      {"1e-400", 0},
      {"0.1e310", infinity},
      {"5e-324", 5e-324},
      {"inf", infinity},
      {"INF", infinity},
      {"-Infinity", -infinity},
      {"+infinity", infinity},
  };
  for (const auto& row : rows) {
    const auto value = parseDouble(row.word);
    ASSERT_TRUE(value.has_value()) << row.word;
    EXPECT_EQ(*value, row.expected) << row.word;
  }
  // Negative zero compares equal to zero, so the table above could not tell them apart and the
  // sign bit is examined instead.
  EXPECT_TRUE(std::signbit(*parseDouble("-0")));
  EXPECT_TRUE(std::signbit(*parseDouble("-1e-400")));
  // NaN is unequal even to itself, which is why these words are kept out of the table.
  for (const char* word : {"nan", "NaN", "-nan", "+NAN"}) {
    const auto value = parseDouble(word);
    ASSERT_TRUE(value.has_value()) << word;
    EXPECT_TRUE(std::isnan(*value)) << word;
  }
}

TEST(NumberTextTests, ParseDoubleRefusesAnythingButOneNumber) {
  // Includes words that start with a valid number, such as "1e5e5" or "inf ", since a parser that
  // stops at the first bad character would accept them. The lone non-Latin entry is a digit one
  // from another script; only ASCII digits count.
  const std::vector<std::string> words = {
      "",      " 5",   "5 ",    "\t5",   "\n5",   "5\n", "\r\n5", "+",     "-",     "+-5",   "-+5",      "--5",
      "++5",   "0x10", "0x1p3", "1e",    "1e+",   "e5",  ".",     "1.2.3", "1,5",   "1_000", "abc",      "nan(1)",
      "infin", "in",   "- 5",   "5e5.5", "1e5e5", "١",   "inf ",  " inf",  "+-inf", "nana",  "infinityy"};
  for (const auto& word : words) EXPECT_FALSE(parseDouble(word).has_value()) << '"' << word << '"';
}

TEST(NumberTextTests, ParseFiniteDoubleRefusesNonFiniteValues) {
  // parseDouble accepts all of these words, "1e400" included, which it turns into infinity; the
  // check is therefore on the value and not on the spelling.
  for (const char* word : {"inf", "-infinity", "nan", "1e400", "-1e999"}) {
    EXPECT_FALSE(parseFiniteDouble(word).has_value()) << word;
  }
  EXPECT_EQ(parseFiniteDouble("1.5"), 1.5);
  EXPECT_EQ(parseFiniteDouble("+1e-3"), 0.001);
  EXPECT_FALSE(parseFiniteDouble(" 1").has_value());
}

TEST(NumberTextTests, ParseInt64) {
  struct Row {
    std::string word;
    std::optional<int64_t> expected;
  };
  // Both ends of the range are accepted and the next integer beyond each is refused, neither
  // wrapped nor clamped. "1.0" and "1e3" are refused too, although their values are whole.
  const std::vector<Row> rows = {
      {"42", 42},
      {"-42", -42},
      {"+42", 42},
      {"007", 7},
      {"-0", 0},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"\n1", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"0x10", std::nullopt},
      {"12a", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(parseInt64(row.word), row.expected) << '"' << row.word << '"';
}

TEST(NumberTextTests, ShortestDoubleReadsBack) {
  struct Row {
    double value;
    std::string expected;
  };
  // The sum 0.1 + 0.2 is a different double from 0.3 and needs 17 digits to read back, whereas 0.1
  // gets by with one.
  const std::vector<Row> rows = {
      {0.1, "0.1"},      {25, "25"},          {1e20, "1e+20"},
      {-0.0, "-0"},      {1e-5, "1e-05"},     {0.1 + 0.2, "0.30000000000000004"},
      {infinity, "inf"}, {-infinity, "-inf"}, {std::nan(""), "nan"},
  };
  // The comparison is on text, so NaN and negative zero can stand in the table like any other
  // value.
  for (const auto& row : rows) EXPECT_EQ(shortestDouble(row.value), row.expected) << row.expected;
  for (double value : {0.1, 1e20, 123456.789, 5e-324, std::numeric_limits<double>::max()}) {
    EXPECT_EQ(parseDouble(shortestDouble(value)), value);
  }
}

TEST(NumberTextTests, DoubleWithFraction) {
  struct Row {
    double value;
    std::string expected;
  };
  // Whole numbers gain ".0" in plain notation, while the exponent form is left as it is. The value
  // 4503599627370495.5 lies just below 2^52 and is the largest double that still has a half.
  const std::vector<Row> rows = {
      {25, "25.0"},
      {23.976, "23.976"},
      {0.5, "0.5"},
      {812.5, "812.5"},
      {-2.5, "-2.5"},
      {100, "100.0"},
      {0, "0.0"},
      {-0.0, "-0.0"},
      {0.1 + 0.2, "0.30000000000000004"},
      // Plain notation from 1e-4 up.
      {1e-4, "0.0001"},
      {-1e-4, "-0.0001"},
      {0.00012, "0.00012"},
      {9.999999999999999e-05, "9.999999999999999e-05"},
      {1e-5, "1e-05"},
      {2.5e-7, "2.5e-07"},
      {-1.5e-300, "-1.5e-300"},
      {5e-324, "5e-324"},
      // Plain notation below 2^53, exponent form from 2^53 on.
      {1e15, "1000000000000000.0"},
      {9007199254740991.0, "9007199254740991.0"},
      {4503599627370495.5, "4503599627370495.5"},
      {9007199254740992.0, "9.007199254740992e+15"},
      {-9007199254740992.0, "-9.007199254740992e+15"},
      {1e16, "1e+16"},
      {1.5e20, "1.5e+20"},
      {1e100, "1e+100"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {infinity, "inf"},
      {-infinity, "-inf"},
      {std::nan(""), "nan"},
  };
  for (const auto& row : rows) EXPECT_EQ(doubleWithFraction(row.value), row.expected) << row.expected;
  for (const auto& row : rows) {
    // NaN never equals itself, so it cannot pass the read-back check below; the infinities are
    // left out with it.
    if (!std::isfinite(row.value)) continue;
    // This comparison treats -0.0 and 0.0 as equal; the sign of zero is covered by the expected
    // text above.
    EXPECT_EQ(parseDouble(doubleWithFraction(row.value)), row.value) << row.expected;
  }
}

}  // namespace
