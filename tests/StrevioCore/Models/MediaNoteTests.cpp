/*
 * Exercises the note value through its constructor, its JSON decoder and its equality. Constructor
 * and decoder clean times by the same rule: a negative start is raised to 0, a start that is not
 * finite is dropped, and an end survives only if it lies after a start that was kept. The decoder
 * fills in absent or null members but rejects a present value it cannot read. Fixed ids and dates
 * let whole notes be compared.
 */
#include "StrevioCore/Models/MediaNote.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// parse returns an optional that is dereferenced unchecked while globals are set up, so the
// literal must stay a valid UUID.
const platform::Uuid kId = *platform::Uuid::parse("1F0C2D9E-8A7B-4C6D-9E8F-0A1B2C3D4E5F");
const platform::Date kCreated(1714564800);  // 2024-05-01T12:00:00Z
const platform::Date kUpdated(1714568400);  // 2024-05-01T13:00:00Z

// The blanks around the text let the tests see that it is stored untrimmed.
MediaNote note(std::optional<double> start, std::optional<double> end) {
  return MediaNote(kId, start, end, " text ", MediaNoteTag::todo, kCreated, kUpdated);
}

TEST(MediaNote, CleaningRule) {
  struct Row {
    std::optional<double> start, end;
    std::optional<double> expectedStart, expectedEnd;
  };
  // The end is compared with the cleaned start: {-3, 2} becomes 0 to 2, but {-3, 0} loses its end
  // because 0 is not after 0. Negative infinity is dropped like the other non-finite starts, not
  // raised to 0, and the end goes with it.
  const Row rows[] = {
      {-3, 2, 0, 2},
      {5, 5, 5, std::nullopt},
      {5, 4, 5, std::nullopt},
      {std::nullopt, 10, std::nullopt, std::nullopt},
      {kNaN, 10, std::nullopt, std::nullopt},
      {kInf, std::nullopt, std::nullopt, std::nullopt},
      {-kInf, 3, std::nullopt, std::nullopt},
      {1, kInf, 1, std::nullopt},
      {1, kNaN, 1, std::nullopt},
      {-3, 0, 0, std::nullopt},
      {-3, -1, 0, std::nullopt},
      {2.5, 7.25, 2.5, 7.25},
  };
  for (const auto& row : rows) {
    const MediaNote cleaned = note(row.start, row.end);
    EXPECT_EQ(cleaned.timestampSeconds, row.expectedStart) << row.start.value_or(-99);
    EXPECT_EQ(cleaned.endTimestampSeconds, row.expectedEnd) << row.start.value_or(-99);
    EXPECT_EQ(cleaned.text, " text ");
    EXPECT_EQ(cleaned.updatedAt, kUpdated);
  }
}

TEST(MediaNote, FormattedTimecode) {
  EXPECT_FALSE(note(std::nullopt, std::nullopt).formattedTimecode().has_value());
  // The fraction is cut: 75.4 seconds is 1 minute 15. 3723 is 3600 + 2 * 60 + 3, and its hour is
  // written without a leading zero.
  EXPECT_EQ(note(75.4, std::nullopt).formattedTimecode(), "01:15");
  EXPECT_EQ(note(3723, std::nullopt).formattedTimecode(), "1:02:03");
  // A start of 0 is a real position, so the check must be for presence, not for a value above
  // zero.
  EXPECT_TRUE(note(0, std::nullopt).isTimestamped());
  EXPECT_FALSE(note(std::nullopt, std::nullopt).isTimestamped());
}

TEST(MediaNote, Encoding) {
  EXPECT_EQ(note(1.5, 3).toJson(), nlohmann::json::parse(R"({"id": "1F0C2D9E-8A7B-4C6D-9E8F-0A1B2C3D4E5F",
      "timestampSeconds": 1.5, "endTimestampSeconds": 3, "text": " text ", "tag": "todo",
      "createdAt": "2024-05-01T12:00:00Z", "updatedAt": "2024-05-01T13:00:00Z"})"));
  const nlohmann::json general = note(std::nullopt, std::nullopt).toJson();
  // Absent times are left out of the object, not written as null.
  EXPECT_FALSE(general.contains("timestampSeconds"));
  EXPECT_FALSE(general.contains("endTimestampSeconds"));
  EXPECT_EQ(MediaNote::fromJson(general), note(std::nullopt, std::nullopt));
  EXPECT_EQ(MediaNote::fromJson(note(1.5, 3).toJson()), note(1.5, 3));
}

