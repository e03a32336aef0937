#pragma once
// The look of the two-line subtitle overlay that shows a primary and a secondary track at once.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace strevio {

struct DualSubtitleStyle {
  // Applies the clamps: font size 12...48, backdrop opacity 0...0.95, bottom padding 12...200, colours
  // normalised to "#RRGGBB" with the fallbacks "#FFFFFF" and "#FFD166".
  DualSubtitleStyle(double fontSize, double glassBackdropOpacity, std::string primaryColorHex,
                    std::string secondaryColorHex, double bottomPadding);

  // Font size 22, opacity 0.62, "#FFFFFF" and "#FFD166", bottom padding 56.
  static DualSubtitleStyle defaultStyle();

  double fontSize;
  double glassBackdropOpacity;
  std::string primaryColorHex;
  std::string secondaryColorHex;
  double bottomPadding;

  DualSubtitleStyle clamped() const;

  // Trimmed, upper-cased, one leading "#" dropped; six hexadecimal digits give "#" and the digits,
  // anything else gives the fallback unchanged.
  static std::string normalizeHex(std::string_view text, std::string_view fallback);

  nlohmann::json toJson() const;
  // All five keys required; values stored as read (not clamped). Throws platform::JsonDecodingError.
  static DualSubtitleStyle fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const DualSubtitleStyle&, const DualSubtitleStyle&) = default;

 private:
  struct Unclamped {};
  DualSubtitleStyle(Unclamped, double fontSize, double glassBackdropOpacity, std::string primaryColorHex,
                    std::string secondaryColorHex, double bottomPadding);
};

}  // namespace strevio

template <>
struct std::hash<strevio::DualSubtitleStyle> {
  std::size_t operator()(const strevio::DualSubtitleStyle& style) const noexcept;
};
