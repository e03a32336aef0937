/*
 * Keeps five colours as packed integers and converts one through tarnHexColor each time its
 * accessor is called, so no converted copy can fall out of step with its number. The fields stay
 * readable for code that wants the packed value, and equality compares those numbers.
 */
#pragma once
// The five packed colours the animated background paints with, darkest (abyss) to brightest (ambient lift).
#include <cstdint>

#include "TarnKit/Design/TarnHexColor.h"

namespace tarn {

struct TarnAtmospherePalette {
  uint32_t abyssHex = 0;
  uint32_t shadowHex = 0;
  uint32_t primaryBloomHex = 0;
  uint32_t secondaryBloomHex = 0;
  uint32_t ambientLiftHex = 0;

  constexpr platform::GraphicsColor abyss() const { return tarnHexColor(abyssHex); }
  constexpr platform::GraphicsColor shadow() const { return tarnHexColor(shadowHex); }
  constexpr platform::GraphicsColor primaryBloom() const { return tarnHexColor(primaryBloomHex); }
  constexpr platform::GraphicsColor secondaryBloom() const { return tarnHexColor(secondaryBloomHex); }
  constexpr platform::GraphicsColor ambientLift() const { return tarnHexColor(ambientLiftHex); }

  friend constexpr bool operator==(const TarnAtmospherePalette&, const TarnAtmospherePalette&) = default;
};

}  // namespace tarn
