/*
 * Defines the cue order and gives tracks their construction, JSON form and hash. The public
 * constructor repairs the offset and sorts the cues, whereas fromJson uses the private tagged
 * constructor and keeps the order and offset found in the document. The cue vector is public and
 * is not sorted again after a change, so code that adds or retimes cues must call
 * sortCuesInTrackOrder if it relies on the order. Equality follows the vector as it stands: the
 * same cues in another order make a different track.
 */
#include "StrevioCore/Models/SubtitleTrack.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Platform/Foundation/HashCombine.h"
#include "Platform/Json/JsonReader.h"

namespace strevio {

bool cueOrderLess(const SubtitleCue& a, const SubtitleCue& b) {
  // Comparisons with NaN are false, so without this step a NaN start would tie with both 1 and 2
  // although 1 comes before 2. That breaks the strict weak ordering the standard sort requires.
  const bool aNaN = std::isnan(a.startTime);
  const bool bNaN = std::isnan(b.startTime);
  // With exactly one NaN the number goes first: 5 against NaN gives true, NaN against 5 gives
  // false.
  if (aNaN != bNaN) return bNaN;
  if (!aNaN) {
    if (a.startTime < b.startTime) return true;
    if (b.startTime < a.startTime) return false;
  }
  // Decides between equal starts, or two NaN starts: of two cues at 3 seconds with indices 8 and
  // 2, the one with index 2 comes first.
  return a.index < b.index;
}

void sortCuesInTrackOrder(std::vector<SubtitleCue>& cues) {
  // Files are almost always in order already; checking first saves the merge sort's buffer.
  if (std::is_sorted(cues.begin(), cues.end(), cueOrderLess)) return;
  // Stability matters for cues that tie in both start and index: they keep the order in which they
  // came.
  std::stable_sort(cues.begin(), cues.end(), cueOrderLess);
}

SubtitleTrack::SubtitleTrack(platform::Uuid id, std::string name, std::string languageCode, SubtitleFormat format,
                             std::vector<SubtitleCue> cues, double offsetSeconds,
                             std::optional<platform::Url> sourceURL)
    : name(std::move(name)),
      languageCode(std::move(languageCode)),
      format(format),
      cues(std::move(cues)),
      offsetSeconds(std::isfinite(offsetSeconds) ? offsetSeconds : 0),
      sourceURL(std::move(sourceURL)),
      id_(id) {
  // The parameter has been moved from by now, so this-> is needed to sort the member and not the
  // emptied argument.
  sortCuesInTrackOrder(this->cues);
}

SubtitleTrack::SubtitleTrack(Unsanitised, platform::Uuid id, std::string name, std::string languageCode,
                             SubtitleFormat format, std::vector<SubtitleCue> cues, double offsetSeconds,
                             std::optional<platform::Url> sourceURL)
    : name(std::move(name)),
      languageCode(std::move(languageCode)),
      format(format),
      cues(std::move(cues)),
      offsetSeconds(offsetSeconds),
      sourceURL(std::move(sourceURL)),
      id_(id) {}

nlohmann::json SubtitleTrack::toJson() const {
  nlohmann::json cueArray = nlohmann::json::array();
  for (const auto& cue : cues) cueArray.push_back(cue.toJson());
  nlohmann::json object{{"id", id_.uuidString()},       {"name", name},
                        {"languageCode", languageCode}, {"format", format.toJson()},
                        {"cues", std::move(cueArray)},  {"offsetSeconds", offsetSeconds}};
  // An absent source leaves the key out instead of writing null, which fromJson accepts as no
  // source.
  if (sourceURL) object["sourceURL"] = sourceURL->absoluteString();
  return object;
}

SubtitleTrack SubtitleTrack::fromJson(const nlohmann::json& value, const std::string& path) {
  platform::JsonObjectReader reader(value, path);
  auto id = platform::Uuid::parse(reader.requiredString("id"));
  if (!id) reader.fail("id", "is not a UUID");
  std::string name = reader.requiredString("name");
  std::string languageCode = reader.requiredString("languageCode");
  const nlohmann::json* formatValue = reader.raw("format");
  if (!formatValue) reader.fail("format", "is missing");
  // Passing the full key path lets a format error name its place inside the larger document.
  SubtitleFormat format = SubtitleFormat::fromJson(*formatValue, reader.keyPath("format"));
  std::vector<SubtitleCue> cues =
      reader.requiredArrayOf<SubtitleCue>("cues", [](const nlohmann::json& element, const std::string& elementPath) {
        return SubtitleCue::fromJson(element, elementPath);
      });
  double offsetSeconds = reader.requiredDouble("offsetSeconds");
  std::optional<platform::Url> sourceURL;
  // Absence is allowed, but text that is present and does not parse is an error and is not quietly
  // dropped.
  if (auto text = reader.optionalString("sourceURL")) {
    sourceURL = platform::Url::parse(*text);
    if (!sourceURL) reader.fail("sourceURL", "is not a URL");
  }
  return SubtitleTrack(Unsanitised{}, *id, std::move(name), std::move(languageCode), format, std::move(cues),
                       offsetSeconds, std::move(sourceURL));
}

}  // namespace strevio

std::size_t std::hash<strevio::SubtitleTrack>::operator()(const strevio::SubtitleTrack& track) const noexcept {
  std::size_t seed = std::hash<platform::Uuid>{}(track.id());
  platform::hashCombine(seed, std::hash<std::string>{}(track.name));
  platform::hashCombine(seed, std::hash<std::string>{}(track.languageCode));
  platform::hashCombine(seed, std::hash<strevio::SubtitleFormat>{}(track.format));
  // The count goes in ahead of the cues, and a presence flag ahead of the optional URL, to set
  // these variable parts apart from their neighbours. Hashing visits each cue and its text, so its
  // cost grows with the track.
  platform::hashCombine(seed, track.cues.size());
  for (const auto& cue : track.cues) platform::hashCombine(seed, std::hash<strevio::SubtitleCue>{}(cue));
  platform::hashCombine(seed, std::hash<double>{}(track.offsetSeconds));
  platform::hashCombine(seed, track.sourceURL.has_value());
  if (track.sourceURL) platform::hashCombine(seed, std::hash<std::string>{}(track.sourceURL->absoluteString()));
  return seed;
}
