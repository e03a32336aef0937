/*
 * Tests a loop range made of two optional points and an active flag: how the constructor cleans
 * its input, when the range counts as valid, its JSON form, and equality with hashing. Constructor
 * and decoder differ on purpose in these checks, since the first replaces unusable points by 0 and
 * the second keeps stored ones.
 */
#include "StrevioCore/Models/ABLoopRange.h"

#include <gtest/gtest.h>

#include <limits>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ABLoopRange, InitialiserSanitisesPoints) {
  // The flag is independent of validity: both points become 0, which leaves no span, yet the range
  // stays active.
  const ABLoopRange range(-3, kNaN, true);
  EXPECT_EQ(range.startSeconds, 0.0);
  EXPECT_EQ(range.endSeconds, 0.0);
  EXPECT_TRUE(range.isActive);
  EXPECT_FALSE(range.isValid());

  const ABLoopRange infinite(kInf, -kInf, false);
  EXPECT_EQ(infinite.startSeconds, 0.0);
  EXPECT_EQ(infinite.endSeconds, 0.0);

  // An absent point stays absent and does not turn into 0.
  const ABLoopRange absent(std::nullopt, 4, false);
  EXPECT_FALSE(absent.startSeconds.has_value());
  EXPECT_EQ(absent.endSeconds, 4.0);
}

TEST(ABLoopRange, Validity) {
  struct Row {
    std::optional<double> a, b;
    bool valid;
  };
  // The span must exceed 0.1 strictly, so 0 to 0.1 fails. 10 to 10.1 fails too, as the subtraction
  // in doubles gives slightly less than 0.1.
  const Row rows[] = {
      {10, 10.1, false},        {10, 10.2, true}, {10, 5, false},           {std::nullopt, 5, false},
      {5, std::nullopt, false}, {0, 0.1, false},  {0, 0.10000000001, true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ABLoopRange(row.a, row.b, true).isValid(), row.valid) << row.a.value_or(-1) << " " << row.b.value_or(-1);
  }
  EXPECT_EQ(ABLoopRange::minimumSpanSeconds, 0.1);
}

TEST(ABLoopRange, Coding) {
  // Absent points are left out of the object, not written as null.
  EXPECT_EQ(ABLoopRange(std::nullopt, std::nullopt, false).toJson(), nlohmann::json::parse(R"({"isActive": false})"));
  EXPECT_EQ(ABLoopRange(1.5, 9, true).toJson(),
            nlohmann::json::parse(R"({"startSeconds": 1.5, "endSeconds": 9, "isActive": true})"));

  const ABLoopRange onlyActive = ABLoopRange::fromJson(nlohmann::json::parse(R"({"isActive": true})"));
  EXPECT_FALSE(onlyActive.startSeconds.has_value());
  EXPECT_FALSE(onlyActive.endSeconds.has_value());
  EXPECT_TRUE(onlyActive.isActive);

  // Stored values are taken as they are.
  const ABLoopRange stored =
      ABLoopRange::fromJson(nlohmann::json::parse(R"({"startSeconds": -4, "endSeconds": null, "isActive": false})"));
  EXPECT_EQ(stored.startSeconds, -4.0);
  EXPECT_FALSE(stored.endSeconds.has_value());

  // The flag is required and must be a boolean, a present point must be a number, and the top
  // level must be an object.
  for (const char* input : {R"({})", R"({"isActive": null})", R"({"isActive": "yes"})",
                            R"({"isActive": true, "startSeconds": "1"})", R"([true])"}) {
    EXPECT_THROW(ABLoopRange::fromJson(nlohmann::json::parse(input)), platform::JsonDecodingError) << input;
  }
}

TEST(ABLoopRange, EqualityAndHashing) {
  const ABLoopRange a(1, 2, true);
  EXPECT_EQ(a, ABLoopRange(1, 2, true));
  EXPECT_EQ(std::hash<ABLoopRange>{}(a), std::hash<ABLoopRange>{}(ABLoopRange(1, 2, true)));
  EXPECT_NE(a, ABLoopRange(1, 2, false));
  EXPECT_NE(a, ABLoopRange(1, std::nullopt, true));
  // A point at 0 differs from a missing one, so equality cannot treat absence as zero.
  EXPECT_NE(ABLoopRange(0, std::nullopt, true), ABLoopRange(std::nullopt, std::nullopt, true));
}

}  // namespace
}  // namespace strevio
