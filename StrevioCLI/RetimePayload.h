#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace strevio {

// The JSON result of `strevio sub-retime` / `sub-convert`.
struct RetimePayload {
  bool ok = true;
  std::string inputPath;
  std::string outputPath;
  // The output format word as given ("srt", "vtt" or any other word, which writes SRT).
  std::string format;
  int64_t inputCueCount = 0;
  int64_t outputCueCount = 0;
  double offsetSeconds = 0;
  bool stripSDH = false;
  std::string summary;

  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError when a key is missing or of the wrong type.
  static RetimePayload fromJson(const nlohmann::json& value);

  friend bool operator==(const RetimePayload&, const RetimePayload&) = default;
};

}  // namespace strevio
