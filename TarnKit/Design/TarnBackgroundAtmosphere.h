#pragma once
// How the animated background is composed: `automatic` asks for a composition to be chosen, the other five
// are the compositions the composer lays out.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tarn {

class TarnProductPalette;

class TarnBackgroundAtmosphere {
 public:
  enum Case : uint8_t { automatic, sidebarBloom, auroraCanopy, horizonDrift, cornerSanctuary, stageSpotlight };

  constexpr TarnBackgroundAtmosphere(Case value) : value_(value) {}  // NOLINT: a case converts implicitly
  constexpr operator Case() const { return value_; }

  static const std::array<TarnBackgroundAtmosphere, 6>& allCases();
  // The five cases other than automatic, in declaration order.
  static const std::array<TarnBackgroundAtmosphere, 5>& concreteCases();
  // Exactly the case names, case-sensitively.
  static std::optional<TarnBackgroundAtmosphere> fromRawValue(std::string_view raw);
  std::string_view rawValue() const;
  // A JSON string holding a raw value; anything else gives no value (the decoding fails).
  static std::optional<TarnBackgroundAtmosphere> fromJson(const nlohmann::json& value);
  nlohmann::json toJson() const;

  // A concrete atmosphere stays; automatic becomes the one the maker's bundle identifier hashes to, else the
  // palette's default. Never automatic.
  TarnBackgroundAtmosphere resolved(TarnProductPalette palette, std::optional<std::string_view> bundleIdentifier) const;

  // 64-bit FNV-1a of the bytes.
  static uint64_t fnv1a64(std::string_view text);

 private:
  Case value_;
};

}  // namespace tarn

template <>
struct std::hash<tarn::TarnBackgroundAtmosphere> {
  std::size_t operator()(tarn::TarnBackgroundAtmosphere value) const noexcept {
    return std::hash<std::string_view>()(value.rawValue());
  }
};