TEST(MediaNote, TolerantDecodingDefaults) {
  // A missing createdAt takes the current time, so the clock is read on both sides of the call and
  // the decoded date must fall between the readings.
  const platform::Date before = platform::Date::now();
  const MediaNote decoded = MediaNote::fromJson(nlohmann::json::parse(R"({"text": "Only text"})"));
  const platform::Date after = platform::Date::now();
  EXPECT_EQ(decoded.text, "Only text");
  EXPECT_EQ(decoded.tag, MediaNoteTag::general);
  EXPECT_FALSE(decoded.timestampSeconds.has_value());
  EXPECT_FALSE(decoded.endTimestampSeconds.has_value());
  EXPECT_EQ(decoded.createdAt, decoded.updatedAt);
  EXPECT_GE(decoded.createdAt, before);
  EXPECT_LE(decoded.createdAt, after);

  const MediaNote other = MediaNote::fromJson(nlohmann::json::parse(R"({"text": "Only text"})"));
  // A missing id is generated anew on each decode, so the same text read twice gives two different
  // notes.
  EXPECT_NE(decoded.id, other.id);

  // Null counts as absent and the unknown member x is ignored. A missing updatedAt falls back to
  // createdAt, not to the clock, which is why both dates equal kCreated.
  const MediaNote empty = MediaNote::fromJson(nlohmann::json::parse(
      R"({"id": null, "text": null, "tag": null, "createdAt": "2024-05-01T12:00:00Z", "updatedAt": null, "x": 1})"));
  EXPECT_EQ(empty.text, "");
  EXPECT_EQ(empty.createdAt, kCreated);
  EXPECT_EQ(empty.updatedAt, kCreated);
}

TEST(MediaNote, TolerantDecodingCleansTimes) {
  // The id is in lower case here and still equals kId, since UUID digits are read in either case.
  const MediaNote decoded = MediaNote::fromJson(nlohmann::json::parse(
      R"({"id": "1f0c2d9e-8a7b-4c6d-9e8f-0a1b2c3d4e5f", "timestampSeconds": -3, "endTimestampSeconds": 2,
          "tag": "quote"})"));
  EXPECT_EQ(decoded.id, kId);
  EXPECT_EQ(decoded.timestampSeconds, 0.0);
  EXPECT_EQ(decoded.endTimestampSeconds, 2.0);
  EXPECT_EQ(decoded.tag, MediaNoteTag::quote);

  const MediaNote endOnly = MediaNote::fromJson(nlohmann::json::parse(R"({"endTimestampSeconds": 10})"));
  EXPECT_FALSE(endOnly.endTimestampSeconds.has_value());
}

TEST(MediaNote, DecodingFailures) {
  // Tolerance ends where a value is present: a wrong type, an unknown tag, a date with fractional
  // seconds or a root that is not an object throws.
  const char* inputs[] = {
      R"({"tag": "Important"})",
      R"({"tag": "note"})",
      R"({"tag": 1})",
      R"({"text": 5})",
      R"({"timestampSeconds": "10"})",
      R"({"endTimestampSeconds": true})",
      R"({"id": "nope"})",
      R"({"id": 7})",
      R"({"createdAt": "yesterday"})",
      R"({"createdAt": "2024-05-01T12:00:00.5Z"})",
      R"({"updatedAt": 1714564800})",
      R"([])",
      R"("text")",
  };
  for (const char* input : inputs) {
    EXPECT_THROW(MediaNote::fromJson(nlohmann::json::parse(input)), platform::JsonDecodingError) << input;
  }
}

TEST(MediaNote, EqualityComparesEveryField) {
  const MediaNote base = note(1, 2);
  MediaNote changed = base;
  EXPECT_EQ(changed, base);
  changed.updatedAt = kCreated;
  EXPECT_NE(changed, base);
  // Starting again from base keeps each comparison down to a single changed field.
  changed = base;
  changed.endTimestampSeconds.reset();
  EXPECT_NE(changed, base);
  changed = base;
  changed.tag = MediaNoteTag::quote;
  EXPECT_NE(changed, base);
}

}  // namespace
}  // namespace strevio
