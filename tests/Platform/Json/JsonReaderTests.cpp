/*
 * Checks strict JSON parsing and the typed object reader built on top of it. Text first goes
 * through parse, which yields a value or nothing; JsonObjectReader then wraps an object and hands
 * out fields, throwing JsonDecodingError with the path of the offending value. The tests fix the
 * nesting limit of 512, the refusal of numbers that overflow a double, the exact error messages,
 * and the rule that missing and null count as the same. One test measures time instead of results,
 * to catch reading that grows faster than its input.
 */
#include "Platform/Json/JsonReader.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using platform::JsonDecodingError;
using platform::JsonObjectReader;
using platform::JsonReader::parse;

// Builds the given number of arrays inside each other, so nested(2) is "[[]]". The depth must not
// be negative, since the cast would turn it into a huge length.
std::string nested(int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(depth, ']'); }

// Whitespace around the value is fine, but a second value or trailing character is not. The
// deepest accepted input has exactly 512 open containers.
TEST(JsonReaderTests, ParseAcceptsExactlyOneValue) {
  for (const std::string text : {"{}", " [1, 2]\n", "\"x\"", "5", "-0.5e3", "null", "{\"a\":{\"b\":[]}}",
                                 "\"\\u00e9\\ud83d\\ude00\"", "\"caf\xc3\xa9\""}) {
    EXPECT_TRUE(parse(text).has_value()) << text;
  }
  EXPECT_TRUE(parse(nested(512)).has_value());

  // Besides broken syntax, the rows hold numbers too large for a double (1e400), a lone surrogate
  // escape, invalid and overlong UTF-8 inside strings, a raw line break in a string, and non-ASCII
  // text outside one.
  for (const std::string text :
       {"",         " ",     "{} {}",  "{}x", "[1,]",    "{'a':1}",       "/*c*/{}",  "{\"a\":1,}",   "NaN",
        "Infinity", "1e400", "-1e999", "01",  "{\"a\":", "[\"\\ud800\"]", "\"\xff\"", "\"\xc0\xaf\"", "\xc3\xa9",
        "\"a\nb\"", "0x10"}) {
    EXPECT_FALSE(parse(text).has_value()) << text;
  }
  EXPECT_FALSE(parse(nested(513)).has_value());
  // The object counts as a container too: 1 + 512 makes 513, one over the limit.
  EXPECT_FALSE(parse("{\"a\":" + nested(512) + "}").has_value());
}

TEST(JsonReaderTests, LimitsHoldAnywhereInTheValue) {
  // The depth counts open containers, not earlier siblings: many values at the limit read.
  EXPECT_TRUE(parse("[" + nested(511) + "," + nested(511) + "," + nested(511) + "]").has_value());
  // The outer array adds one level: 1 + 511 is still within the limit, while the second element
  // here reaches 1 + 512 = 513.
  EXPECT_FALSE(parse("[" + nested(511) + "," + nested(512) + "]").has_value());
  // An overflowing number spoils the whole document wherever it stands; the parser neither drops
  // the element nor turns it into infinity or null.
  EXPECT_FALSE(parse("[1, 2, {\"a\": [3, 1e400]}, 4]").has_value());
  EXPECT_FALSE(parse("{\"a\": -1e999, \"b\": 1}").has_value());

  // The number under "d" is 2^64 - 1, which fits only an unsigned 64-bit integer. The type checks
  // below make sure that it is not rounded through a double and that -2 stays a signed integer.
  const auto value = parse(R"({"a": 1, "b": [true, null, "x", {"c": -2, "d": 18446744073709551615}], "a": 2.5})");
  ASSERT_TRUE(value);
  // A repeated name keeps its last value.
  EXPECT_EQ(*value, json::parse(R"({"a": 2.5, "b": [true, null, "x", {"c": -2, "d": 18446744073709551615}]})"));
  EXPECT_TRUE((*value)["b"][3]["c"].is_number_integer());
  EXPECT_TRUE((*value)["b"][3]["d"].is_number_unsigned());
}

