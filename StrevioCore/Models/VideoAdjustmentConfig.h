#pragma once
// Picture adjustments; each neutral value leaves the picture unchanged.
#include <cstddef>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "StrevioCore/Models/ClosedRange.h"

namespace strevio {

struct VideoAdjustmentConfig {
  // Finite values are limited to their ranges; a non-finite value becomes the field's neutral value.
  VideoAdjustmentConfig(double brightness, double contrast, double saturation, double gamma, double sharpness);

  static constexpr ClosedRange brightnessRange{-0.5, 0.5};
  static constexpr ClosedRange contrastRange{0.5, 2};
  static constexpr ClosedRange saturationRange{0, 2};
  static constexpr ClosedRange gammaRange{0.5, 2};
  static constexpr ClosedRange sharpnessRange{0, 1.5};

  // Brightness 0, contrast 1, saturation 1, gamma 1, sharpness 0.
  static const VideoAdjustmentConfig& neutral();

  double brightness;
  double contrast;
  double saturation;
  double gamma;
  double sharpness;

  VideoAdjustmentConfig clamped() const;
  // Every field lies strictly within 0.001 of its neutral value.
  bool isDefault() const;

  nlohmann::json toJson() const;
  // Tolerant: a missing or null key takes its neutral value; everything is then clamped.
  // A wrong type throws platform::JsonDecodingError.
  static VideoAdjustmentConfig fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const VideoAdjustmentConfig&, const VideoAdjustmentConfig&) = default;
};

}  // namespace strevio

template <>
struct std::hash<strevio::VideoAdjustmentConfig> {
  std::size_t operator()(const strevio::VideoAdjustmentConfig& config) const noexcept;
};
