#pragma once
// One video found on the video site: what a TV channel's queue holds.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Url/Url.h"

namespace strevio {

struct TVVideoItem {
  // Stores the values as given, except that a negative or non-finite duration becomes 0.
  TVVideoItem(std::string id, std::string title, std::string channelName, double durationSeconds,
              std::optional<std::string> thumbnailURLString = std::nullopt);

  // The video's identifier on the site (the `v` query item of its watch page).
  std::string id;
  std::string title;
  // The creator that published the video; may be empty.
  std::string channelName;
  // 0 or less means a live stream.
  double durationSeconds;
  std::optional<std::string> thumbnailURLString;

  // The site's watch page for the video; any id gives a valid address.
  platform::Url watchURL() const;
  // "LIVE" for 0 or less (or NaN), else the clock text.
  std::string formattedDuration() const;

  nlohmann::json toJson() const;
  // Strict: id, title, channelName and durationSeconds required; the duration is kept as stored.
  // Throws platform::JsonDecodingError.
  static TVVideoItem fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const TVVideoItem&, const TVVideoItem&) = default;

 private:
  struct Unsanitised {};
  TVVideoItem(Unsanitised, std::string id, std::string title, std::string channelName, double durationSeconds,
              std::optional<std::string> thumbnailURLString);
};

}  // namespace strevio