// Reading must stay linear in the length of an array: ten times the elements may take about ten times
// as long, never a hundred. The shortest of a few runs at each size keeps other load out of the figure.
TEST(JsonReaderTests, ReadingScalesLinearlyWithArrayLength) {
  // Gives "[{},{},{}]" for a count of 3. Empty objects keep the text short while still making the
  // parser open and close a container for each element.
  const auto emptyObjects = [](std::size_t count) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "{}" : ",{}";
    return text + "]";
  };
  // Returns the fastest of five reads in seconds. The result is checked after the clock has
  // stopped, so the check does not add to the time, and a failed or truncated read cannot pass as
  // a fast one.
  const auto shortestRead = [](const std::string& text, std::size_t expectedSize) {
    auto shortest = std::chrono::steady_clock::duration::max();
    for (int run = 0; run < 5; ++run) {
      const auto start = std::chrono::steady_clock::now();
      const auto value = parse(text);
      const auto elapsed = std::chrono::steady_clock::now() - start;
      EXPECT_TRUE(value && value->is_array() && value->size() == expectedSize);
      shortest = std::min(shortest, elapsed);
    }
    return std::chrono::duration<double>(shortest).count();
  };
  const double small = shortestRead(emptyObjects(20000), 20000);
  const double large = shortestRead(emptyObjects(200000), 200000);
  // Ten times the elements should cost about 10 times the time if linear and about 100 times if
  // quadratic; 30 lies between the two with room for noise. The floor of 0.1 ms keeps the bound at
  // 3 ms or more when the small read is too quick to measure well.
  EXPECT_LT(large, 30 * std::max(small, 1e-4)) << "20,000 objects: " << small << " s, 200,000: " << large << " s";
}

// The constructor itself does the check, so a reader that exists always has an object behind it.
// The second argument is the path that starts the message.
TEST(JsonReaderTests, ObjectReaderNeedsAnObject) {
  EXPECT_THROW(JsonObjectReader(json::array()), JsonDecodingError);
  try {
    JsonObjectReader(json(5), "items[0]");
    FAIL();
  } catch (const JsonDecodingError& error) {
    EXPECT_STREQ(error.what(), "items[0]: expected an object, found a number");
  }
}

// Each row calls one accessor; the outcome is its value as text, or "error: " and the message.
TEST(JsonReaderTests, StrictOptionalAndTolerantAccess) {
  // One field for each case the accessors tell apart: "whole" is a float with an integral value,
  // "half" is not, "big" and "huge" lie outside the signed 64-bit range, and "nothing" is null
  // rather than absent.
  const json value = json::parse(R"({
    "name": "Talk", "count": 3, "ratio": 2.5, "flag": true, "nothing": null, "whole": 4.0, "half": 4.5,
    "big": 1e20, "huge": 18446744073709551615, "settings": {"volume": "loud"}, "list": [1]
  })");
  const JsonObjectReader reader(value);
  using Call = std::function<std::string(const JsonObjectReader&)>;
  // Turns an optional of whichever type into text, with "none" for an empty one, so that results
  // of different types fit the same string column.
  const auto text = [](const auto& optional) { return optional ? fmt::format("{}", *optional) : "none"; };
  struct Row {
    Call call;
    std::string expected;
  };
  // Fallbacks and empty optionals cover only missing and null fields; a field of the wrong type is
  // an error even where a default is given. Integers accept 4.0 but neither 4.5 nor 1e20, and a
  // nested reader extends the path, as in "settings.volume".
  const std::vector<Row> rows = {
      {[](auto& r) { return r.requiredString("name"); }, "Talk"},
      {[](auto& r) { return r.requiredString("missing"); }, "error: missing: required value is missing or null"},
      {[](auto& r) { return r.requiredString("nothing"); }, "error: nothing: required value is missing or null"},
      {[](auto& r) { return r.requiredString("count"); }, "error: count: expected a string, found a number"},
      {[&](auto& r) { return text(r.optionalString("missing")); }, "none"},
      {[&](auto& r) { return text(r.optionalString("nothing")); }, "none"},
      {[&](auto& r) { return text(r.optionalString("flag")); }, "error: flag: expected a string, found a Boolean"},
      {[](auto& r) { return r.stringOr("missing", "fallback"); }, "fallback"},
      {[](auto& r) { return r.stringOr("nothing", "fallback"); }, "fallback"},
      {[](auto& r) { return r.stringOr("list", "fallback"); }, "error: list: expected a string, found an array"},

      {[](auto& r) { return fmt::format("{}", r.requiredInt("count")); }, "3"},
      {[](auto& r) { return fmt::format("{}", r.requiredInt("whole")); }, "4"},
      {[](auto& r) { return fmt::format("{}", r.requiredInt("half")); },
       "error: half: expected a 64-bit integer, found 4.5"},
      {[](auto& r) { return fmt::format("{}", r.requiredInt("big")); },
       "error: big: expected a 64-bit integer, found 1e+20"},
      {[](auto& r) { return fmt::format("{}", r.requiredInt("huge")); },
       "error: huge: expected a 64-bit integer, found 18446744073709551615"},
      {[](auto& r) { return fmt::format("{}", r.intOr("missing", 7)); }, "7"},
      {[](auto& r) { return fmt::format("{}", r.intOr("name", 7)); },
       "error: name: expected an integer, found a string"},
      {[](auto& r) { return fmt::format("{}", r.requiredDouble("count")); }, "3"},
      {[](auto& r) { return fmt::format("{}", r.requiredDouble("ratio")); }, "2.5"},
      {[](auto& r) { return fmt::format("{}", r.doubleOr("nothing", 1.5)); }, "1.5"},
      {[&](auto& r) { return text(r.optionalDouble("flag")); }, "error: flag: expected a number, found a Boolean"},

      {[](auto& r) { return fmt::format("{}", r.requiredBool("flag")); }, "true"},
      {[](auto& r) { return fmt::format("{}", r.boolOr("missing", true)); }, "true"},
      {[](auto& r) { return fmt::format("{}", r.boolOr("count", false)); },
       "error: count: expected a Boolean, found a number"},

      {[](auto& r) { return r.requiredObject("settings").requiredString("volume"); }, "loud"},
      {[](auto& r) { return fmt::format("{}", r.requiredObject("settings").requiredInt("volume")); },
       "error: settings.volume: expected an integer, found a string"},
      {[](auto& r) { return r.requiredObject("list").path(); }, "error: list: expected an object, found an array"},
      {[](auto& r) { return r.optionalObject("nothing") ? "object" : "none"; }, "none"},
      {[](auto& r) { return r.requiredArray("list").dump(); }, "[1]"},
      {[](auto& r) { return r.requiredArray("settings").dump(); },
       "error: settings: expected an array, found an object"},
      {[](auto& r) { return r.optionalArray("nothing") ? "array" : "none"; }, "none"},
      {[](auto& r) { return fmt::format("{} {} {}", r.has("name"), r.has("nothing"), r.has("missing")); },
       "true false false"},
  };
  // Thrown messages and returned values end up in the same string, so one comparison covers both.
  // Only JsonDecodingError is caught: another exception type escapes and fails the test.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string outcome;
    try {
      outcome = rows[i].call(reader);
    } catch (const JsonDecodingError& error) {
      outcome = std::string("error: ") + error.what();
    }
    EXPECT_EQ(outcome, rows[i].expected) << "row " << i;
  }
}

