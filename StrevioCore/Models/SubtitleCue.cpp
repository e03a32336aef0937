/*
 * Builds subtitle cues, writes and reads them as JSON, and hashes them. The public constructor
 * repairs the times, while fromJson goes through the private tagged constructor, so a stored cue
 * returns exactly as it was written. The hash mixes the same five fields that equality compares,
 * so equal cues hash alike.
 */
#include "StrevioCore/Models/SubtitleCue.h"

#include <cmath>
#include <utility>

#include "Platform/Foundation/HashCombine.h"
#include "Platform/Json/JsonReader.h"

namespace strevio {

SubtitleCue::SubtitleCue(platform::Uuid id, int64_t index, double startTime, double endTime, std::string text)
    : index(index), startTime(startTime), endTime(endTime), text(std::move(text)), id_(id) {
  // The start is settled first because the end falls back on it: start -2 with end -1 becomes 0
  // and 0. Writing this-> reaches the members, which the parameters of the same names hide.
  if (!std::isfinite(this->startTime) || this->startTime < 0) this->startTime = 0;
  if (!std::isfinite(this->endTime)) this->endTime = this->startTime;
  if (this->endTime < this->startTime) this->endTime = this->startTime;
}

SubtitleCue::SubtitleCue(Unsanitised, platform::Uuid id, int64_t index, double startTime, double endTime,
                         std::string text)
    : index(index), startTime(startTime), endTime(endTime), text(std::move(text)), id_(id) {}

nlohmann::json SubtitleCue::toJson() const {
  return nlohmann::json{
      {"id", id_.uuidString()}, {"index", index}, {"startTime", startTime}, {"endTime", endTime}, {"text", text}};
}

SubtitleCue SubtitleCue::fromJson(const nlohmann::json& value, const std::string& path) {
  platform::JsonObjectReader reader(value, path);
  std::string idText = reader.requiredString("id");
  auto id = platform::Uuid::parse(idText);
  // fail has to leave the function, since id is dereferenced next.
  if (!id) reader.fail("id", "is not a UUID");
  return SubtitleCue(Unsanitised{}, *id, reader.requiredInt("index"), reader.requiredDouble("startTime"),
                     reader.requiredDouble("endTime"), reader.requiredString("text"));
}

}  // namespace strevio

std::size_t std::hash<strevio::SubtitleCue>::operator()(const strevio::SubtitleCue& cue) const noexcept {
  std::size_t seed = std::hash<platform::Uuid>{}(cue.id());
  platform::hashCombine(seed, std::hash<int64_t>{}(cue.index));
  platform::hashCombine(seed, std::hash<double>{}(cue.startTime));
  platform::hashCombine(seed, std::hash<double>{}(cue.endTime));
  platform::hashCombine(seed, std::hash<std::string>{}(cue.text));
  return seed;
}
