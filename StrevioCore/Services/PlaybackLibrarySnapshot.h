#pragma once
// The whole library as one value, and its document form "library.json": one pretty-printed JSON object
// with the seven members below, names sorted at every level.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "StrevioCore/Models/MediaBookmark.h"
#include "StrevioCore/Models/MediaNote.h"
#include "StrevioCore/Models/StrevioMediaItem.h"
#include "StrevioCore/Models/StrevioSettings.h"
#include "StrevioCore/Models/TVChannel.h"

namespace strevio {

struct PlaybackLibrarySnapshot {
  // The default library.
  PlaybackLibrarySnapshot() = default;
  PlaybackLibrarySnapshot(std::vector<StrevioMediaItem> playlist, std::map<std::string, double> resumePositions,
                          std::vector<StrevioMediaItem> recentItems, StrevioSettings settings,
                          std::map<std::string, std::vector<MediaBookmark>> bookmarksByMedia,
                          std::map<std::string, std::vector<MediaNote>> notesByMedia,
                          std::vector<TVChannel> tvChannels);

  // In play order.
  std::vector<StrevioMediaItem> playlist;
  // Media key to seconds.
  std::map<std::string, double> resumePositions;
  // Newest first.
  std::vector<StrevioMediaItem> recentItems;
  StrevioSettings settings;
  // Media key to the medium's bookmarks, ascending by time.
  std::map<std::string, std::vector<MediaBookmark>> bookmarksByMedia;
  // Media key to the medium's notes, in note order.
  std::map<std::string, std::vector<MediaNote>> notesByMedia;
  std::vector<TVChannel> tvChannels;

  // All seven members, empty ones included.
  nlohmann::json toJson() const;
  // A member that is absent or null takes its default; a present one is decoded with its records' own
  // rules. Media keys that are the same text under canonical equivalence are stored once, in composed
  // form (NFC): their lists are joined, and of two resume positions the later one in key order is kept.
  // Throws platform::JsonDecodingError.
  static PlaybackLibrarySnapshot fromJson(const nlohmann::json& value);

  // The document's bytes: pretty-printed, names sorted. Throws platform::JsonEncodingError (a non-finite
  // number anywhere in the library).
  std::string encodeDocument() const;
  // Nothing when the bytes are not JSON, not an object, or any member or record fails to decode.
  // Never throws.
  static std::optional<PlaybackLibrarySnapshot> decodeDocument(std::string_view bytes);

  friend bool operator==(const PlaybackLibrarySnapshot&, const PlaybackLibrarySnapshot&) = default;
};

}  // namespace strevio
