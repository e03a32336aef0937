#pragma once
// One note as written into an exported notes document, with the clock text of its start for human readers.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Uuid.h"
#include "StrevioCore/Models/MediaNote.h"
#include "StrevioCore/Models/MediaNoteTag.h"

namespace strevio {

struct MediaNotesExportEntry {
  // Values stored as given.
  MediaNotesExportEntry(platform::Uuid id, std::optional<double> timestampSeconds,
                        std::optional<double> endTimestampSeconds, std::optional<std::string> timecode,
                        MediaNoteTag tag, std::string text, platform::Date createdAt, platform::Date updatedAt);
  // Copies the note; the timecode is the clock text of its start.
  explicit MediaNotesExportEntry(const MediaNote& note);

  platform::Uuid id;
  std::optional<double> timestampSeconds;
  std::optional<double> endTimestampSeconds;
  std::optional<std::string> timecode;
  MediaNoteTag tag;
  std::string text;
  platform::Date createdAt;
  platform::Date updatedAt;

  // A missing start is read from the timecode (a present start wins); the times are then cleaned as by
  // the note's initialiser.
  MediaNote toMediaNote() const;

  nlohmann::json toJson() const;
  // Strict: id, tag, text, createdAt and updatedAt required; values kept as stored.
  // Throws platform::JsonDecodingError.
  static MediaNotesExportEntry fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const MediaNotesExportEntry&, const MediaNotesExportEntry&) = default;
};

}  // namespace strevio
