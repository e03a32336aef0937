#pragma once
// One channel of an IPTV list (extended M3U or PLS), as the playlist parser reads it.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Uuid.h"
#include "Platform/Url/Url.h"
#include "StrevioCore/Models/StrevioMediaItem.h"

namespace strevio {

class M3UChannelItem {
 public:
  // The title is trimmed of white space and line breaks (it may end up empty); the group likewise, and
  // a blank group becomes absent. The other values are stored as given.
  M3UChannelItem(platform::Uuid id, std::string title, platform::Url url,
                 std::optional<std::string> groupTitle = std::nullopt,
                 std::optional<platform::Url> logoURL = std::nullopt,
                 std::optional<double> durationSeconds = std::nullopt);

  // A fresh random value for every parsed entry: two readings of one list give different identities.
  const platform::Uuid& id() const { return id_; }

  std::string title;
  platform::Url url;
  std::optional<std::string> groupTitle;
  // http or https only.
  std::optional<platform::Url> logoURL;
  // Absent when not given or not positive.
  std::optional<double> durationSeconds;

  // A new media item for playing the channel: titled "[group] title" when there is a group, a stream
  // unless the address is a file, with the channel's duration or 0.
  StrevioMediaItem toStrevioMediaItem() const;

  // The three optional keys are left out when absent.
  nlohmann::json toJson() const;
  // "id", "title" and "url" required; the optional keys may be missing; values kept as stored.
  // Throws platform::JsonDecodingError.
  static M3UChannelItem fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const M3UChannelItem&, const M3UChannelItem&) = default;

 private:
  struct Unsanitised {};
  M3UChannelItem(Unsanitised, platform::Uuid id, std::string title, platform::Url url,
                 std::optional<std::string> groupTitle, std::optional<platform::Url> logoURL,
                 std::optional<double> durationSeconds);

  platform::Uuid id_;
};

}  // namespace strevio

template <>
struct std::hash<strevio::M3UChannelItem> {
  std::size_t operator()(const strevio::M3UChannelItem& channel) const noexcept;
};
