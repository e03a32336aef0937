#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace strevio {

// One channel in the JSON result of `strevio m3u-list`.
struct ChannelRow {
  std::string title;
  // The channel's location as an absolute URL string.
  std::string url;
  // The channel's group title; the key is left out when there is none.
  std::optional<std::string> group;

  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError when a required key is missing or a key has the wrong type.
  static ChannelRow fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const ChannelRow&, const ChannelRow&) = default;
};

}  // namespace strevio
