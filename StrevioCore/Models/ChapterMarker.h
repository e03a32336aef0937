#pragma once
// One chapter of a media file, read from a chapter sidecar beside it.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Uuid.h"

namespace strevio {

class ChapterMarker {
 public:
  // The title is trimmed of white space and line breaks (it may end up empty); a non-finite or
  // negative start becomes 0; an end that is not finite or lies before the start is dropped (an end
  // equal to the start stays).
  ChapterMarker(platform::Uuid id, std::string title, double startTimeSeconds,
                std::optional<double> endTimeSeconds = std::nullopt);

  const platform::Uuid& id() const { return id_; }

  std::string title;
  double startTimeSeconds;
  std::optional<double> endTimeSeconds;

  // "endTimeSeconds" is left out when absent.
  nlohmann::json toJson() const;
  // "id", "title" and "startTimeSeconds" required, "endTimeSeconds" optional; values kept as stored.
  // Throws platform::JsonDecodingError.
  static ChapterMarker fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const ChapterMarker&, const ChapterMarker&) = default;

 private:
  struct Unsanitised {};
  ChapterMarker(Unsanitised, platform::Uuid id, std::string title, double startTimeSeconds,
                std::optional<double> endTimeSeconds);

  platform::Uuid id_;
};

}  // namespace strevio

template <>
struct std::hash<strevio::ChapterMarker> {
  std::size_t operator()(const strevio::ChapterMarker& marker) const noexcept;
};
