/*
 * Builds, stores and hashes chapter markers. Values passed to the public constructor are cleaned
 * first, while fromJson takes the private tagged constructor and keeps what was stored, so a
 * document survives a round trip unchanged. Equality and hash cover the same fields, id included,
 * so two markers with equal times and titles but different ids are distinct.
 */
#include "StrevioCore/Models/ChapterMarker.h"

#include <cmath>
#include <utility>

#include "Platform/Foundation/HashCombine.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Text/TextScanning.h"
#include "StrevioCore/Models/RecordCoding.h"

namespace strevio {
namespace {

double cleanedStart(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return 0;
  return seconds;
}

// Expects a start that is already cleaned. The finite test also rejects NaN, which the comparison
// with the start would let through.
std::optional<double> cleanedEnd(std::optional<double> end, double start) {
  if (!end || !std::isfinite(*end) || *end < start) return std::nullopt;
  return end;
}

}  // namespace

// The end is checked against the cleaned member, not the parameter of the same name, hence this->.
// That works because startTimeSeconds is declared before endTimeSeconds and so is initialised
// first. With start -5 and end -2, the start becomes 0 and the end is dropped.
ChapterMarker::ChapterMarker(platform::Uuid id, std::string title, double startTimeSeconds,
                             std::optional<double> endTimeSeconds)
    : title(platform::TextScanning::trimWhitespaceAndNewlines(title)),
      startTimeSeconds(cleanedStart(startTimeSeconds)),
      endTimeSeconds(cleanedEnd(endTimeSeconds, this->startTimeSeconds)),
      id_(id) {}

ChapterMarker::ChapterMarker(Unsanitised, platform::Uuid id, std::string title, double startTimeSeconds,
                             std::optional<double> endTimeSeconds)
    : title(std::move(title)), startTimeSeconds(startTimeSeconds), endTimeSeconds(endTimeSeconds), id_(id) {}

nlohmann::json ChapterMarker::toJson() const {
  nlohmann::json json{{"id", id_.uuidString()}, {"title", title}, {"startTimeSeconds", startTimeSeconds}};
  if (endTimeSeconds) json["endTimeSeconds"] = *endTimeSeconds;
  return json;
}

ChapterMarker ChapterMarker::fromJson(const nlohmann::json& value, const std::string& path) {
  platform::JsonObjectReader reader(value, path);
  const platform::Uuid id = RecordCoding::requiredUuid(reader, "id");
  std::string title = reader.requiredString("title");
  const double startTimeSeconds = reader.requiredDouble("startTimeSeconds");
  const std::optional<double> endTimeSeconds = reader.optionalDouble("endTimeSeconds");
  return ChapterMarker(Unsanitised{}, id, std::move(title), startTimeSeconds, endTimeSeconds);
}

}  // namespace strevio

std::size_t std::hash<strevio::ChapterMarker>::operator()(const strevio::ChapterMarker& marker) const noexcept {
  std::size_t seed = std::hash<platform::Uuid>{}(marker.id());
  platform::hashCombine(seed, std::hash<std::string>{}(marker.title));
  platform::hashCombine(seed, std::hash<double>{}(marker.startTimeSeconds));
  platform::hashCombine(seed, std::hash<std::optional<double>>{}(marker.endTimeSeconds));
  return seed;
}
