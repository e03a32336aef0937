/*
 * Keeps the colours and defaults of the nine palettes in one constant table and answers each query
 * by indexing it with the enum value. The row order must therefore match the order of Case:
 * swapping two rows would silently give each palette the other's name and colours. Text and JSON
 * go the opposite way, searching the table for a name and turning the row number into a case.
 */
#include "TarnKit/Design/TarnProductPalette.h"

#include <nlohmann/json.hpp>

namespace tarn {

namespace {

struct PaletteRow {
  // This is both the raw value and the JSON form, so renaming it makes previously saved values
  // fail to decode; std::hash is computed from it too.
  std::string_view name;
  uint32_t accent;
  std::array<uint32_t, 3> ground;
  // Each fraction is a ground channel divided by 255, to three decimals: 0x46 in deepViolet's
  // first stop is 70, and 70 / 255 gives 0.275. A change to ground needs the matching change here.
  std::array<TarnProductPalette::RGB, 3> rgb;
  TarnAtmospherePalette atmosphere;
  TarnBackgroundAtmosphere::Case defaultAtmosphere;
};

using A = TarnBackgroundAtmosphere;
// The rgb fractions are stored values, not recomputed from the packed ground stops.
constexpr std::array<PaletteRow, 9> kRows = {{
    {"deepViolet", 0xA98BFF, {0x462A7D, 0x311F59, 0x1D133B},
     {{{0.275, 0.165, 0.49}, {0.192, 0.122, 0.349}, {0.114, 0.075, 0.231}}},
     {0x0B061C, 0x160D33, 0x6E1FA0, 0x531D94, 0x933CC4}, A::sidebarBloom},
    {"deepCrimson", 0xFF6B9D, {0x7A2248, 0x4A1634, 0x240D1D},
     {{{0.478, 0.133, 0.282}, {0.29, 0.086, 0.204}, {0.141, 0.051, 0.114}}},
     {0x14050D, 0x240A19, 0x961A52, 0x7A164B, 0xC4336E}, A::sidebarBloom},
    {"deepAmber", 0xFFA95C, {0x783C1E, 0x4A2515, 0x24130C},
     {{{0.471, 0.235, 0.118}, {0.29, 0.145, 0.082}, {0.141, 0.075, 0.047}}},
     {0x140A06, 0x24120B, 0x994216, 0x7D3212, 0xC76428}, A::horizonDrift},
    {"deepEmerald", 0x47E6C1, {0x156256, 0x103F3D, 0x0B2124},
     {{{0.082, 0.384, 0.337}, {0.063, 0.247, 0.239}, {0.043, 0.129, 0.141}}},
     {0x041213, 0x072021, 0x11856F, 0x0D6F6A, 0x1FA68B}, A::auroraCanopy},
    {"deepCobalt", 0x5CC4FF, {0x1D4E89, 0x16335E, 0x0D1C38},
     {{{0.114, 0.306, 0.537}, {0.086, 0.2, 0.369}, {0.051, 0.11, 0.22}}},
     {0x040C1C, 0x0A1836, 0x1A5FC9, 0x154FA8, 0x3686E8}, A::cornerSanctuary},
    {"deepIndigo", 0x7CA4FF, {0x24347A, 0x182356, 0x0D1433},
     {{{0.141, 0.204, 0.478}, {0.094, 0.137, 0.337}, {0.051, 0.078, 0.2}}},
     {0x06081E, 0x0E133B, 0x3442C2, 0x2C34A6, 0x596AE3}, A::stageSpotlight},
    {"deepAbyss", 0x66D9EF, {0x1F4A5C, 0x153445, 0x0C1F2B},
     {{{0.122, 0.29, 0.361}, {0.082, 0.204, 0.271}, {0.047, 0.122, 0.169}}},
     {0x040E15, 0x091D2B, 0x166A87, 0x125475, 0x2E8FAD}, A::horizonDrift},
    {"deepCoral", 0xF472D0, {0x6E1F63, 0x471645, 0x240B26},
     {{{0.431, 0.122, 0.388}, {0.278, 0.086, 0.271}, {0.141, 0.043, 0.149}}},
     {0x130614, 0x220B26, 0x941E7A, 0x7D1B6E, 0xC742A4}, A::stageSpotlight},
    {"deepCyan", 0x38E8FF, {0x0D5668, 0x0B3A4A, 0x07202B},
     {{{0.051, 0.337, 0.408}, {0.043, 0.227, 0.29}, {0.027, 0.125, 0.169}}},
     {0x030F17, 0x071F2E, 0x0D7D99, 0x0B6882, 0x26A8C4}, A::auroraCanopy},
}};

}  // namespace

// The list is written out by hand, separately from the table and the enum; a new case has to be
// added to all three, and the array sizes raised.
const std::array<TarnProductPalette, 9>& TarnProductPalette::allCases() {
  static const std::array<TarnProductPalette, 9> cases = {deepViolet, deepCrimson, deepAmber, deepEmerald, deepCobalt,
                                                          deepIndigo, deepAbyss,   deepCoral, deepCyan};
  return cases;
}

// For "deepAmber" the match is at index 2, which is the value of that case. An empty or unknown
// name matches no row and gives no palette.
std::optional<TarnProductPalette> TarnProductPalette::fromRawValue(std::string_view raw) {
  for (std::size_t i = 0; i < kRows.size(); ++i)
    if (kRows[i].name == raw) return TarnProductPalette(static_cast<Case>(i));
  return std::nullopt;
}

// The index is not checked, so value_ must be one of the declared cases. The view points at a
// string literal and stays valid for the whole run.
std::string_view TarnProductPalette::rawValue() const { return kRows[value_].name; }

// The type is tested first because get_ref throws on a value that is not a string; with the test,
// a number or null simply gives no palette.
std::optional<TarnProductPalette> TarnProductPalette::fromJson(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  return fromRawValue(value.get_ref<const std::string&>());
}

nlohmann::json TarnProductPalette::toJson() const { return std::string(rawValue()); }

platform::GraphicsColor TarnProductPalette::accentColor() const { return tarnHexColor(kRows[value_].accent); }

// The stored stops run from top-left to bottom-right, the same order as the fields of GroundStops.
TarnProductPalette::GroundStops TarnProductPalette::groundStops() const {
  const auto& g = kRows[value_].ground;
  return {tarnHexColor(g[0]), tarnHexColor(g[1]), tarnHexColor(g[2])};
}

std::array<TarnProductPalette::RGB, 3> TarnProductPalette::rgbStops() const { return kRows[value_].rgb; }

TarnAtmospherePalette TarnProductPalette::atmospherePalette() const { return kRows[value_].atmosphere; }

TarnBackgroundAtmosphere TarnProductPalette::defaultAtmosphere() const { return kRows[value_].defaultAtmosphere; }

}  // namespace tarn
