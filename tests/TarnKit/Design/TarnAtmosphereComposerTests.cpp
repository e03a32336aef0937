/*
 * Pins down the pure calculations behind an animated gradient backdrop: which composition an
 * atmosphere resolves to, where its base gradient and glow lobes lie, how a lobe moves, how a glow
 * fades outward and what the grain tile holds. A resolved atmosphere selects a canvas and four
 * lobes, and animatedLobe then shifts one lobe for a given time. Expected tables and formulas are
 * written out as literals, so a changed constant in the tested code has to be changed here too.
 * Time is passed in as a plain number, so no clock is needed.
 */
#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TarnKit/Design/TarnAtmosphereComposer.h"
#include "TarnKit/Design/TarnMicroGrainCache.h"
#include "TarnKit/Design/TarnProductPalette.h"
#include "TarnKit/Design/TarnRetinaGradientFactory.h"

namespace tarn {
namespace {

using A = TarnBackgroundAtmosphere;
using P = TarnProductPalette;

TEST(TarnBackgroundAtmosphereTests, RawValuesCasesAndCoding) {
  ASSERT_EQ(A::allCases().size(), 6u);
  EXPECT_EQ(A::allCases()[0].rawValue(), "automatic");
  EXPECT_EQ(A::allCases()[5].rawValue(), "stageSpotlight");
  // The concrete cases are the full list without automatic, in the same order. The order matters
  // because automatic resolution indexes this array with a hash modulo 5, so swapping two entries
  // would change the look of apps that are resolved by identifier.
  const A concrete[] = {A::sidebarBloom, A::auroraCanopy, A::horizonDrift, A::cornerSanctuary, A::stageSpotlight};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(A::concreteCases()[i], concrete[i]);
  EXPECT_EQ(A::fromRawValue("horizonDrift"), A(A::horizonDrift));
  EXPECT_FALSE(A::fromRawValue("HorizonDrift"));
  EXPECT_FALSE(A::fromRawValue(""));
  EXPECT_EQ(A(A::cornerSanctuary).toJson().dump(), "\"cornerSanctuary\"");
  EXPECT_EQ(A::fromJson("cornerSanctuary"), A(A::cornerSanctuary));
  EXPECT_FALSE(A::fromJson("corner"));
  // The raw text is "static" although the enumerator is still, static being a reserved word in
  // C++. Stored settings depend on the text, not on the enumerator's name.
  EXPECT_EQ(TarnBackgroundMotion::fromRawValue("static"), TarnBackgroundMotion(TarnBackgroundMotion::still));
  EXPECT_EQ(TarnBackgroundMotion(TarnBackgroundMotion::oceanDrift).toJson().dump(), "\"oceanDrift\"");
  EXPECT_FALSE(TarnBackgroundMotion::fromJson("Static"));
}

TEST(TarnBackgroundAtmosphereTests, ConcreteAtmospheresAreNeverReplaced) {
  for (P palette : P::allCases())
    for (auto id : {std::optional<std::string_view>(), std::optional<std::string_view>("com.veyra.demo"),
                    std::optional<std::string_view>("org.example.app")})
      EXPECT_EQ(A(A::sidebarBloom).resolved(palette, id), A::sidebarBloom);
}

// For automatic, an identifier belonging to the maker is hashed to a composition and the palette
// is ignored. A missing or foreign identifier falls back to the palette's default, so deepCobalt
// gives cornerSanctuary both without an identifier and with org.example.app.
TEST(TarnBackgroundAtmosphereTests, AutomaticResolvesByTheMakersIdentifierElseThePalette) {
  EXPECT_EQ(A(A::automatic).resolved(P::deepAmber, std::nullopt), A::horizonDrift);
  EXPECT_EQ(A(A::automatic).resolved(P::deepCobalt, std::nullopt), A::cornerSanctuary);
  EXPECT_EQ(A(A::automatic).resolved(P::deepCobalt, "org.example.app"), A::cornerSanctuary);
  EXPECT_EQ(A(A::automatic).resolved(P::deepViolet, "org.example.app"), A::sidebarBloom);
  // Remainder 3 selects the fourth concrete case, cornerSanctuary, which is what the loop below
  // expects whatever the palette.
  EXPECT_EQ(A::fnv1a64("com.veyra.demo") % 5, 3u);
  for (P palette : P::allCases()) {
    EXPECT_EQ(A(A::automatic).resolved(palette, "com.veyra.demo"), A::cornerSanctuary);
    // Letter case and surrounding white space must not affect the hash, or the same app could
    // resolve to two different looks.
    EXPECT_EQ(A(A::automatic).resolved(palette, "  COM.Veyra.DEMO \n"), A::cornerSanctuary);
    EXPECT_NE(A(A::automatic).resolved(palette, "dev.veyra.x"), A::automatic);
  }
  EXPECT_EQ(A(A::automatic).resolved(P::deepViolet, "dev.veyra.demo"),
            A::concreteCases()[A::fnv1a64("dev.veyra.demo") % 5]);
}

TEST(TarnBackgroundAtmosphereTests, Fnv1a64) {
  EXPECT_EQ(A::fnv1a64(""), 0xCBF29CE484222325ULL);
  EXPECT_EQ(A::fnv1a64("a"), 0xAF63DC4C8601EC8CULL);  // the published test vector
}

TEST(TarnAtmosphereComposerTests, BaseCanvasTable) {
  using namespace TarnAtmosphereComposer;
  EXPECT_EQ(baseCanvas(A::automatic), baseCanvas(A::sidebarBloom));
  // The two flags agree with the colours the backdrop's base gradient test expects: the first puts
  // the shadow colour at the start point, the second at the end point.
  EXPECT_EQ(baseCanvas(A::sidebarBloom), (TarnBaseCanvasSpec{{0.05, 0.15}, {0.95, 0.85}, true, false}));
  EXPECT_EQ(baseCanvas(A::auroraCanopy), (TarnBaseCanvasSpec{{0.25, 0}, {0.75, 1}, true, false}));
  EXPECT_EQ(baseCanvas(A::horizonDrift), (TarnBaseCanvasSpec{{0.5, 0}, {0.5, 1}, false, true}));
  EXPECT_EQ(baseCanvas(A::cornerSanctuary), (TarnBaseCanvasSpec{{0, 0}, {1, 1}, true, true}));
  EXPECT_EQ(baseCanvas(A::stageSpotlight), (TarnBaseCanvasSpec{{0.2, 0.2}, {0.9, 0.9}, true, false}));
}

TEST(TarnAtmosphereComposerTests, LobeTable) {
  using namespace TarnAtmosphereComposer;
  using R = TarnGlowColorRole;
  EXPECT_EQ(lobes(A::automatic), lobes(A::sidebarBloom));
  for (A atmosphere : A::allCases()) {
    const auto all = lobes(atmosphere);
    // Index 0 is the shadow, the one lobe whose opacity ignores the intensity setting. Code that
    // picks lobes by index relies on this order.
    const R::Case roles[] = {R::abyssShadow, R::primaryBloom, R::secondaryBloom, R::ambientLift};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(all[i].role, roles[i]);
      EXPECT_EQ(all[i].scalesWithIntensity, i != 0);
    }
    EXPECT_EQ(all[2].radiusY, 0.42);
  }
  EXPECT_EQ(lobes(A::horizonDrift)[1], (TarnRegionalGlowLobe{R::primaryBloom, {0.08, 0.78}, 0.36, 0.42, 0.7, true}));
  EXPECT_EQ(lobes(A::cornerSanctuary)[0], (TarnRegionalGlowLobe{R::abyssShadow, {0.5, 0.5}, 0.38, 0.38, 0.7, false}));
  EXPECT_EQ(lobes(A::stageSpotlight)[3], (TarnRegionalGlowLobe{R::ambientLift, {0.88, 0.88}, 0.3, 0.28, 0.42, true}));
  EXPECT_EQ(lobes(A::auroraCanopy)[2], (TarnRegionalGlowLobe{R::secondaryBloom, {0.94, 0.74}, 0.34, 0.42, 0.66, true}));
  EXPECT_EQ(lobes(A::sidebarBloom)[3], (TarnRegionalGlowLobe{R::ambientLift, {0.1, 0.86}, 0.28, 0.3, 0.42, true}));
}

TEST(TarnAtmosphereComposerTests, DriftOfGlowAndShadowLobes) {
  using namespace TarnAtmosphereComposer;
  using R = TarnGlowColorRole;
  const TarnRegionalGlowLobe central{R::primaryBloom, {0.5, 0.5}, 0.3, 0.4, 0.6, true};
  for (double t : {0.0, 1.5, 100.0}) EXPECT_EQ(animatedLobe(central, 2, t, TarnBackgroundMotion::still), central);
  // With index 0 and t = 0 the phase is zero, so the sines vanish and the cosines are 1. The
  // centre moves by 0.0528 and 0.074, to (0.5528, 0.574).
  const auto moved = animatedLobe(central, 0, 0, TarnBackgroundMotion::oceanDrift);
  EXPECT_NEAR(moved.center.x - 0.5, 0.24 * 0.22, 1e-12);
  EXPECT_NEAR(moved.center.y - 0.5, 0.74 * 0.1, 1e-12);
  EXPECT_EQ(moved.role, R::primaryBloom);
  // An edge lobe swings mostly vertically: index 0 at t = 0 gives the same factors with the edge amplitudes.
  const TarnRegionalGlowLobe edge{R::ambientLift, {0.1, 0.5}, 0.3, 0.4, 0.6, true};
  const auto edgeMoved = animatedLobe(edge, 0, 0, TarnBackgroundMotion::oceanDrift);
  EXPECT_NEAR(edgeMoved.center.x - 0.1, 0.24 * 0.08, 1e-12);
  EXPECT_NEAR(edgeMoved.center.y - 0.5, 0.74 * 0.26, 1e-12);
  // Index 1 at t = 2: every term by hand.
  const double phi = 1.65, r = 0.57, t = 2;
  const auto later = animatedLobe(central, 1, t, TarnBackgroundMotion::oceanDrift);
  const double a = std::sin(0.55 * t + 1.5 * phi), b = std::sin(0.72 * t + phi);
  EXPECT_NEAR(later.center.x, 0.5 + (0.76 * std::sin(phi + r * t) + 0.24 * std::cos(0.62 * r * t - phi)) * 0.22, 1e-12);
  EXPECT_NEAR(later.center.y,
              0.5 + (0.74 * std::cos(1.1 * phi + 0.92 * r * t) + 0.26 * std::sin(phi + 1.45 * r * t)) * 0.1, 1e-12);
  // The radii swell in opposition: when a is 1, radiusX grows to 0.345 while radiusY shrinks to
  // 0.356.
  EXPECT_NEAR(later.radiusX, 0.3 * (1 + 0.15 * a), 1e-12);
  EXPECT_NEAR(later.radiusY, 0.4 * (1 - 0.11 * a), 1e-12);
  // The cap cannot take effect here, since 0.6 * 1.14 is only 0.684. The full-strength lobe below
  // is what exercises it.
  EXPECT_NEAR(later.peakOpacity, std::min(0.6 * (1 + b * 0.14), 0.82), 1e-12);
  // The cap holds for a full-strength lobe at any time.
  TarnRegionalGlowLobe bright = central;
  bright.peakOpacity = 1;
  for (int step = 0; step < 200; ++step)
    EXPECT_LE(animatedLobe(bright, step % 4, step * 0.37, TarnBackgroundMotion::oceanDrift).peakOpacity, 0.82);
  // The shadow lobe only moves its centre.
  const TarnRegionalGlowLobe shadow{R::abyssShadow, {0.84, 0.14}, 0.44, 0.44, 0.74, false};
  const auto drifted = animatedLobe(shadow, 0, 3, TarnBackgroundMotion::oceanDrift);
  EXPECT_NEAR(drifted.center.x, 0.84 + 0.03 * std::sin(0.34 * 3), 1e-12);
  EXPECT_NEAR(drifted.center.y, 0.14 + 0.03 * std::cos(0.28 * 3), 1e-12);
  EXPECT_EQ(drifted.radiusX, 0.44);
  EXPECT_EQ(drifted.peakOpacity, 0.74);
}

TEST(TarnRetinaGradientFactoryTests, StopsAndClampedPeak) {
  const std::array<double, 9> locations = {0, 0.14, 0.28, 0.42, 0.56, 0.7, 0.83, 0.93, 1};
  EXPECT_EQ(TarnRetinaGradientFactory::radialLocations(), locations);
  // A peak of 2 is clamped to 1, which leaves the bare falloff weights as the alphas.
  const auto full = TarnRetinaGradientFactory::radialColors(0x6E1FA0, 2);
  for (std::size_t k = 0; k < 9; ++k) {
    EXPECT_EQ(full[k].alpha, TarnRetinaGradientFactory::falloffWeights[k]);
    EXPECT_EQ(full[k].red, 0x6E / 255.0);
    EXPECT_EQ(full[k].blue, 0xA0 / 255.0);
  }
  EXPECT_EQ(full[0].alpha, 1);
  EXPECT_EQ(full[8].alpha, 0);
  for (const auto& colour : TarnRetinaGradientFactory::radialColors(0x6E1FA0, -1)) EXPECT_EQ(colour.alpha, 0);
  // The second weight is 0.9, so a peak of 0.5 gives 0.45.
  EXPECT_NEAR(TarnRetinaGradientFactory::radialColors(0x6E1FA0, 0.5)[1].alpha, 0.45, 1e-12);
}

TEST(TarnMicroGrainCacheTests, TileIsFixedGreyNoise) {
  const auto& tile = TarnMicroGrainCache::tileImage();
  ASSERT_TRUE(tile);
  // The same address on both calls shows that the callers share one tile instead of generating the
  // noise again.
  EXPECT_EQ(&tile, &TarnMicroGrainCache::tileImage());
  EXPECT_EQ(tile->width, 128);
  EXPECT_EQ(tile->height, 128);
  // One byte per pixel and no row padding, hence 128 * 128 = 16384 bytes in the buffer.
  EXPECT_EQ(tile->bytesPerRow, 128);
  ASSERT_EQ(tile->grey.size(), 16384u);
  const uint8_t first[] = {175, 217, 160, 240, 172, 95, 23, 69};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(tile->grey[i], first[i]);
  const auto rgba = tile->rgbaImage();
  // Pixel (1, 0) is the second grey byte, 217, and the expansion to RGBA makes it fully opaque.
  EXPECT_EQ(rgba.pixel(1, 0)[0], 217);
  EXPECT_EQ(rgba.pixel(1, 0)[3], 255);
}

}  // namespace
}  // namespace tarn
