/*
 * Covers the exported notes document in both directions. The constructor sorts the notes, turns
 * them into entries with timecodes and keeps the duration only if it is positive and finite. The
 * decoder skips that cleaning and takes stored values as they stand, but insists on the required
 * members and their types. A decoded document can therefore hold values that the constructor would
 * have dropped.
 */
#include "StrevioCore/Models/MediaNotesDocument.h"

#include <gtest/gtest.h>

#include <limits>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

const platform::Date kExported(1714564800);  // 2024-05-01T12:00:00Z

// The one created value serves as both dates, and the note never has an end.
MediaNote makeNote(std::optional<double> start, double created, std::string text) {
  return MediaNote(platform::Uuid(), start, std::nullopt, std::move(text), MediaNoteTag::general,
                   platform::Date(created), platform::Date(created));
}

TEST(MediaNotesDocument, InitialiserSortsAndConverts) {
  // Creation order would be late (50), early (60), general (100). The expected order shows that
  // the start time decides first and that a note without one goes last, wherever it stood in the
  // input.
  const std::vector<MediaNote> notes{makeNote(std::nullopt, 100, "general"), makeNote(20, 50, "late"),
                                     makeNote(5, 60, "early")};
  const MediaNotesDocument document(1, "Strevio", kExported, " Title ", 90, notes);
  EXPECT_EQ(document.schemaVersion, 1);
  EXPECT_EQ(document.app, "Strevio");
  EXPECT_EQ(document.mediaTitle, " Title ");
  EXPECT_EQ(document.mediaDurationSeconds, 90.0);
  ASSERT_EQ(document.notes.size(), 3U);
  EXPECT_EQ(document.notes[0].text, "early");
  EXPECT_EQ(document.notes[0].timecode, "00:05");
  EXPECT_EQ(document.notes[1].text, "late");
  EXPECT_EQ(document.notes[2].text, "general");
  EXPECT_FALSE(document.notes[2].timecode.has_value());
}

TEST(MediaNotesDocument, DurationKeptOnlyWhenPositiveAndFinite) {
  const std::optional<double> dropped[] = {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity(), std::nullopt};
  for (const auto& duration : dropped) {
    const MediaNotesDocument document(1, "Strevio", kExported, "T", duration, {});
    EXPECT_FALSE(document.mediaDurationSeconds.has_value());
    // A dropped duration must also leave no key behind, not even a null.
    EXPECT_FALSE(document.toJson().contains("mediaDurationSeconds"));
  }
  EXPECT_EQ(MediaNotesDocument(1, "Strevio", kExported, "T", 0.5, {}).toJson()["mediaDurationSeconds"], 0.5);
}

TEST(MediaNotesDocument, CodingRoundTrip) {
  // The dates are whole seconds because the written form carries no fraction; a fractional date
  // would not come back equal.
  const MediaNotesDocument document(1, "Strevio", kExported, "Film", 5400,
                                    {makeNote(1, 10, "a"), makeNote(std::nullopt, 11, "b")});
  const nlohmann::json json = document.toJson();
  EXPECT_EQ(json["exportedAt"], "2024-05-01T12:00:00Z");
  EXPECT_EQ(json["notes"].size(), 2U);
  EXPECT_EQ(MediaNotesDocument::fromJson(json), document);
}

TEST(MediaNotesDocument, StrictDecoding) {
  const nlohmann::json full = MediaNotesDocument(1, "Strevio", kExported, "Film", 10, {makeNote(1, 1, "a")}).toJson();
  nlohmann::json noDuration = full;
  noDuration.erase("mediaDurationSeconds");
  EXPECT_FALSE(MediaNotesDocument::fromJson(noDuration).mediaDurationSeconds.has_value());
  nlohmann::json version = full;
  version["schemaVersion"] = 7;
  // The decoder does not compare the version with a known one, so a caller that cares must check
  // it.
  EXPECT_EQ(MediaNotesDocument::fromJson(version).schemaVersion, 7);
  // Stored values are kept: a zero duration read from a document stays.
  nlohmann::json zero = full;
  zero["mediaDurationSeconds"] = 0;
  EXPECT_EQ(MediaNotesDocument::fromJson(zero).mediaDurationSeconds, 0.0);

  for (const char* key : {"schemaVersion", "app", "exportedAt", "mediaTitle", "notes"}) {
    // Each pass erases from a fresh copy, so the one missing key alone must cause the failure.
    nlohmann::json missing = full;
    missing.erase(key);
    EXPECT_THROW(MediaNotesDocument::fromJson(missing), platform::JsonDecodingError) << key;
  }
  // The version must be a whole number, so 1.5 fails as well as the text. The date is well formed
  // apart from its fractional seconds, which are enough to reject it.
  const std::pair<const char*, nlohmann::json> wrong[] = {
      {"schemaVersion", "1"},
      {"schemaVersion", 1.5},
      {"notes", nlohmann::json::object()},
      {"mediaDurationSeconds", "10"},
      {"exportedAt", "2024-05-01T12:00:00.123Z"},
  };
  for (const auto& [key, value] : wrong) {
    nlohmann::json changed = full;
    changed[key] = value;
    EXPECT_THROW(MediaNotesDocument::fromJson(changed), platform::JsonDecodingError) << key;
  }
  nlohmann::json badEntry = full;
  // Tags are case-sensitive, and one unreadable entry fails the whole document instead of being
  // skipped.
  badEntry["notes"][0]["tag"] = "General";
  EXPECT_THROW(MediaNotesDocument::fromJson(badEntry), platform::JsonDecodingError);
}

}  // namespace
}  // namespace strevio
