/*
 * Holds the picture's rotation, flips, zoom and aspect, and moves them to and from JSON. The
 * public constructor rounds the rotation and limits the zoom, whereas fromJson keeps stored values
 * through the tagged constructor. A decoded config may thus hold any rotation or zoom until
 * clamped() is called, and the other methods must cope with that.
 */
#include "StrevioCore/Models/VideoTransformConfig.h"

#include <limits>

#include "Platform/Foundation/HashCombine.h"
#include "Platform/Json/JsonReader.h"

namespace strevio {

VideoTransformConfig::VideoTransformConfig(int64_t rotationDegrees, bool flipHorizontal, bool flipVertical, double zoom,
                                           VideoAspectRatioPreset aspectPreset)
    : rotationDegrees(normalizedRotation(rotationDegrees)),
      flipHorizontal(flipHorizontal),
      flipVertical(flipVertical),
      zoom(zoomRange.sanitized(zoom, 1)),
      aspectPreset(aspectPreset) {}

VideoTransformConfig::VideoTransformConfig(Unsanitised, int64_t rotationDegrees, bool flipHorizontal, bool flipVertical,
                                           double zoom, VideoAspectRatioPreset aspectPreset)
    : rotationDegrees(rotationDegrees),
      flipHorizontal(flipHorizontal),
      flipVertical(flipVertical),
      zoom(zoom),
      aspectPreset(aspectPreset) {}

const VideoTransformConfig& VideoTransformConfig::neutral() {
  static const VideoTransformConfig value(0, false, false, 1, VideoAspectRatioPreset::auto_);
  return value;
}

// Adding 45 and then dropping the remainder of 90 rounds to the nearest quarter turn. For example,
// -50 becomes 310, then 355, then 270.
int64_t VideoTransformConfig::normalizedRotation(int64_t degrees) {
  int64_t r = degrees % 360;  // truncating: the sign of the value
  // Moves the remainder into 0 to 359, so that the rounding below works on a non-negative number.
  if (r < 0) r += 360;
  r += 45;
  r -= r % 90;
  // Remainders from 315 to 359 round up to a full turn, which is the same as 0: 320 becomes 365,
  // then 360, then 0.
  return r == 360 ? 0 : r;
}

// Repeats the public constructor's rules on the current fields; a decoded rotation of 100 comes
// back as 90.
VideoTransformConfig VideoTransformConfig::clamped() const {
  return VideoTransformConfig(rotationDegrees, flipHorizontal, flipVertical, zoom, aspectPreset);
}

bool VideoTransformConfig::isDefault() const {
  // The rotation must be exactly 0, so a decoded 360 is not default until clamped. Only the zoom
  // has a tolerance: 1.0005 still counts as default.
  return rotationDegrees == 0 && !flipHorizontal && !flipVertical && zoom > 1 - 0.001 && zoom < 1 + 0.001 &&
         aspectPreset == VideoAspectRatioPreset::auto_;
}

void VideoTransformConfig::rotateClockwise90() {
  // Only a decoded, unsanitised rotation can come this close to the limit; reducing it first keeps the
  // sum in range and gives the same remainder for such a positive value.
  if (rotationDegrees > std::numeric_limits<int64_t>::max() - 90) {
    // The largest int64_t leaves 7 after the first remainder and ends as 97.
    rotationDegrees = (rotationDegrees % 360 + 90) % 360;
    return;
  }
  // 270 wraps to 0, while a decoded 45 becomes 135 and stays off the quarter turns.
  rotationDegrees = (rotationDegrees + 90) % 360;
}

nlohmann::json VideoTransformConfig::toJson() const {
  return nlohmann::json{{"rotationDegrees", rotationDegrees},
                        {"flipHorizontal", flipHorizontal},
                        {"flipVertical", flipVertical},
                        {"zoom", zoom},
                        {"aspectPreset", aspectPreset.toJson()}};
}

VideoTransformConfig VideoTransformConfig::fromJson(const nlohmann::json& value, const std::string& path) {
  platform::JsonObjectReader reader(value, path);
  const int64_t rotationDegrees = reader.requiredInt("rotationDegrees");
  const bool flipHorizontal = reader.requiredBool("flipHorizontal");
  const bool flipVertical = reader.requiredBool("flipVertical");
  const double zoom = reader.requiredDouble("zoom");
  const nlohmann::json* aspect = reader.raw("aspectPreset");
  // The pointer is dereferenced just below, so this relies on fail leaving by an exception.
  if (!aspect) reader.fail("aspectPreset", "required value is missing or null");
  const VideoAspectRatioPreset aspectPreset = VideoAspectRatioPreset::fromJson(*aspect, reader.keyPath("aspectPreset"));
  // The tag skips rounding and limiting, so a stored zoom of 5 stays 5.
  return VideoTransformConfig(Unsanitised{}, rotationDegrees, flipHorizontal, flipVertical, zoom, aspectPreset);
}

}  // namespace strevio

std::size_t std::hash<strevio::VideoTransformConfig>::operator()(
    const strevio::VideoTransformConfig& config) const noexcept {
  // Uses the same five fields as ==, without normalising: rotations 0 and 360 are different keys.
  std::size_t seed = std::hash<int64_t>{}(config.rotationDegrees);
  platform::hashCombine(seed, std::hash<bool>{}(config.flipHorizontal));
  platform::hashCombine(seed, std::hash<bool>{}(config.flipVertical));
  platform::hashCombine(seed, std::hash<double>{}(config.zoom));
  platform::hashCombine(seed, std::hash<strevio::VideoAspectRatioPreset>{}(config.aspectPreset));
  return seed;
}
