/*
 * Pins the product palettes, the hex colour helper and the glass tokens to literal values, so a
 * changed shade, name or order fails here. Expected colours are mostly written as hex numbers and
 * converted with tarnHexColor, so the later colour tests rest on the first one, which checks that
 * helper against plain fractions. Beyond exact matches, the tests hold the shades of a palette in
 * a fixed order of brightness and keep the two stored forms of the ground stops within rounding
 * distance of each other.
 */
#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnHexColor.h"
#include "TarnKit/Design/TarnProductPalette.h"

namespace tarn {
namespace {

using platform::GraphicsColor;

// 0xA98BFF splits into the bytes 169, 139 and 255. The eight-digit inputs differ in their top byte
// alone, so opacity has to come from the second argument and never from the number.
TEST(TarnHexColorTests, ChannelsAreBytesOver255AndTheTopByteIsIgnored) {
  EXPECT_EQ(tarnHexColor(0xA98BFF), GraphicsColor::rgb(169 / 255.0, 139 / 255.0, 1));
  EXPECT_EQ(tarnHexColor(0xFFA98BFF, 0.5), tarnHexColor(0x00A98BFF, 0.5));
  EXPECT_EQ(tarnHexColor(0x123456, 0.25).alpha, 0.25);
}

TEST(TarnProductPaletteTests, RawValuesAreTheExactCaseNames) {
  EXPECT_EQ(TarnProductPalette::fromRawValue("deepViolet"), TarnProductPalette(TarnProductPalette::deepViolet));
  EXPECT_EQ(static_cast<int>(*TarnProductPalette::fromRawValue("deepViolet")), 0);
  EXPECT_FALSE(TarnProductPalette::fromRawValue("DeepViolet"));
  EXPECT_FALSE(TarnProductPalette::fromRawValue(""));
  const char* names[] = {"deepViolet", "deepCrimson", "deepAmber", "deepEmerald", "deepCobalt",
                         "deepIndigo", "deepAbyss",   "deepCoral", "deepCyan"};
  // This has to be an ASSERT: the loop reads indexes 0 to 8, and a shorter list would be read past
  // its end.
  ASSERT_EQ(TarnProductPalette::allCases().size(), 9u);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(TarnProductPalette::allCases()[i].rawValue(), names[i]);
    // The integer value equals the position in allCases, from 0 for deepViolet to 8 for deepCyan,
    // so inserting or moving a case breaks this.
    EXPECT_EQ(static_cast<int>(TarnProductPalette::allCases()[i]), i);
  }
}

TEST(TarnProductPaletteTests, CodesAsItsRawValueString) {
  const nlohmann::json coded = TarnProductPalette(TarnProductPalette::deepCoral).toJson();
  EXPECT_EQ(coded.dump(), "\"deepCoral\"");
  EXPECT_EQ(TarnProductPalette::fromJson(coded), TarnProductPalette(TarnProductPalette::deepCoral));
  // A name in the wrong letter case and a JSON value of the wrong type both give an empty result
  // rather than an exception.
  EXPECT_FALSE(TarnProductPalette::fromJson("deepcoral"));
  EXPECT_FALSE(TarnProductPalette::fromJson(3));
}

struct PaletteRow {
  TarnProductPalette palette;
  uint32_t accent, topLeft, middle, bottomRight;
  TarnAtmospherePalette atmosphere;
  TarnBackgroundAtmosphere::Case defaultAtmosphere;
};

// Each row names its palette, so the order of rows is free. A new palette needs a row here,
// because the colour test walks this table and not allCases.
const PaletteRow kRows[] = {
    {TarnProductPalette::deepViolet, 0xA98BFF, 0x462A7D, 0x311F59, 0x1D133B,
     {0x0B061C, 0x160D33, 0x6E1FA0, 0x531D94, 0x933CC4}, TarnBackgroundAtmosphere::sidebarBloom},
    {TarnProductPalette::deepCrimson, 0xFF6B9D, 0x7A2248, 0x4A1634, 0x240D1D,
     {0x14050D, 0x240A19, 0x961A52, 0x7A164B, 0xC4336E}, TarnBackgroundAtmosphere::sidebarBloom},
    {TarnProductPalette::deepAmber, 0xFFA95C, 0x783C1E, 0x4A2515, 0x24130C,
     {0x140A06, 0x24120B, 0x994216, 0x7D3212, 0xC76428}, TarnBackgroundAtmosphere::horizonDrift},
    {TarnProductPalette::deepEmerald, 0x47E6C1, 0x156256, 0x103F3D, 0x0B2124,
     {0x041213, 0x072021, 0x11856F, 0x0D6F6A, 0x1FA68B}, TarnBackgroundAtmosphere::auroraCanopy},
    {TarnProductPalette::deepCobalt, 0x5CC4FF, 0x1D4E89, 0x16335E, 0x0D1C38,
     {0x040C1C, 0x0A1836, 0x1A5FC9, 0x154FA8, 0x3686E8}, TarnBackgroundAtmosphere::cornerSanctuary},
    {TarnProductPalette::deepIndigo, 0x7CA4FF, 0x24347A, 0x182356, 0x0D1433,
     {0x06081E, 0x0E133B, 0x3442C2, 0x2C34A6, 0x596AE3}, TarnBackgroundAtmosphere::stageSpotlight},
    {TarnProductPalette::deepAbyss, 0x66D9EF, 0x1F4A5C, 0x153445, 0x0C1F2B,
     {0x040E15, 0x091D2B, 0x166A87, 0x125475, 0x2E8FAD}, TarnBackgroundAtmosphere::horizonDrift},
    {TarnProductPalette::deepCoral, 0xF472D0, 0x6E1F63, 0x471645, 0x240B26,
     {0x130614, 0x220B26, 0x941E7A, 0x7D1B6E, 0xC742A4}, TarnBackgroundAtmosphere::stageSpotlight},
    {TarnProductPalette::deepCyan, 0x38E8FF, 0x0D5668, 0x0B3A4A, 0x07202B,
     {0x030F17, 0x071F2E, 0x0D7D99, 0x0B6882, 0x26A8C4}, TarnBackgroundAtmosphere::auroraCanopy},
};

// The weights add up to 1, so white gives 1. They are applied to the channels as stored, which is
// enough for comparing shades.
double luminance(const GraphicsColor& c) { return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue; }

TEST(TarnProductPaletteTests, ColoursMatchTheTable) {
  for (const PaletteRow& row : kRows) {
    SCOPED_TRACE(std::string(row.palette.rawValue()));
    EXPECT_EQ(row.palette.accentColor(), tarnHexColor(row.accent));
    const auto stops = row.palette.groundStops();
    EXPECT_EQ(stops.topLeft, tarnHexColor(row.topLeft));
    EXPECT_EQ(stops.middle, tarnHexColor(row.middle));
    EXPECT_EQ(stops.bottomRight, tarnHexColor(row.bottomRight));
    // The ground darkens from the top left to the bottom right. For deepViolet the luminances are
    // about 0.212, 0.153 and 0.094.
    EXPECT_GT(luminance(stops.topLeft), luminance(stops.middle));
    EXPECT_GT(luminance(stops.middle), luminance(stops.bottomRight));
    EXPECT_EQ(row.palette.atmospherePalette(), row.atmosphere);
    EXPECT_EQ(row.palette.defaultAtmosphere(), row.defaultAtmosphere);
    const auto a = row.palette.atmospherePalette();
    // The five atmosphere shades brighten strictly in this chain, with the secondary bloom darker
    // than the primary one.
    EXPECT_LT(luminance(a.abyss()), luminance(a.shadow()));
    EXPECT_LT(luminance(a.shadow()), luminance(a.secondaryBloom()));
    EXPECT_LT(luminance(a.secondaryBloom()), luminance(a.primaryBloom()));
    EXPECT_LT(luminance(a.primaryBloom()), luminance(a.ambientLift()));
  }
}

TEST(TarnProductPaletteTests, StoredFractionsAgreeWithTheGroundStops) {
  const TarnProductPalette::RGB violetTopLeft = TarnProductPalette(TarnProductPalette::deepViolet).rgbStops()[0];
  EXPECT_EQ(violetTopLeft.r, 0.275);
  EXPECT_EQ(violetTopLeft.g, 0.165);
  EXPECT_EQ(violetTopLeft.b, 0.49);
  for (TarnProductPalette palette : TarnProductPalette::allCases()) {
    SCOPED_TRACE(std::string(palette.rawValue()));
    const auto stops = palette.groundStops();
    const GraphicsColor colours[] = {stops.topLeft, stops.middle, stops.bottomRight};
    const auto fractions = palette.rgbStops();
    for (int i = 0; i < 3; ++i) {
      // The fractions are kept to three decimals, so they may be off by half a unit of the third.
      // The byte 0x46 is 70 / 255 = 0.27451, stored as 0.275, which is 0.00049 away.
      EXPECT_NEAR(fractions[i].r, colours[i].red, 0.0005);
      EXPECT_NEAR(fractions[i].g, colours[i].green, 0.0005);
      EXPECT_NEAR(fractions[i].b, colours[i].blue, 0.0005);
    }
  }
}

TEST(TarnGlassTokensTests, WhiteLevelsStatusAndAccents) {
  EXPECT_EQ(TarnGlassTokens::textMuted, GraphicsColor::rgb(1, 1, 1, 0.5));
  EXPECT_EQ(TarnGlassTokens::textMuted.space, GraphicsColor::Space::rgb);
  const std::pair<GraphicsColor, double> whites[] = {
      {TarnGlassTokens::surface1, 0.06},     {TarnGlassTokens::surface2, 0.1},      {TarnGlassTokens::surface3, 0.16},
      {TarnGlassTokens::borderSubtle, 0.14}, {TarnGlassTokens::borderStrong, 0.28}, {TarnGlassTokens::textPrimary, 0.96},
      {TarnGlassTokens::textSecondary, 0.72}};
  for (const auto& [colour, opacity] : whites) EXPECT_EQ(colour, GraphicsColor::rgb(1, 1, 1, opacity));
  EXPECT_EQ(TarnGlassTokens::success, tarnHexColor(0x3EE6A8));
  EXPECT_EQ(TarnGlassTokens::warning, tarnHexColor(0xFFB84D));
  EXPECT_EQ(TarnGlassTokens::danger, tarnHexColor(0xFF647C));
  // Two accents are tied to palettes instead of to hex numbers, so changing a palette's accent
  // without its token fails here.
  EXPECT_EQ(TarnGlassTokens::accentViolet, TarnProductPalette(TarnProductPalette::deepViolet).accentColor());
  EXPECT_EQ(TarnGlassTokens::accentCyan, TarnProductPalette(TarnProductPalette::deepCyan).accentColor());
}

}  // namespace
}  // namespace tarn
