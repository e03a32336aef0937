/*
 * Pins the subtitle cue: how its constructor repairs times, how its identity enters equality and
 * hashing, and its JSON form. Construction and decoding differ on purpose in these tests: the
 * constructor cleans the times, while decoding keeps stored numbers as they are but refuses
 * missing keys and wrong types.
 */
#include "StrevioCore/Models/SubtitleCue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(SubtitleCue, InitialiserSanitisesTimes) {
  struct Row {
    double start, end, expectedStart, expectedEnd;
  };
  // The start is settled first: negative or non-finite becomes 0. The end is then held at or above
  // that start, so 5 to 2 becomes 5 to 5. A non-finite end gives the start, so 1 to infinity
  // becomes 1 to 1 and not an open-ended cue.
  const Row rows[] = {
      {-3, 2, 0, 2},        {5, 2, 5, 5},     {kNaN, kNaN, 0, 0}, {1, kInf, 1, 1},        {kInf, 4, 0, 4},
      {-kInf, -kInf, 0, 0}, {1, -kInf, 1, 1}, {2, 2, 2, 2},       {1.25, 3.5, 1.25, 3.5},
  };
  for (const auto& row : rows) {
    SubtitleCue cue(platform::Uuid(), 1, row.start, row.end, "x");
    EXPECT_EQ(cue.startTime, row.expectedStart) << row.start << " " << row.end;
    EXPECT_EQ(cue.endTime, row.expectedEnd) << row.start << " " << row.end;
  }
}

TEST(SubtitleCue, IndexAndTextAreKeptAsGiven) {
  platform::Uuid id;
  SubtitleCue cue(id, -7, 1, 2, "  padded\nsecond line  ");
  EXPECT_EQ(cue.id(), id);
  EXPECT_EQ(cue.index, -7);
  EXPECT_EQ(cue.text, "  padded\nsecond line  ");
}

TEST(SubtitleCue, EqualityAndHashIncludeTheIdentity) {
  platform::Uuid id;
  SubtitleCue a(id, 1, 1, 2, "hello");
  SubtitleCue b(id, 1, 1, 2, "hello");
  // Same content under a freshly made identifier, so the identifier alone sets it apart.
  SubtitleCue other(platform::Uuid(), 1, 1, 2, "hello");
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<SubtitleCue>{}(a), std::hash<SubtitleCue>{}(b));
  EXPECT_NE(a, other);
  b.text = "changed";
  EXPECT_NE(a, b);
  std::unordered_set<SubtitleCue> set{a, other};
  EXPECT_EQ(set.size(), 2u);
}

TEST(SubtitleCue, JsonRoundTripWithExactKeys) {
  // A fixed identifier makes the exact JSON comparison below possible.
  auto id = *platform::Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  SubtitleCue cue(id, 3, 1.5, 2.25, "Line one\nLine two");
  const nlohmann::json json = cue.toJson();
  EXPECT_EQ(json, (nlohmann::json{{"id", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
                                  {"index", 3},
                                  {"startTime", 1.5},
                                  {"endTime", 2.25},
                                  {"text", "Line one\nLine two"}}));
  EXPECT_EQ(SubtitleCue::fromJson(json), cue);
}

TEST(SubtitleCue, DecodingStoresValuesWithoutSanitising) {
  // Holds what the constructor would change, a negative start and an end before the start, and
  // also a lowercase identifier, which is accepted.
  nlohmann::json json{{"id", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"},
                      {"index", 9},
                      {"startTime", -4},
                      {"endTime", -10},
                      {"text", " raw "}};
  SubtitleCue cue = SubtitleCue::fromJson(json);
  EXPECT_EQ(cue.startTime, -4);
  EXPECT_EQ(cue.endTime, -10);
  EXPECT_EQ(cue.text, " raw ");
}

TEST(SubtitleCue, DecodingIsStrict) {
  // Each case below spoils one thing in a copy of this record, so the exception can be traced to
  // that change.
  const nlohmann::json good{
      {"id", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}, {"index", 1}, {"startTime", 0}, {"endTime", 1}, {"text", "t"}};
  for (const char* key : {"id", "index", "startTime", "endTime", "text"}) {
    nlohmann::json missing = good;
    missing.erase(key);
    EXPECT_THROW(SubtitleCue::fromJson(missing), platform::JsonDecodingError) << key;
  }
  nlohmann::json badId = good;
  badId["id"] = "not-a-uuid";
  EXPECT_THROW(SubtitleCue::fromJson(badId), platform::JsonDecodingError);
  nlohmann::json badType = good;
  // A number written as a string is not converted.
  badType["startTime"] = "0";
  EXPECT_THROW(SubtitleCue::fromJson(badType), platform::JsonDecodingError);
  EXPECT_THROW(SubtitleCue::fromJson(nlohmann::json::array()), platform::JsonDecodingError);
}

}  // namespace
}  // namespace strevio
