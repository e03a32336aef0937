#pragma once
// A numbered TV channel: an interest query, a queue of videos with a position in it, the discovery
// page reached so far and the history of watched videos. Kept in the library document.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Uuid.h"
#include "StrevioCore/Models/TVVideoItem.h"

namespace strevio {

struct TVChannel {
  static constexpr int64_t maxWatchedHistoryCount = 250;

  // A number below 1 becomes 1; an absent icon is suggested from the name and the query, an absent
  // accent taken from the palette by number; negative positions and pages become 0; the history keeps
  // its newest 250 entries. Empty icon or accent texts stay empty.
  TVChannel(platform::Uuid id, int64_t channelNumber, std::string name, std::string interestQuery,
            std::optional<std::string> iconSymbol, std::optional<std::string> accentHex,
            std::vector<TVVideoItem> videos, int64_t currentVideoIndex, std::optional<platform::Date> lastRefreshedAt,
            int64_t discoveryPage, std::vector<std::string> watchedVideoIDs);

  // Assignments below are stored as written, not cleaned again.
  platform::Uuid id;
  int64_t channelNumber;
  std::string name;
  // Topics separated by commas, semicolons or line breaks.
  std::string interestQuery;
  // A system symbol name.
  std::string iconSymbol;
  // "#RRGGBB".
  std::string accentHex;
  std::vector<TVVideoItem> videos;
  // May point past either end of the queue; read it through normalizedVideoIndex().
  int64_t currentVideoIndex;
  std::optional<platform::Date> lastRefreshedAt;
  int64_t discoveryPage;
  // Oldest first.
  std::vector<std::string> watchedVideoIDs;

  // "%02d" of the number: 7 gives "07", 123 gives "123".
  std::string formattedNumber() const;

  // The current position wrapped into the queue (0 for an empty queue); -1 is the last video.
  int64_t normalizedVideoIndex() const;
  std::optional<TVVideoItem> currentVideo() const;
  // The next unwatched video after the current one, else simply the following one; absent for a queue
  // of fewer than two videos.
  std::optional<TVVideoItem> nextVideo() const;
  // The first position after `position` (wrapping, the position itself last) whose video is unwatched.
  std::optional<int64_t> nextUnwatchedIndex(int64_t position) const;
  int64_t unwatchedVideoCount() const;

  // Moves the id to the end of the history (adding it when new), keeping the newest 250; "" is ignored.
  void markVideoWatched(const std::string& videoID);

  // Every key but an absent lastRefreshedAt.
  nlohmann::json toJson() const;
  // Tolerant: a missing or null key takes its default (a fresh id, number 1, a suggested icon, the
  // palette accent, an empty queue and history, position and page 0, no refresh date), then the
  // initialiser's rules apply. A missing name or interestQuery, a value of the wrong type, an id that
  // is no UUID, a date in another form or a video that fails its own decoding throws
  // platform::JsonDecodingError.
  static TVChannel fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const TVChannel&, const TVChannel&) = default;
};

}  // namespace strevio