// Sample target for array decoding, with one required field and one that falls back to 0.
struct Item {
  std::string url;
  double start = 0;
};

TEST(JsonReaderTests, ArrayElementsCarryTheirPath) {
  // The path passed in already names the element, such as "items[1]". Handing it on to the reader
  // is what puts the index into messages about the element's own fields.
  const auto decodeItem = [](const json& element, const std::string& path) {
    const JsonObjectReader item(element, path);
    return Item{item.requiredString("url"), item.doubleOr("start", 0)};
  };
  // The parse result is dereferenced unchecked, so texts given here must be valid JSON; only their
  // shape may be wrong. The items own their strings and can outlive the parsed value, which dies
  // on return.
  const auto decodeAll = [&](const std::string& text) {
    const auto value = parse(text);
    return JsonObjectReader(*value).requiredArrayOf<Item>("items", decodeItem);
  };

  const auto items = decodeAll(R"({"items":[{"url":"a"},{"url":"b","start":1.5}]})");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].url, "b");
  EXPECT_EQ(items[1].start, 1.5);

  // Errors arise at three levels: in a field of an element, in the element itself, and in the
  // array field. Indexes count from zero, so the third element is items[2].
  const std::vector<std::pair<std::string, std::string>> failures = {
      {R"({"items":[{"url":"a"},{"url":"b"},{"url":3}]})", "items[2].url: expected a string, found a number"},
      {R"({"items":[{"url":"a"},7]})", "items[1]: expected an object, found a number"},
      {R"({"items":{}})", "items: expected an array, found an object"},
      {R"({})", "items: required value is missing or null"},
  };
  for (const auto& [text, message] : failures) {
    try {
      decodeAll(text);
      // Records the missing exception and goes on with the next row, where FAIL would leave the
      // test.
      ADD_FAILURE() << text;
    } catch (const JsonDecodingError& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

}  // namespace
