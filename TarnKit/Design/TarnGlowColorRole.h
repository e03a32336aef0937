/*
 * Wraps a small enum in a value type that converts to and from its cases, so a role works in a
 * switch and still has methods. The palette lookup and the hash both build on the case it holds.
 */
#pragma once
// Which colour of the atmosphere palette a glow lobe paints with.
#include <cstdint>
#include <string_view>

#include "TarnKit/Design/TarnAtmospherePalette.h"

namespace tarn {

class TarnGlowColorRole {
 public:
  enum Case : uint8_t { primaryBloom, secondaryBloom, ambientLift, abyssShadow };

  constexpr TarnGlowColorRole(Case value) : value_(value) {}  // NOLINT: a case converts implicitly
  constexpr operator Case() const { return value_; }

  constexpr std::string_view rawValue() const {
    switch (value_) {
      case primaryBloom: return "primaryBloom";
      case secondaryBloom: return "secondaryBloom";
      case ambientLift: return "ambientLift";
      case abyssShadow: return "abyssShadow";
    }
    // Reached only when a value outside the four cases was cast in.
    return {};
  }
  constexpr uint32_t hex(const TarnAtmospherePalette& palette) const {
    switch (value_) {
      case primaryBloom: return palette.primaryBloomHex;
      case secondaryBloom: return palette.secondaryBloomHex;
      case ambientLift: return palette.ambientLiftHex;
      // The shadow role reads the palette's abyssHex, the one field not named after its case.
      case abyssShadow: return palette.abyssHex;
    }
    return 0;
  }

 private:
  Case value_;
};

}  // namespace tarn

// Equal roles have equal names, so hashing the name agrees with equality.
template <>
struct std::hash<tarn::TarnGlowColorRole> {
  std::size_t operator()(tarn::TarnGlowColorRole value) const noexcept {
    return std::hash<std::string_view>()(value.rawValue());
  }
};
