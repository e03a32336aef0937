#pragma once
// The geometry of the shown picture: quarter-turn rotation, flips, zoom and aspect.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "StrevioCore/Models/ClosedRange.h"
#include "StrevioCore/Models/VideoAspectRatioPreset.h"

namespace strevio {

struct VideoTransformConfig {
  // Rotation is rounded to the nearest quarter turn (half-way rounds up) into 0, 90, 180 or 270; zoom is
  // limited to 1...3, a non-finite zoom becomes 1. Flips and the aspect preset are kept.
  VideoTransformConfig(int64_t rotationDegrees, bool flipHorizontal, bool flipVertical, double zoom,
                       VideoAspectRatioPreset aspectPreset);

  static constexpr ClosedRange zoomRange{1, 3};
  static const VideoTransformConfig& neutral();

  int64_t rotationDegrees;
  bool flipHorizontal;
  bool flipVertical;
  double zoom;
  VideoAspectRatioPreset aspectPreset;

  VideoTransformConfig clamped() const;
  bool isDefault() const;
  // A quarter turn clockwise; steps 0, 90, 180, 270, 0 from a sanitised value and does not normalise.
  void rotateClockwise90();

  // The sanitised rotation: always 0, 90, 180 or 270.
  static int64_t normalizedRotation(int64_t degrees);

  nlohmann::json toJson() const;
  // Strict: all five keys required; values kept as stored (not clamped). Throws platform::JsonDecodingError.
  static VideoTransformConfig fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const VideoTransformConfig&, const VideoTransformConfig&) = default;

 private:
  struct Unsanitised {};
  VideoTransformConfig(Unsanitised, int64_t rotationDegrees, bool flipHorizontal, bool flipVertical, double zoom,
                       VideoAspectRatioPreset aspectPreset);
};

}  // namespace strevio

template <>
struct std::hash<strevio::VideoTransformConfig> {
  std::size_t operator()(const strevio::VideoTransformConfig& config) const noexcept;
};
