/*
 * Checks the helpers that turn single record fields into JSON values and back: floats, 32-bit
 * integers, dates and string lists. Writers are judged by the text or value they produce. Readers
 * take a parsed object and a key, and throw a decoding error for a value of the wrong type or out
 * of range. Tables of JSON snippets cover the limits and the first values beyond them.
 */
#include "TarnKit/System/TarnSuiteRecordCoding.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"

namespace tarn {
namespace {

namespace C = TarnSuiteRecordCoding;

TEST(TarnSuiteRecordCodingTests, FloatsAreWrittenInTheirShortestForm) {
  struct Row {
    float value;
    std::string text;
  };
  const std::vector<Row> rows = {
      {0.1f, "0.1"},
      {0.3f, "0.3"},
      {1.5f, "1.5"},
      {3.0f, "3"},
      {0.0f, "0"},
      {-0.25f, "-0.25"},
      {1e-7f, "1e-07"},
      {16777216.0f, "16777216"},
      {3.4028235e38f, "3.4028235e+38"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(platform::JsonWriter::write(C::floatValue(row.value)), row.text);
  }
}

TEST(TarnSuiteRecordCodingTests, ANonFiniteFloatCannotBeEncoded) {
  for (const float value : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()}) {
    // The conversion runs inside the checked expression, so the error may come from either
    // floatValue or encode.
    EXPECT_THROW(C::encode(nlohmann::json{{"rmsLevel", C::floatValue(value)}}), platform::JsonEncodingError);
  }
}

TEST(TarnSuiteRecordCodingTests, ThirtyTwoBitIntegersMustBeWholeAndInRange) {
  struct Row {
    std::string json;
    std::optional<int32_t> value;
  };
  // Rows are JSON text so that the parser picks the number type: 7.0 arrives as floating point yet
  // counts as whole, and 18446744073709551615 arrives as an unsigned 64-bit value. 2147483648 is
  // one above the maximum, and 4294967296 would turn into 0 if it were merely cut to 32 bits.
  const std::vector<Row> rows = {
      {"7", 7},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"2147483647", std::numeric_limits<int32_t>::max()},
      {"7.0", 7},
      {"2147483648", std::nullopt},
      {"4294967296", std::nullopt},
      {"-2147483649", std::nullopt},
      {"1.5", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"1e300", std::nullopt},
      {"\"7\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.json);
    // The row 7 gives {"pid":7,"pids":[1,7]}. In the array the tested value follows a good one, so
    // one bad element must reject the whole list.
    const auto value = nlohmann::json::parse("{\"pid\":" + row.json + ",\"pids\":[1," + row.json + "]}");
    const platform::JsonObjectReader reader(value);
    if (row.value) {
      EXPECT_EQ(C::requiredInt32(reader, "pid"), *row.value);
      EXPECT_EQ(C::requiredInt32Array(reader, "pids"), (std::vector<int32_t>{1, *row.value}));
    } else {
      EXPECT_THROW(C::requiredInt32(reader, "pid"), platform::JsonDecodingError);
      EXPECT_THROW(C::requiredInt32Array(reader, "pids"), platform::JsonDecodingError);
    }
  }
}

TEST(TarnSuiteRecordCodingTests, DatesAreWholeSecondText) {
  struct Row {
    std::string json;
    std::optional<double> seconds;
  };
  // 10:15 at +01:00 is 09:15 UTC, so the first two rows name the same instant. A fraction is
  // refused on reading, even a well-formed one.
  const std::vector<Row> rows = {
      {"\"2026-01-31T09:15:00Z\"", 1769850900},
      {"\"2026-01-31T10:15:00+01:00\"", 1769850900},
      {"\"2026-01-31T09:15:00.900Z\"", std::nullopt},
      {"1769850900", std::nullopt},
      {"\"yesterday\"", std::nullopt},
      {"\"\"", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.json);
    const auto value = nlohmann::json::parse("{\"timestamp\":" + row.json + "}");
    const platform::JsonObjectReader reader(value);
    if (row.seconds) {
      EXPECT_EQ(C::requiredDate(reader, "timestamp"), platform::Date(*row.seconds));
    } else {
      EXPECT_THROW(C::requiredDate(reader, "timestamp"), platform::JsonDecodingError);
    }
  }
  // The writer cuts the fraction; rounding would have given 09:15:01.
  EXPECT_EQ(C::dateValue(platform::Date(1769850900.9)), nlohmann::json("2026-01-31T09:15:00Z"));
}

TEST(TarnSuiteRecordCodingTests, FloatsMustFitThirtyTwoBits) {
  // The largest float is about 3.4028235e38, so 1e39 is out of range with either sign, while
  // 3.4028234e38 is rounded to the nearest float, which is that maximum.
  const auto value = nlohmann::json::parse(R"({"a":0.5,"b":1e39,"c":-1e39,"d":3.4028234e38,"e":"0.5"})");
  const platform::JsonObjectReader reader(value);
  EXPECT_EQ(C::requiredFloat(reader, "a"), 0.5f);
  EXPECT_THROW(C::requiredFloat(reader, "b"), platform::JsonDecodingError);
  EXPECT_THROW(C::requiredFloat(reader, "c"), platform::JsonDecodingError);
  EXPECT_EQ(C::requiredFloat(reader, "d"), std::numeric_limits<float>::max());
  EXPECT_THROW(C::requiredFloat(reader, "e"), platform::JsonDecodingError);
}

TEST(TarnSuiteRecordCodingTests, TextListsHoldOnlyText) {
  const auto value = nlohmann::json::parse(R"({"a":["x","y"],"b":["x",1],"c":"x","d":[]})");
  const platform::JsonObjectReader reader(value);
  EXPECT_EQ(C::requiredStringArray(reader, "a"), (std::vector<std::string>{"x", "y"}));
  EXPECT_THROW(C::requiredStringArray(reader, "b"), platform::JsonDecodingError);
  EXPECT_THROW(C::requiredStringArray(reader, "c"), platform::JsonDecodingError);
  // An empty list is valid and differs from a missing key, which throws.
  EXPECT_TRUE(C::requiredStringArray(reader, "d").empty());
  EXPECT_THROW(C::requiredStringArray(reader, "missing"), platform::JsonDecodingError);
}

}  // namespace
}  // namespace tarn
