/*
 * Converts atmospheres to and from text and JSON, and turns automatic into a concrete composition.
 * The name table is indexed by the enum's numeric value in both directions, so its order must
 * match the declaration. A choice made from the bundle identifier depends only on its normalised
 * text and a fixed hash, so it is the same on every launch.
 */
#include "TarnKit/Design/TarnBackgroundAtmosphere.h"

#include <nlohmann/json.hpp>

#include "Platform/Text/UnicodeText.h"
#include "TarnKit/Design/TarnProductPalette.h"

namespace tarn {

namespace {
constexpr std::array<std::string_view, 6> kRawValues = {"automatic",    "sidebarBloom",    "auroraCanopy",
                                                        "horizonDrift", "cornerSanctuary", "stageSpotlight"};
}

const std::array<TarnBackgroundAtmosphere, 6>& TarnBackgroundAtmosphere::allCases() {
  static const std::array<TarnBackgroundAtmosphere, 6> cases = {automatic,    sidebarBloom,    auroraCanopy,
                                                                horizonDrift, cornerSanctuary, stageSpotlight};
  return cases;
}

const std::array<TarnBackgroundAtmosphere, 5>& TarnBackgroundAtmosphere::concreteCases() {
  static const std::array<TarnBackgroundAtmosphere, 5> cases = {sidebarBloom, auroraCanopy, horizonDrift,
                                                                cornerSanctuary, stageSpotlight};
  return cases;
}

std::optional<TarnBackgroundAtmosphere> TarnBackgroundAtmosphere::fromRawValue(std::string_view raw) {
  for (std::size_t i = 0; i < kRawValues.size(); ++i)
    if (kRawValues[i] == raw) return TarnBackgroundAtmosphere(static_cast<Case>(i));
  return std::nullopt;
}

std::string_view TarnBackgroundAtmosphere::rawValue() const { return kRawValues[value_]; }

std::optional<TarnBackgroundAtmosphere> TarnBackgroundAtmosphere::fromJson(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  return fromRawValue(value.get_ref<const std::string&>());
}

nlohmann::json TarnBackgroundAtmosphere::toJson() const { return std::string(rawValue()); }

uint64_t TarnBackgroundAtmosphere::fnv1a64(std::string_view text) {
  uint64_t hash = 0xCBF29CE484222325ULL;
  for (char c : text) {
    // The cast stops a byte above 0x7F from being sign-extended where char is signed, which would
    // alter the upper bits of the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ULL;
  }
  return hash;
}

TarnBackgroundAtmosphere TarnBackgroundAtmosphere::resolved(TarnProductPalette palette,
                                                            std::optional<std::string_view> bundleIdentifier) const {
  if (value_ != automatic) return *this;
  if (bundleIdentifier) {
    // Trimming and lowercasing precede both the prefix test and the hash, so " Com.Veyra.Notes"
    // and "com.veyra.notes" get the same atmosphere.
    const std::string lowered =
        platform::UnicodeText::lowercased(platform::UnicodeText::trimmingWhitespaceAndNewlines(*bundleIdentifier));
    // The remainder is 0 to 4 and indexes the five concrete cases, so automatic cannot come out;
    // reordering those cases would change what applications get.
    if (lowered.starts_with("com.veyra.") || lowered.starts_with("dev.veyra."))
      return concreteCases()[fnv1a64(lowered) % 5];
  }
  return palette.defaultAtmosphere();
}

}  // namespace tarn
