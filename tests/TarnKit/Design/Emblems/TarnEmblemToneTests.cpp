/*
 * Pins down the paint that a tone gives for each role. A tone combines a primary and an accent
 * colour, a white glass flag and an optional silk material into a TarnFlatPaint: a plain colour, a
 * cut-out or one of the silk kinds. When the flag and the material are both set, white glass
 * decides cutouts and accents on the primary, and silk decides roles such as primary, soft and
 * stroke. Nothing is drawn here; paints are compared by kind, alpha and colours.
 */
#include "TarnKit/Design/Emblems/TarnEmblemTone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn {
namespace {

using platform::GraphicsColor;
using Kind = TarnFlatPaint::Kind;

// The colours all differ, so a paint that takes the wrong one, or two in the wrong order, fails
// its comparison.
constexpr GraphicsColor kRim = GraphicsColor::rgb(0.7, 0.8, 0.95, 1);
constexpr GraphicsColor kVelvet = GraphicsColor::rgb(0.2, 0.25, 0.4, 1);
constexpr GraphicsColor kBright = GraphicsColor::rgb(0.9, 0.6, 0.3, 1);
constexpr GraphicsColor kDeep = GraphicsColor::rgb(0.5, 0.2, 0.1, 1);
constexpr GraphicsColor kFlatPrimary = GraphicsColor::rgb(0.1, 0.2, 0.3, 1);
// The alpha below 1 matters: accentAlpha(0.3) must give 0.3, while multiplying would give 0.27.
constexpr GraphicsColor kFlatAccent = GraphicsColor::rgb(0.8, 0.1, 0.2, 0.9);

// The draw tests define a silk() too. The unnamed namespace gives each its own internal linkage,
// so both can be linked into one program.
TarnEmblemTone silk() { return TarnEmblemTone::silkPlatinum(kRim, kVelvet, kBright, kDeep); }
TarnEmblemTone flat() { return TarnEmblemTone::flatLight(kFlatPrimary, kFlatAccent); }
TarnEmblemTone glassAndSilk() {
  TarnEmblemTone tone = silk();
  // The factories tested here set either the flag or the material, so the combination is made by
  // changing a silk tone afterwards.
  tone.isWhiteGlass = true;
  return tone;
}

// Components may differ by rounding, but the colour space must match exactly, so a grey does not
// pass for an rgb colour of the same brightness.
void expectColorNear(GraphicsColor actual, GraphicsColor expected) {
  EXPECT_NEAR(actual.red, expected.red, 1e-9);
  EXPECT_NEAR(actual.green, expected.green, 1e-9);
  EXPECT_NEAR(actual.blue, expected.blue, 1e-9);
  EXPECT_NEAR(actual.alpha, expected.alpha, 1e-9);
  EXPECT_EQ(actual.space, expected.space);
}

void expectPaintNear(const TarnFlatPaint& actual, const TarnFlatPaint& expected) {
  // ASSERT returns from this helper only, which is why it returns void. It stops the colour checks
  // for a paint of the wrong kind, and the caller's loop still goes on to its next row.
  ASSERT_EQ(actual.kind(), expected.kind());
  EXPECT_NEAR(actual.alpha(), expected.alpha(), 1e-9);
  if (expected.kind() != Kind::cutout) expectColorNear(actual.firstColor(), expected.firstColor());
  // Silk glass pairs rim with velvet and silk accent pairs bright with deep. Silk platinum is
  // compared by its one colour, and a cut-out by its alpha alone.
  if (expected.kind() == Kind::silkGlass || expected.kind() == Kind::silkAccent) {
    expectColorNear(actual.secondColor(), expected.secondColor());
  }
}

TEST(TarnEmblemTone, FactoriesSetTheFourFields) {
  // Held by reference because its address is compared below; a copy would have an address of its
  // own.
  const TarnEmblemTone& glass = TarnEmblemTone::whiteGlass();
  expectColorNear(glass.primaryColor, GraphicsColor::rgb(1, 1, 1, 0.98));
  expectColorNear(glass.accentColor, GraphicsColor::rgb(1, 1, 1, 0.72));
  EXPECT_TRUE(glass.isWhiteGlass);
  EXPECT_FALSE(glass.silkMaterial.has_value());
  EXPECT_EQ(&glass, &TarnEmblemTone::whiteGlass()) << "made once";

  TarnEmblemTone s = silk();
  // The primary colour is a fixed near-white that uses none of the four arguments, while the
  // accent is the bright one.
  expectColorNear(s.primaryColor, GraphicsColor::rgb(0.95, 0.96, 0.99, 1));
  expectColorNear(s.accentColor, kBright);
  EXPECT_FALSE(s.isWhiteGlass);
  ASSERT_TRUE(s.silkMaterial.has_value());
  EXPECT_EQ(*s.silkMaterial, (TarnSilkMaterial{kRim, kVelvet, kBright, kDeep}));

  TarnEmblemTone f = flat();
  // The flat factory passes its colours through unchanged, so exact equality is right here.
  EXPECT_EQ(f.primaryColor, kFlatPrimary);
  EXPECT_EQ(f.accentColor, kFlatAccent);
  EXPECT_FALSE(f.isWhiteGlass);
  EXPECT_FALSE(f.silkMaterial.has_value());
  expectColorNear(TarnEmblemTone::lightCutoutColor, GraphicsColor::rgb(238.0 / 255, 241.0 / 255, 247.0 / 255, 1));
}

TEST(TarnEmblemTone, DerivedPaintsByRoleForEveryTone) {
  // White glass cutouts fit 1.15 times the strength, held between 0.55 and 1. So 0.5 gives 0.575,
  // 0.45 would give 0.5175 and is raised to 0.55, and 0.88 would give 1.012 and is cut to 1. Silk
  // cutouts have no factor and are only held between 0.42 and 1.
  const TarnEmblemTone glass = TarnEmblemTone::whiteGlass();
  const GraphicsColor white98 = GraphicsColor::rgb(1, 1, 1, 0.98);
  const GraphicsColor white72 = GraphicsColor::rgb(1, 1, 1, 0.72);
  // A flat tone does not erase: its cutout is an ordinary fill in this colour, with the strength
  // as alpha.
  const GraphicsColor light = TarnEmblemTone::lightCutoutColor;
  struct Case {
    std::string what;
    TarnFlatPaint actual;
    TarnFlatPaint expected;
  };
  // The 0.86 of onPrimaryAccent under white glass is used as it stands. Sent through cutout() it
  // would become 0.86 · 1.15 = 0.989.
  const std::vector<Case> cases = {
      // silk
      {"silk primary", silk().primary(), TarnFlatPaint::silkPlatinum(1, kRim)},
      {"silk accent", silk().accent(), TarnFlatPaint::silkAccent(1, kBright, kDeep)},
      {"silk mid", silk().mid(), TarnFlatPaint::silkGlass(0.48, kRim, kVelvet)},
      {"silk soft", silk().soft(), TarnFlatPaint::silkGlass(0.26, kRim, kVelvet)},
      {"silk stroke", silk().stroke(), TarnFlatPaint::silkGlass(0.42, kRim, kVelvet)},
      {"silk onPrimaryAccent", silk().onPrimaryAccent(), TarnFlatPaint::silkAccent(1, kBright, kDeep)},
      {"silk primaryAlpha(0.7)", silk().primaryAlpha(0.7), TarnFlatPaint::silkPlatinum(0.7, kRim)},
      {"silk primaryAlpha(0.69)", silk().primaryAlpha(0.69), TarnFlatPaint::silkGlass(0.68, kRim, kVelvet)},
      {"silk primaryAlpha(0.5)", silk().primaryAlpha(0.5), TarnFlatPaint::silkGlass(0.525, kRim, kVelvet)},
      {"silk primaryAlpha(0.1)", silk().primaryAlpha(0.1), TarnFlatPaint::silkGlass(0.2, kRim, kVelvet)},
      {"silk accentAlpha(0.3)", silk().accentAlpha(0.3), TarnFlatPaint::silkAccent(0.3, kBright, kDeep)},
      {"silk cutout(0.3)", silk().cutout(0.3), TarnFlatPaint::cutout(0.42)},
      {"silk cutout(0.45)", silk().cutout(0.45), TarnFlatPaint::cutout(0.45)},
      {"silk cutout(0.88)", silk().cutout(0.88), TarnFlatPaint::cutout(0.88)},
      {"silk cutout(1.2)", silk().cutout(1.2), TarnFlatPaint::cutout(1.0)},
      // white glass
      {"glass primary", glass.primary(), TarnFlatPaint::color(white98)},
      {"glass accent", glass.accent(), TarnFlatPaint::color(white72)},
      {"glass mid", glass.mid(), TarnFlatPaint::color(white98.withAlpha(0.46))},
      {"glass soft", glass.soft(), TarnFlatPaint::color(white98.withAlpha(0.16))},
      {"glass stroke", glass.stroke(), TarnFlatPaint::color(white98.withAlpha(0.42))},
      {"glass onPrimaryAccent", glass.onPrimaryAccent(), TarnFlatPaint::cutout(0.86)},
      {"glass primaryAlpha(0.82)", glass.primaryAlpha(0.82), TarnFlatPaint::color(white98.withAlpha(0.82))},
      {"glass accentAlpha(0.5)", glass.accentAlpha(0.5), TarnFlatPaint::color(white72.withAlpha(0.5))},
      {"glass cutout(0.3)", glass.cutout(0.3), TarnFlatPaint::cutout(0.55)},
      {"glass cutout(0.45)", glass.cutout(0.45), TarnFlatPaint::cutout(0.55)},
      {"glass cutout(0.5)", glass.cutout(0.5), TarnFlatPaint::cutout(0.575)},
      {"glass cutout(0.55)", glass.cutout(0.55), TarnFlatPaint::cutout(0.6325)},
      {"glass cutout(0.7)", glass.cutout(0.7), TarnFlatPaint::cutout(0.805)},
      {"glass cutout(0.85)", glass.cutout(0.85), TarnFlatPaint::cutout(0.9775)},
      {"glass cutout(0.88)", glass.cutout(0.88), TarnFlatPaint::cutout(1.0)},
      {"glass cutout(0.9)", glass.cutout(0.9), TarnFlatPaint::cutout(1.0)},
      // flat light
      {"flat primary", flat().primary(), TarnFlatPaint::color(kFlatPrimary)},
      {"flat accent", flat().accent(), TarnFlatPaint::color(kFlatAccent)},
      {"flat mid", flat().mid(), TarnFlatPaint::color(kFlatPrimary.withAlpha(0.46))},
      {"flat soft", flat().soft(), TarnFlatPaint::color(kFlatPrimary.withAlpha(0.11))},
      {"flat stroke", flat().stroke(), TarnFlatPaint::color(kFlatPrimary.withAlpha(0.28))},
      {"flat onPrimaryAccent", flat().onPrimaryAccent(), TarnFlatPaint::color(kFlatAccent)},
      {"flat primaryAlpha(0.3)", flat().primaryAlpha(0.3), TarnFlatPaint::color(kFlatPrimary.withAlpha(0.3))},
      {"flat accentAlpha(0.3)", flat().accentAlpha(0.3), TarnFlatPaint::color(kFlatAccent.withAlpha(0.3))},
      {"flat cutout(0.6)", flat().cutout(0.6), TarnFlatPaint::color(light.withAlpha(0.6))},
      // white glass and silk at once: cutout and onPrimaryAccent follow white glass, the rest silk
      {"both cutout(0.5)", glassAndSilk().cutout(0.5), TarnFlatPaint::cutout(0.575)},
      {"both onPrimaryAccent", glassAndSilk().onPrimaryAccent(), TarnFlatPaint::cutout(0.86)},
      {"both primary", glassAndSilk().primary(), TarnFlatPaint::silkPlatinum(1, kRim)},
      {"both soft", glassAndSilk().soft(), TarnFlatPaint::silkGlass(0.26, kRim, kVelvet)},
      {"both stroke", glassAndSilk().stroke(), TarnFlatPaint::silkGlass(0.42, kRim, kVelvet)},
      {"both accent", glassAndSilk().accent(), TarnFlatPaint::silkAccent(1, kBright, kDeep)},
  };
  for (const Case& c : cases) {
    // The checks sit in helpers, so a failure reports a line there; the trace adds which row it
    // came from.
    SCOPED_TRACE(c.what);
    expectPaintNear(c.actual, c.expected);
  }
}

TEST(TarnEmblemTone, AlphaIsReplacedNotMultiplied) {
  EXPECT_EQ(flat().mid().firstColor().alpha, 0.46);
  // This is the telling case of the two: the glass primary has alpha 0.98, so multiplying would
  // give 0.4508. The flat primary has alpha 1, where both ways agree.
  EXPECT_EQ(TarnEmblemTone::whiteGlass().mid().firstColor().alpha, 0.46);
  // With alpha 0.5 a product would be 0.055 instead of 0.11. The grey also has to stay grey and
  // not turn into rgb.
  TarnEmblemTone greyTone = TarnEmblemTone::flatLight(GraphicsColor::grey(0.3, 0.5), GraphicsColor::grey(0.9));
  EXPECT_EQ(greyTone.soft().firstColor(), GraphicsColor::grey(0.3, 0.11));
  // The light cut-out colour does not depend on the tone's colours.
  EXPECT_EQ(greyTone.cutout(0.6), flat().cutout(0.6));
}

TEST(TarnEmblemTone, HaloAndSilkFlags) {
  struct Case {
    const char* what;
    TarnEmblemTone tone;
    bool halo;
    bool silkPlatinum;
  };
  // The rows cover the four combinations of flag and material. Either one is enough for the halo,
  // while isSilkPlatinum follows the material alone and stays true when the flag is set as well.
  const Case cases[] = {{"glass", TarnEmblemTone::whiteGlass(), true, false},
                        {"silk", silk(), true, true},
                        {"flat", flat(), false, false},
                        {"both", glassAndSilk(), true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.tone.usesCutoutHalo(), c.halo) << c.what;
    EXPECT_EQ(c.tone.isSilkPlatinum(), c.silkPlatinum) << c.what;
  }
}

}  // namespace
}  // namespace tarn
