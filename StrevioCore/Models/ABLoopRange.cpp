/*
 * Builds A-B loop ranges, judges whether they can be looped and turns them into JSON and hash
 * values. The public constructor cleans each point on its own, while the decoder takes the tagged
 * private constructor and keeps the points as read. Code that receives a decoded range therefore
 * relies on isValid rather than on the points being in order or non-negative.
 */
#include "StrevioCore/Models/ABLoopRange.h"

#include <cmath>

#include "Platform/Foundation/HashCombine.h"
#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

std::optional<double> sanitizedPoint(std::optional<double> seconds) {
  if (!seconds) return std::nullopt;
  // The finiteness test also catches NaN, which a plain "< 0" would let through; -3 and NaN both
  // become 0.
  if (!std::isfinite(*seconds) || *seconds < 0) return 0.0;
  return seconds;
}

std::size_t hashPoint(const std::optional<double>& seconds) {
  // An absent point hashes to 0; the XOR keeps a present point whose own hash is 0 apart from it.
  return seconds ? std::hash<double>{}(*seconds) ^ 0x5bd1e995U : 0;
}

}  // namespace

ABLoopRange::ABLoopRange(std::optional<double> startSeconds, std::optional<double> endSeconds, bool isActive)
    : startSeconds(sanitizedPoint(startSeconds)), endSeconds(sanitizedPoint(endSeconds)), isActive(isActive) {}

ABLoopRange::ABLoopRange(Unsanitised, std::optional<double> startSeconds, std::optional<double> endSeconds,
                         bool isActive)
    : startSeconds(startSeconds), endSeconds(endSeconds), isActive(isActive) {}

bool ABLoopRange::isValid() const {
  // A start of 10 with an end of 10.05 fails, since 10.1 is not below 10.05; a NaN point fails
  // too.
  return startSeconds && endSeconds && *startSeconds + minimumSpanSeconds < *endSeconds;
}

nlohmann::json ABLoopRange::toJson() const {
  // An absent point is left out rather than written as null, and fromJson reads the missing key
  // back as absent.
  nlohmann::json object{{"isActive", isActive}};
  if (startSeconds) object["startSeconds"] = *startSeconds;
  if (endSeconds) object["endSeconds"] = *endSeconds;
  return object;
}

ABLoopRange ABLoopRange::fromJson(const nlohmann::json& value, const std::string& path) {
  platform::JsonObjectReader reader(value, path);
  const std::optional<double> startSeconds = reader.optionalDouble("startSeconds");
  const std::optional<double> endSeconds = reader.optionalDouble("endSeconds");
  const bool isActive = reader.requiredBool("isActive");
  return ABLoopRange(Unsanitised{}, startSeconds, endSeconds, isActive);
}

}  // namespace strevio

std::size_t std::hash<strevio::ABLoopRange>::operator()(const strevio::ABLoopRange& range) const noexcept {
  std::size_t seed = strevio::hashPoint(range.startSeconds);
  platform::hashCombine(seed, strevio::hashPoint(range.endSeconds));
  platform::hashCombine(seed, std::hash<bool>{}(range.isActive));
  return seed;
}
