/*
 * Holds the limits and colour rules of the dual subtitle style. The public constructor applies
 * them, and defaultStyle() and clamped() both go through it. fromJson uses the private tagged
 * constructor instead, so a decoded style may lie outside the limits until clamped() is called on
 * it. The fields are public and can be changed later without any check, which is another reason to
 * call clamped() before relying on the ranges.
 */
#include "StrevioCore/Models/DualSubtitleStyle.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Platform/Foundation/HashCombine.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UnicodeText.h"

namespace strevio {
namespace {

constexpr const char* kPrimaryFallback = "#FFFFFF";
constexpr const char* kSecondaryFallback = "#FFD166";

// std::clamp would hand NaN back unchanged, so non-finite values are caught first. They give the
// lower limit, so even positive infinity becomes 12, not 48.
double clampFontSize(double value) { return std::isfinite(value) ? std::clamp(value, 12.0, 48.0) : 12.0; }

// Negative values, including negative infinity, become 0 in the first step. NaN fails that
// comparison and is caught by the finite test together with positive infinity, so both give 0
// rather than the 0.95 limit.
double clampOpacity(double value) {
  if (value < 0) value = 0;
  if (!std::isfinite(value)) return 0;
  return std::min(value, 0.95);
}

double clampBottomPadding(double value) { return std::isfinite(value) ? std::clamp(value, 12.0, 200.0) : 12.0; }

}  // namespace

DualSubtitleStyle::DualSubtitleStyle(double fontSize, double glassBackdropOpacity, std::string primaryColorHex,
                                     std::string secondaryColorHex, double bottomPadding)
    : fontSize(clampFontSize(fontSize)),
      glassBackdropOpacity(clampOpacity(glassBackdropOpacity)),
      primaryColorHex(normalizeHex(primaryColorHex, kPrimaryFallback)),
      secondaryColorHex(normalizeHex(secondaryColorHex, kSecondaryFallback)),
      bottomPadding(clampBottomPadding(bottomPadding)) {}

DualSubtitleStyle::DualSubtitleStyle(Unclamped, double fontSize, double glassBackdropOpacity,
                                     std::string primaryColorHex, std::string secondaryColorHex, double bottomPadding)
    : fontSize(fontSize),
      glassBackdropOpacity(glassBackdropOpacity),
      primaryColorHex(std::move(primaryColorHex)),
      secondaryColorHex(std::move(secondaryColorHex)),
      bottomPadding(bottomPadding) {}

DualSubtitleStyle DualSubtitleStyle::defaultStyle() {
  return DualSubtitleStyle(22, 0.62, kPrimaryFallback, kSecondaryFallback, 56);
}

// Runs the current values through the public constructor again. A style already within the limits
// comes back equal, so repeated calls are harmless.
DualSubtitleStyle DualSubtitleStyle::clamped() const {
  return DualSubtitleStyle(fontSize, glassBackdropOpacity, primaryColorHex, secondaryColorHex, bottomPadding);
}

std::string DualSubtitleStyle::normalizeHex(std::string_view text, std::string_view fallback) {
  // Upper-casing comes before the digit test, which therefore only needs to accept A to F.
  std::string value = platform::UnicodeText::uppercased(platform::UnicodeText::trimmingWhitespaceAndNewlines(text));
  // Only one "#" is removed: " #ffd166 " ends as "#FFD166", while "##FFD166" keeps a "#", has
  // seven characters and gives the fallback. Short forms such as "#FFF" and eight-digit forms fail
  // the length test in the same way.
  if (!value.empty() && value.front() == '#') value.erase(0, 1);
  const bool isHex = value.size() == 6 && std::all_of(value.begin(), value.end(), [](char c) {
                       return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
                     });
  if (!isHex) return std::string(fallback);
  return "#" + value;
}

nlohmann::json DualSubtitleStyle::toJson() const {
  return nlohmann::json{{"fontSize", fontSize},
                        {"glassBackdropOpacity", glassBackdropOpacity},
                        {"primaryColorHex", primaryColorHex},
                        {"secondaryColorHex", secondaryColorHex},
                        {"bottomPadding", bottomPadding}};
}

DualSubtitleStyle DualSubtitleStyle::fromJson(const nlohmann::json& value, const std::string& path) {
  platform::JsonObjectReader reader(value, path);
  return DualSubtitleStyle(Unclamped{}, reader.requiredDouble("fontSize"),
                           reader.requiredDouble("glassBackdropOpacity"), reader.requiredString("primaryColorHex"),
                           reader.requiredString("secondaryColorHex"), reader.requiredDouble("bottomPadding"));
}

}  // namespace strevio

// Combines the five fields that equality compares. A field added to the struct joins the defaulted
// equality by itself, but has to be added here by hand.
std::size_t std::hash<strevio::DualSubtitleStyle>::operator()(const strevio::DualSubtitleStyle& style) const noexcept {
  std::size_t seed = std::hash<double>{}(style.fontSize);
  platform::hashCombine(seed, std::hash<double>{}(style.glassBackdropOpacity));
  platform::hashCombine(seed, std::hash<std::string>{}(style.primaryColorHex));
  platform::hashCombine(seed, std::hash<std::string>{}(style.secondaryColorHex));
  platform::hashCombine(seed, std::hash<double>{}(style.bottomPadding));
  return seed;
}
