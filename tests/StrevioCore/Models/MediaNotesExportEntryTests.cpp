/*
 * Follows a note into its export entry and back. Building an entry from a note copies the fields
 * and adds the start as timecode text. toMediaNote prefers the numeric start, reads the timecode
 * only when there is no number, and leaves the cleaning of times to the note. Decoding an entry
 * keeps stored numbers raw, so bad times are corrected on conversion, not on reading.
 */
#include "StrevioCore/Models/MediaNotesExportEntry.h"

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

const platform::Uuid kId = *platform::Uuid::parse("1F0C2D9E-8A7B-4C6D-9E8F-0A1B2C3D4E5F");
const platform::Date kCreated(1714564800);  // 2024-05-01T12:00:00Z
const platform::Date kUpdated(1714568400);  // 2024-05-01T13:00:00Z

// The end comes last here, unlike in the constructor, so that it can be left out.
MediaNotesExportEntry entry(std::optional<double> start, std::optional<std::string> timecode,
                            std::optional<double> end = std::nullopt) {
  return MediaNotesExportEntry(kId, start, end, std::move(timecode), MediaNoteTag::important, "Entry", kCreated,
                               kUpdated);
}

TEST(MediaNotesExportEntry, FromNote) {
  const MediaNote timed(kId, 3723.5, 3730, "Line", MediaNoteTag::question, kCreated, kUpdated);
  const MediaNotesExportEntry fromTimed(timed);
  EXPECT_EQ(fromTimed.id, kId);
  EXPECT_EQ(fromTimed.timestampSeconds, 3723.5);
  EXPECT_EQ(fromTimed.endTimestampSeconds, 3730.0);
  // The timecode loses the half second of 3723.5. The round trip below still matches because the
  // numeric start is kept and takes precedence.
  EXPECT_EQ(fromTimed.timecode, "1:02:03");
  EXPECT_EQ(fromTimed.tag, MediaNoteTag::question);
  EXPECT_EQ(fromTimed.text, "Line");
  EXPECT_EQ(fromTimed.createdAt, kCreated);
  EXPECT_EQ(fromTimed.updatedAt, kUpdated);
  EXPECT_EQ(fromTimed.toMediaNote(), timed);

  const MediaNote general(kId, std::nullopt, std::nullopt, "General", MediaNoteTag::general, kCreated, kUpdated);
  EXPECT_FALSE(MediaNotesExportEntry(general).timecode.has_value());
  EXPECT_EQ(MediaNotesExportEntry(general).toMediaNote(), general);
}

TEST(MediaNotesExportEntry, ToMediaNoteReadsTimecode) {
  struct Row {
    std::optional<double> start;
    std::optional<std::string> timecode;
    std::optional<double> expected;
  };
  // The first timecode is 3600 + 2 * 60 + 3 + 0.5, with a comma as decimal separator. A numeric
  // start wins even when it is negative: -4 is raised to 0 and the 60 seconds of 1:00 are not
  // used. Text that cannot be read as a timecode, such as soon or -5, gives an untimed note, not
  // an error.
  const Row rows[] = {
      {std::nullopt, "01:02:03,5", 3723.5},
      {std::nullopt, "soon", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
      {12, "99:00", 12},
      {-4, "1:00", 0},
      {std::nullopt, "-5", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(entry(row.start, row.timecode).toMediaNote().timestampSeconds, row.expected)
        << row.timecode.value_or("<none>");
  }
  // The end is cleaned against the start the timecode gave.
  EXPECT_EQ(entry(std::nullopt, "0:10", 12).toMediaNote().endTimestampSeconds, 12.0);
  // 9 lies before the 10 seconds read from 0:10, so the end goes. With an unreadable timecode
  // there is no start to measure against, and the end goes too.
  EXPECT_FALSE(entry(std::nullopt, "0:10", 9).toMediaNote().endTimestampSeconds.has_value());
  EXPECT_FALSE(entry(std::nullopt, "never", 9).toMediaNote().endTimestampSeconds.has_value());
}

TEST(MediaNotesExportEntry, Coding) {
  const MediaNotesExportEntry full = entry(5, "00:05", 6);
  EXPECT_EQ(full.toJson(), nlohmann::json::parse(R"({"id": "1F0C2D9E-8A7B-4C6D-9E8F-0A1B2C3D4E5F",
      "timestampSeconds": 5, "endTimestampSeconds": 6, "timecode": "00:05", "tag": "important", "text": "Entry",
      "createdAt": "2024-05-01T12:00:00Z", "updatedAt": "2024-05-01T13:00:00Z"})"));
  EXPECT_EQ(MediaNotesExportEntry::fromJson(full.toJson()), full);

  const nlohmann::json general = entry(std::nullopt, std::nullopt).toJson();
  // The five are id, tag, text and the two dates; the absent times and timecode are omitted.
  EXPECT_EQ(general.size(), 5U);
  EXPECT_EQ(MediaNotesExportEntry::fromJson(general), entry(std::nullopt, std::nullopt));

  // Stored values are not cleaned by the decoder.
  nlohmann::json raw = full.toJson();
  raw["timestampSeconds"] = -7;
  // For an optional member, null reads the same as a missing key.
  raw["endTimestampSeconds"] = nullptr;
  const MediaNotesExportEntry stored = MediaNotesExportEntry::fromJson(raw);
  EXPECT_EQ(stored.timestampSeconds, -7.0);
  EXPECT_FALSE(stored.endTimestampSeconds.has_value());
}

TEST(MediaNotesExportEntry, StrictDecodingFailures) {
  const nlohmann::json full = entry(5, "00:05", 6).toJson();
  // Only these keys are required; an entry without times or timecode still decodes.
  for (const char* key : {"id", "tag", "text", "createdAt", "updatedAt"}) {
    nlohmann::json missing = full;
    missing.erase(key);
    EXPECT_THROW(MediaNotesExportEntry::fromJson(missing), platform::JsonDecodingError) << key;
  }
  // A null text is an error here, whereas the MediaNote decoder turns it into an empty string.
  const std::pair<const char*, nlohmann::json> wrong[] = {
      {"tag", "Todo"}, {"timecode", 5}, {"timestampSeconds", "5"}, {"text", nullptr}, {"updatedAt", "2024"},
  };
  for (const auto& [key, value] : wrong) {
    nlohmann::json changed = full;
    changed[key] = value;
    EXPECT_THROW(MediaNotesExportEntry::fromJson(changed), platform::JsonDecodingError) << key;
  }
}

}  // namespace
}  // namespace strevio
