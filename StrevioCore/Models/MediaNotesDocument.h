#pragma once
// The exported notes document of one media item.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Date.h"
#include "StrevioCore/Models/MediaNote.h"
#include "StrevioCore/Models/MediaNotesExportEntry.h"

namespace strevio {

struct MediaNotesDocument {
  // The duration is kept only when finite and positive; the notes are put in export order and turned into
  // entries.
  MediaNotesDocument(int64_t schemaVersion, std::string app, platform::Date exportedAt, std::string mediaTitle,
                     std::optional<double> mediaDurationSeconds, const std::vector<MediaNote>& notes);

  // The exporter writes 1; readers accept any value.
  int64_t schemaVersion;
  // The exporter writes "Strevio".
  std::string app;
  platform::Date exportedAt;
  std::string mediaTitle;
  std::optional<double> mediaDurationSeconds;
  std::vector<MediaNotesExportEntry> notes;

  nlohmann::json toJson() const;
  // Strict: every key but mediaDurationSeconds required; values kept as stored.
  // Throws platform::JsonDecodingError.
  static MediaNotesDocument fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const MediaNotesDocument&, const MediaNotesDocument&) = default;

 private:
  struct Stored {};
  MediaNotesDocument(Stored, int64_t schemaVersion, std::string app, platform::Date exportedAt, std::string mediaTitle,
                     std::optional<double> mediaDurationSeconds, std::vector<MediaNotesExportEntry> notes);
};

}  // namespace strevio
