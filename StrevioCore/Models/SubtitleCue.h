#pragma once
// One timed piece of subtitle text. Times are seconds.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Uuid.h"

namespace strevio {

class SubtitleCue {
 public:
  // Sanitises the times: a non-finite or negative start becomes 0; a non-finite end becomes the start;
  // an end before the start becomes the start. Index and text are kept as given (the text untrimmed).
  SubtitleCue(platform::Uuid id, int64_t index, double startTime, double endTime, std::string text);

  // Identity; kept through sorting, renumbering, retiming and tag stripping.
  const platform::Uuid& id() const { return id_; }

  // 1-based position in the track after normalisation; before it, the number read from the file.
  int64_t index;
  double startTime;
  double endTime;
  // Lines separated by "\n".
  std::string text;

  nlohmann::json toJson() const;
  // Strict: every key required, values stored as read (not sanitised). Throws platform::JsonDecodingError.
  static SubtitleCue fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const SubtitleCue&, const SubtitleCue&) = default;

 private:
  struct Unsanitised {};
  SubtitleCue(Unsanitised, platform::Uuid id, int64_t index, double startTime, double endTime, std::string text);

  platform::Uuid id_;
};

}  // namespace strevio

template <>
struct std::hash<strevio::SubtitleCue> {
  std::size_t operator()(const strevio::SubtitleCue& cue) const noexcept;
};
