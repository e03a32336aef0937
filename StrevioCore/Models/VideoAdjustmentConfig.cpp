/*
 * Limits, compares and stores five picture settings. Every construction, including the one that
 * ends fromJson, goes through a single constructor that limits each field to its range, so a
 * decoded config starts in range. The fields are public and can leave their ranges afterwards;
 * clamped() brings them back by constructing anew.
 */
#include "StrevioCore/Models/VideoAdjustmentConfig.h"

#include "Platform/Foundation/HashCombine.h"
#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

constexpr double kBrightness = 0;
constexpr double kContrast = 1;
constexpr double kSaturation = 1;
constexpr double kGamma = 1;
constexpr double kSharpness = 0;

// Open interval around the neutral value, with both bounds computed as doubles: 1.001 is then outside.
bool nearNeutral(double value, double neutral) { return value > neutral - 0.001 && value < neutral + 0.001; }

}  // namespace

// For example, contrast 3 becomes 2 and a NaN contrast becomes 1.
VideoAdjustmentConfig::VideoAdjustmentConfig(double brightness, double contrast, double saturation, double gamma,
                                             double sharpness)
    : brightness(brightnessRange.sanitized(brightness, kBrightness)),
      contrast(contrastRange.sanitized(contrast, kContrast)),
      saturation(saturationRange.sanitized(saturation, kSaturation)),
      gamma(gammaRange.sanitized(gamma, kGamma)),
      sharpness(sharpnessRange.sanitized(sharpness, kSharpness)) {}

const VideoAdjustmentConfig& VideoAdjustmentConfig::neutral() {
  // Built on the first call and shared by all callers; C++ makes this initialisation thread-safe.
  static const VideoAdjustmentConfig value(kBrightness, kContrast, kSaturation, kGamma, kSharpness);
  return value;
}

VideoAdjustmentConfig VideoAdjustmentConfig::clamped() const {
  return VideoAdjustmentConfig(brightness, contrast, saturation, gamma, sharpness);
}

// Looser than ==: a brightness of 0.0005 counts as default here, yet such a config does not equal
// neutral().
bool VideoAdjustmentConfig::isDefault() const {
  return nearNeutral(brightness, kBrightness) && nearNeutral(contrast, kContrast) &&
         nearNeutral(saturation, kSaturation) && nearNeutral(gamma, kGamma) && nearNeutral(sharpness, kSharpness);
}

nlohmann::json VideoAdjustmentConfig::toJson() const {
  return nlohmann::json{{"brightness", brightness},
                        {"contrast", contrast},
                        {"saturation", saturation},
                        {"gamma", gamma},
                        {"sharpness", sharpness}};
}

VideoAdjustmentConfig VideoAdjustmentConfig::fromJson(const nlohmann::json& value, const std::string& path) {
  platform::JsonObjectReader reader(value, path);
  const double brightness = reader.doubleOr("brightness", kBrightness);
  const double contrast = reader.doubleOr("contrast", kContrast);
  const double saturation = reader.doubleOr("saturation", kSaturation);
  const double gamma = reader.doubleOr("gamma", kGamma);
  const double sharpness = reader.doubleOr("sharpness", kSharpness);
  // A stored contrast of 5 therefore loads as 2, and writing it out again does not restore the 5.
  return VideoAdjustmentConfig(brightness, contrast, saturation, gamma, sharpness);
}

}  // namespace strevio

std::size_t std::hash<strevio::VideoAdjustmentConfig>::operator()(
    const strevio::VideoAdjustmentConfig& config) const noexcept {
  // Covers the same five fields as ==. 0.0 and -0.0 compare equal, and std::hash gives them the
  // same hash, so equal configs hash alike.
  std::size_t seed = std::hash<double>{}(config.brightness);
  platform::hashCombine(seed, std::hash<double>{}(config.contrast));
  platform::hashCombine(seed, std::hash<double>{}(config.saturation));
  platform::hashCombine(seed, std::hash<double>{}(config.gamma));
  platform::hashCombine(seed, std::hash<double>{}(config.sharpness));
  return seed;
}
