#pragma once
// A short text a user attaches to a moment or span of a media item (timestamped) or to the whole item
// (general). Kept per media item in the library document.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Uuid.h"
#include "StrevioCore/Models/MediaNoteTag.h"

namespace strevio {

struct MediaNote {
  // Cleans the times: a non-finite start becomes absent, a negative one 0; the end is kept only when it is
  // finite and strictly after a present start. The text is kept exactly as given.
  MediaNote(platform::Uuid id, std::optional<double> timestampSeconds, std::optional<double> endTimestampSeconds,
            std::string text, MediaNoteTag tag, platform::Date createdAt, platform::Date updatedAt);

  platform::Uuid id;
  // Absent for a general note.
  std::optional<double> timestampSeconds;
  // Absent for a note at a single moment.
  std::optional<double> endTimestampSeconds;
  std::string text;
  MediaNoteTag tag;
  platform::Date createdAt;
  platform::Date updatedAt;

  bool isTimestamped() const { return timestampSeconds.has_value(); }
  // Clock text of the start; absent for a general note.
  std::optional<std::string> formattedTimecode() const;

  nlohmann::json toJson() const;
  // Tolerant: a missing or null id is fresh, text empty, tag general, createdAt now, updatedAt the createdAt;
  // the times are cleaned as by the initialiser. A wrong type or an unknown tag throws
  // platform::JsonDecodingError.
  static MediaNote fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const MediaNote&, const MediaNote&) = default;
};

}  // namespace strevio
