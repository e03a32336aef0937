#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace strevio {

// The JSON result of `strevio sub-info`.
struct SubtitleInfoPayload {
  bool ok = true;
  std::string path;
  std::string format;
  std::string languageCode;
  int64_t cueCount = 0;
  // The end of the last cue, rounded to milliseconds.
  double durationSpanSeconds = 0;
  std::string summary;

  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError when a key is missing or of the wrong type.
  static SubtitleInfoPayload fromJson(const nlohmann::json& value);

  friend bool operator==(const SubtitleInfoPayload&, const SubtitleInfoPayload&) = default;
};

}  // namespace strevio
