/*
 * Checks how a video item cleans its duration, formats it, builds its watch link and converts to
 * and from JSON. The constructor replaces unusable durations with 0, but decoding and direct
 * writes store them as they are. Formatting therefore has to handle negative and NaN values
 * itself.
 */
#include "StrevioCore/Models/TVVideoItem.h"

#include <gtest/gtest.h>

#include <limits>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Negative and non-finite durations become 0. Text is stored as given, including surrounding
// spaces, so callers must trim ids themselves.
TEST(TVVideoItem, InitialiserCleansOnlyTheDuration) {
  const struct {
    double duration;
    double expected;
  } rows[] = {{-5, 0}, {kNaN, 0}, {kInf, 0}, {-kInf, 0}, {0, 0}, {12.5, 12.5}};
  for (const auto& row : rows) {
    const TVVideoItem video(" id ", " Title ", "", row.duration);
    EXPECT_EQ(video.durationSeconds, row.expected) << row.duration;
    EXPECT_EQ(video.id, " id ");
    EXPECT_EQ(video.title, " Title ");
    EXPECT_FALSE(video.thumbnailURLString);
  }
}

// Fractions are cut, not rounded: 59.9 shows as "00:59", where rounding would reach a minute.
// Hours appear from 3600 seconds on, without padding.
TEST(TVVideoItem, FormattedDuration) {
  const struct {
    double duration;
    const char* expected;
  } rows[] = {{0, "LIVE"}, {59.9, "00:59"}, {3600, "1:00:00"}, {61, "01:01"}};
  for (const auto& row : rows) {
    EXPECT_EQ(TVVideoItem("a", "t", "c", row.duration).formattedDuration(), row.expected) << row.duration;
  }
  TVVideoItem assigned("a", "t", "c", 10);
  assigned.durationSeconds = kNaN;
  EXPECT_EQ(assigned.formattedDuration(), "LIVE");
  assigned.durationSeconds = -1;
  EXPECT_EQ(assigned.formattedDuration(), "LIVE");
}

TEST(TVVideoItem, WatchURL) {
  const struct {
    const char* id;
    const char* expected;
  } rows[] = {
      {"dQw4w9WgXcQ", "https://www.youtube.com/watch?v=dQw4w9WgXcQ"},
      {"a b#c", "https://www.youtube.com/watch?v=a%20b%23c"},
      {"", "https://www.youtube.com/watch?v="},
      {"ş%", "https://www.youtube.com/watch?v=%C5%9F%25"},
  };
  // Ids are percent-encoded as UTF-8, so "ş" becomes %C5%9F and a literal "%" becomes %25. Reading
  // the query item back must return the original id. The "?" fallback separates a missing value
  // from an empty one, which the empty id relies on.
  for (const auto& row : rows) {
    const platform::Url url = TVVideoItem(row.id, "t", "c", 1).watchURL();
    EXPECT_EQ(url.absoluteString(), row.expected);
    EXPECT_EQ(url.path(), "/watch");
    ASSERT_EQ(url.queryItems().size(), 1u);
    EXPECT_EQ(url.queryItems()[0].name, "v");
    EXPECT_EQ(url.queryItems()[0].value.value_or("?"), row.id);
  }
}

TEST(TVVideoItem, Coding) {
  const TVVideoItem plain("abc", "Title", "Maker", 90);
  // Comparing the whole object also proves that an absent thumbnail adds no key.
  EXPECT_EQ(plain.toJson(),
            nlohmann::json::parse(R"({"id": "abc", "title": "Title", "channelName": "Maker", "durationSeconds": 90})"));
  TVVideoItem withThumbnail = plain;
  withThumbnail.thumbnailURLString = "https://i.example/x.jpg";
  EXPECT_EQ(withThumbnail.toJson()["thumbnailURLString"], "https://i.example/x.jpg");
  EXPECT_EQ(TVVideoItem::fromJson(withThumbnail.toJson()), withThumbnail);
  EXPECT_EQ(TVVideoItem::fromJson(plain.toJson()), plain);

  // A null thumbnail reads as absent and unknown keys are ignored. The -5 survives decoding, yet
  // still formats as "LIVE".
  const TVVideoItem negative =
      TVVideoItem::fromJson(nlohmann::json::parse(R"({"id": "x", "title": "", "channelName": "", "durationSeconds": -5,
                                                      "thumbnailURLString": null, "other": 1})"));
  EXPECT_EQ(negative.durationSeconds, -5);
  EXPECT_EQ(negative.formattedDuration(), "LIVE");
  EXPECT_FALSE(negative.thumbnailURLString);
}

// All four main keys are required. The thumbnail may be missing or null, but a number there still
// fails the decode.
TEST(TVVideoItem, DecodingFailures) {
  const char* rows[] = {
      R"({"title": "t", "channelName": "c", "durationSeconds": 1})",
      R"({"id": "x", "channelName": "c", "durationSeconds": 1})",
      R"({"id": "x", "title": "t", "durationSeconds": 1})",
      R"({"id": "x", "title": "t", "channelName": "c"})",
      R"({"id": 5, "title": "t", "channelName": "c", "durationSeconds": 1})",
      R"({"id": "x", "title": "t", "channelName": "c", "durationSeconds": "1"})",
      R"({"id": "x", "title": "t", "channelName": "c", "durationSeconds": 1, "thumbnailURLString": 3})",
      R"([1])",
  };
  for (const char* row : rows) {
    EXPECT_THROW(TVVideoItem::fromJson(nlohmann::json::parse(row)), platform::JsonDecodingError) << row;
  }
}

}  // namespace
}  // namespace strevio
