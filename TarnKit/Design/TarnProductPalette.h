#pragma once
// The nine product palettes a host application passes to the kit's views: an accent, a three-stop ground
// gradient (also kept as the stored fractions of three decimals), an atmosphere palette and a default
// atmosphere.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Graphics/GraphicsColor.h"
#include "TarnKit/Design/TarnAtmospherePalette.h"
#include "TarnKit/Design/TarnBackgroundAtmosphere.h"

namespace tarn {

class TarnProductPalette {
 public:
  enum Case : uint8_t { deepViolet, deepCrimson, deepAmber, deepEmerald, deepCobalt, deepIndigo, deepAbyss, deepCoral, deepCyan };

  struct GroundStops {
    platform::GraphicsColor topLeft;
    platform::GraphicsColor middle;
    platform::GraphicsColor bottomRight;
  };
  struct RGB {
    double r = 0;
    double g = 0;
    double b = 0;
  };

  constexpr TarnProductPalette(Case value) : value_(value) {}  // NOLINT: a case converts implicitly
  constexpr operator Case() const { return value_; }

  static const std::array<TarnProductPalette, 9>& allCases();
  // Exactly the case names, case-sensitively.
  static std::optional<TarnProductPalette> fromRawValue(std::string_view raw);
  std::string_view rawValue() const;
  // A JSON string holding a raw value; anything else gives no palette (the decoding fails).
  static std::optional<TarnProductPalette> fromJson(const nlohmann::json& value);
  nlohmann::json toJson() const;

  platform::GraphicsColor accentColor() const;
  GroundStops groundStops() const;
  std::array<RGB, 3> rgbStops() const;  // top-left, middle, bottom-right
  TarnAtmospherePalette atmospherePalette() const;
  TarnBackgroundAtmosphere defaultAtmosphere() const;

 private:
  Case value_;
};

}  // namespace tarn

template <>
struct std::hash<tarn::TarnProductPalette> {
  std::size_t operator()(tarn::TarnProductPalette value) const noexcept {
    return std::hash<std::string_view>()(value.rawValue());
  }
};
