#pragma once
// A named, language-tagged list of cues with its source format, display offset and source file.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Uuid.h"
#include "Platform/Url/Url.h"
#include "StrevioCore/Models/SubtitleCue.h"
#include "StrevioCore/Models/SubtitleFormat.h"

namespace strevio {

class SubtitleTrack {
 public:
  // Sorts the cues stably by start time, then index; a non-finite offset becomes 0. The cues themselves
  // are not re-sanitised.
  SubtitleTrack(platform::Uuid id, std::string name, std::string languageCode, SubtitleFormat format,
                std::vector<SubtitleCue> cues, double offsetSeconds = 0,
                std::optional<platform::Url> sourceURL = std::nullopt);

  const platform::Uuid& id() const { return id_; }

  // For a file, its name without the last extension.
  std::string name;
  // "und" when undetermined.
  std::string languageCode;
  SubtitleFormat format;
  std::vector<SubtitleCue> cues;
  // At playback time t the cue lookup uses t minus this offset.
  double offsetSeconds;
  std::optional<platform::Url> sourceURL;

  nlohmann::json toJson() const;
  // Strict: every key but sourceURL required; values stored as read (cues not sorted).
  // Throws platform::JsonDecodingError.
  static SubtitleTrack fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const SubtitleTrack&, const SubtitleTrack&) = default;

 private:
  struct Unsanitised {};
  SubtitleTrack(Unsanitised, platform::Uuid id, std::string name, std::string languageCode, SubtitleFormat format,
                std::vector<SubtitleCue> cues, double offsetSeconds, std::optional<platform::Url> sourceURL);

  platform::Uuid id_;
};

// The cue order used everywhere: stable, by start time ascending, then index ascending.
// A NaN start (possible only in values changed directly) sorts after every number, so the order stays strict.
bool cueOrderLess(const SubtitleCue& a, const SubtitleCue& b);
void sortCuesInTrackOrder(std::vector<SubtitleCue>& cues);

}  // namespace strevio

template <>
struct std::hash<strevio::SubtitleTrack> {
  std::size_t operator()(const strevio::SubtitleTrack& track) const noexcept;
};
