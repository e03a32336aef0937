/*
 * Pins a MediaBookmark from construction to JSON and back. Only the constructor cleans: it repairs
 * the timestamp and then, for a blank label, writes one from that timestamp. Later field writes
 * and decoded values are kept as they are. Decoding is strict about keys, types and the date
 * format.
 */
#include "StrevioCore/Models/MediaBookmark.h"

#include <gtest/gtest.h>

#include <limits>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A fixed id lets the encoded form be compared with literal text, which a fresh Uuid would not
// allow.
const platform::Uuid kId = *platform::Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const platform::Date kCreated(1714564800);  // 2024-05-01T12:00:00Z

// Negative and non-finite times become 0 before the label is made, so -5 is labelled "00:00". A
// generated label drops the fraction and shows hours only when needed: 75.4 gives "01:15", and
// 3661, which is 3600 + 60 + 1, gives "1:01:01". Given labels are trimmed at the ends, but inner
// spaces stay.
TEST(MediaBookmark, InitialiserCleans) {
  struct Row {
    double timestamp;
    const char* label;
    double expectedTimestamp;
    const char* expectedLabel;
  };
  const Row rows[] = {
      {kNaN, "", 0, "00:00"},
      {-5, "  ", 0, "00:00"},
      {kInf, "x", 0, "x"},
      {75.4, "", 75.4, "01:15"},
      {75.4, " \n\t\r\n ", 75.4, "01:15"},
      {3661, "  two  words \n", 3661, "two  words"},
      {3661, "", 3661, "1:01:01"},
  };
  for (const auto& row : rows) {
    const MediaBookmark bookmark(kId, row.timestamp, row.label, kCreated);
    EXPECT_EQ(bookmark.timestampSeconds, row.expectedTimestamp) << row.label;
    EXPECT_EQ(bookmark.label, row.expectedLabel) << row.label;
    EXPECT_EQ(bookmark.id(), kId);
    EXPECT_EQ(bookmark.createdAt, kCreated);
  }
}

// The label and time are plain fields, so a blank label set later is not replaced by a generated
// one.
TEST(MediaBookmark, LaterChangesAreNotCleaned) {
  MediaBookmark bookmark(kId, 10, "Intro", kCreated);
  bookmark.label = "  ";
  bookmark.timestampSeconds = -1;
  EXPECT_EQ(bookmark.label, "  ");
  EXPECT_EQ(bookmark.timestampSeconds, -1);
}

TEST(MediaBookmark, Encoding) {
  const MediaBookmark bookmark(kId, 12.5, "Chorus", kCreated);
  // The id is written in capitals and the date as UTC text in whole seconds.
  EXPECT_EQ(bookmark.toJson(), nlohmann::json::parse(R"({"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
      "timestampSeconds": 12.5, "label": "Chorus", "createdAt": "2024-05-01T12:00:00Z"})"));
  EXPECT_EQ(MediaBookmark::fromJson(bookmark.toJson()), bookmark);
}

TEST(MediaBookmark, StrictDecodingKeepsStoredValues) {
  // A lower-case id is read as the same identity. The empty label and negative time are kept, and
  // the unknown key is ignored.
  const MediaBookmark decoded = MediaBookmark::fromJson(nlohmann::json::parse(R"({
      "id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "timestampSeconds": -3, "label": "",
      "createdAt": "2024-05-01T12:00:00Z", "extra": 1})"));
  EXPECT_EQ(decoded.id(), kId);
  EXPECT_EQ(decoded.timestampSeconds, -3);
  EXPECT_EQ(decoded.label, "");
  EXPECT_EQ(decoded.createdAt, kCreated);
}

TEST(MediaBookmark, StrictDecodingFailures) {
  const nlohmann::json full = MediaBookmark(kId, 1, "a", kCreated).toJson();
  for (const char* key : {"id", "timestampSeconds", "label", "createdAt"}) {
    nlohmann::json missing = full;
    missing.erase(key);
    EXPECT_THROW(MediaBookmark::fromJson(missing), platform::JsonDecodingError) << key;
  }
  // The date must be full text with a time and no fraction; a number of seconds, a bare day and
  // ".250" are all refused.
  const std::pair<const char*, nlohmann::json> wrong[] = {
      {"id", "not-a-uuid"},
      {"id", 5},
      {"timestampSeconds", "1"},
      {"label", 3},
      {"createdAt", 1714564800},
      {"createdAt", "2024-05-01"},
      {"createdAt", "2024-05-01T12:00:00.250Z"},
  };
  for (const auto& [key, value] : wrong) {
    // Starts again from the valid object, so the one replaced value must be what causes the
    // exception.
    nlohmann::json changed = full;
    changed[key] = value;
    EXPECT_THROW(MediaBookmark::fromJson(changed), platform::JsonDecodingError) << key << " " << value;
  }
}

TEST(MediaBookmark, EqualityAndHashing) {
  const MediaBookmark a(kId, 5, "A", kCreated);
  // Differs only in its creation date, by one second, which must show in both equality and hash.
  const MediaBookmark b(kId, 5, "A", kCreated.addingTimeInterval(1));
  EXPECT_NE(a, b);
  EXPECT_NE(std::hash<MediaBookmark>{}(a), std::hash<MediaBookmark>{}(b));
  EXPECT_EQ(a, MediaBookmark(kId, 5, "A", kCreated));
  EXPECT_EQ(std::hash<MediaBookmark>{}(a), std::hash<MediaBookmark>{}(MediaBookmark(kId, 5, "A", kCreated)));
  EXPECT_NE(a, MediaBookmark(platform::Uuid(), 5, "A", kCreated));
}

}  // namespace
}  // namespace strevio
