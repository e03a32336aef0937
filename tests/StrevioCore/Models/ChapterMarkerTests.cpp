/*
 * Pins the two ways a ChapterMarker comes into being. The constructor trims the title and repairs
 * the times, whereas fromJson() insists on keys and types but keeps the stored values as they are.
 * Equality and hashing then work on the values held, id included.
 */
#include "StrevioCore/Models/ChapterMarker.h"

#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A negative or non-finite start becomes 0. An end is dropped when it is non-finite or lies before
// the cleaned start, and kept when equal to it. For (-1, -0.5) the start becomes 0 first, so the
// end now precedes it and goes, although it followed the raw start.
TEST(ChapterMarker, InitialiserCleansItsValues) {
  struct Row {
    double start;
    std::optional<double> end;
    double expectedStart;
    std::optional<double> expectedEnd;
  };
  const Row rows[] = {
      {5, 10.0, 5, 10.0},         {5, 5.0, 5, 5.0},           {5, 4.0, 5, std::nullopt},
      {-3, 2.0, 0, 2.0},          {kNaN, 1.0, 0, 1.0},        {kInf, std::nullopt, 0, std::nullopt},
      {1, kInf, 1, std::nullopt}, {1, kNaN, 1, std::nullopt}, {-1, -0.5, 0, std::nullopt},
  };
  for (const auto& row : rows) {
    const ChapterMarker marker(platform::Uuid(), "t", row.start, row.end);
    EXPECT_EQ(marker.startTimeSeconds, row.expectedStart) << row.start;
    EXPECT_EQ(marker.endTimeSeconds, row.expectedEnd) << row.start;
  }
  EXPECT_EQ(ChapterMarker(platform::Uuid(), "  Intro \n", 0).title, "Intro");
  EXPECT_EQ(ChapterMarker(platform::Uuid(), " \n", 0).title, "");
}

TEST(ChapterMarker, JsonRoundTripAndStrictDecoding) {
  const ChapterMarker open(platform::Uuid(), "Intro", 1.5);
  const nlohmann::json json = open.toJson();
  // An open end is left out of the object instead of being written as null.
  EXPECT_FALSE(json.contains("endTimeSeconds"));
  EXPECT_EQ(ChapterMarker::fromJson(json), open);

  const ChapterMarker closed(platform::Uuid(), "Main", 2, 9.25);
  EXPECT_EQ(closed.toJson()["endTimeSeconds"], 9.25);
  const ChapterMarker decoded = ChapterMarker::fromJson(closed.toJson());
  EXPECT_EQ(decoded, closed);
  EXPECT_EQ(std::hash<ChapterMarker>{}(decoded), std::hash<ChapterMarker>{}(closed));

  // Decoding repairs nothing: the negative times, an end before the start and the padded title all
  // come back unchanged.
  nlohmann::json raw = closed.toJson();
  raw["startTimeSeconds"] = -4;
  raw["endTimeSeconds"] = -9;
  raw["title"] = " x ";
  const ChapterMarker kept = ChapterMarker::fromJson(raw);
  EXPECT_EQ(kept.startTimeSeconds, -4);
  EXPECT_EQ(kept.endTimeSeconds, -9.0);
  EXPECT_EQ(kept.title, " x ");

  for (const char* key : {"id", "title", "startTimeSeconds"}) {
    nlohmann::json missing = json;
    missing.erase(key);
    EXPECT_THROW(ChapterMarker::fromJson(missing), platform::JsonDecodingError) << key;
  }
  nlohmann::json wrong = json;
  // The end may be absent, but when present it must be a number.
  wrong["endTimeSeconds"] = "9";
  EXPECT_THROW(ChapterMarker::fromJson(wrong), platform::JsonDecodingError);
}

TEST(ChapterMarker, EqualityTakesEveryField) {
  const ChapterMarker a(platform::Uuid(), "A", 1, 2.0);
  ChapterMarker b = a;
  EXPECT_EQ(a, b);
  b.endTimeSeconds.reset();
  EXPECT_NE(a, b);
  // Two markers alike in title and times still differ, because each default Uuid is a new one.
  std::unordered_set<ChapterMarker> set{a, ChapterMarker(platform::Uuid(), "A", 1, 2.0)};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace strevio
