/*
 * Exercises the drawing routines for ordinals 38 to 59 along two routes: a recording context that
 * turns a drawing into a list of text operations, and a pixel probe that reads the colour at a
 * design point. The exact shape test replays the expected elements through TarnFlatDraw into a
 * second recorder and compares both lists, so a changed order, number or paint shows up. The paint
 * rules of the block and the television are called directly, and the block's rule is then sampled
 * again in the finished picture. Flat light, white glass and silk are used side by side because
 * cutouts and paints differ between them.
 */
#include "TarnKit/Design/Emblems/TarnEmblemArtworkMedia.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EmblemProbe.h"
#include "Platform/Graphics/RecordingGraphicsContext.h"
#include "TarnKit/Design/Emblems/TarnFlatDraw.h"

namespace tarn {
namespace {

using platform::GraphicsColor;
using platform::GraphicsPath;
using platform::RecordingGraphicsContext;
using tarn::testing::EmblemProbe;

// This is the usual flat primary, but also the navy that blockPaints falls back to for a grey
// primary. The grey checks compare against it within 1e-12, so it can't be changed here alone.
constexpr GraphicsColor kNavy = GraphicsColor::rgb(0.17, 0.21, 0.54);
constexpr GraphicsColor kOrange = GraphicsColor::rgb(0.95, 0.45, 0.18);

// The primary is a parameter because its luminance decides which block and television paints are
// chosen; the accent stays fixed.
TarnEmblemTone flat(GraphicsColor primary = kNavy) { return TarnEmblemTone::flatLight(primary, kOrange); }
TarnEmblemTone silk() {
  return TarnEmblemTone::silkPlatinum(GraphicsColor::rgb(0.62, 0.78, 1.0), GraphicsColor::rgb(0.22, 0.28, 0.45),
                                      GraphicsColor::rgb(0.55, 0.85, 1.0), GraphicsColor::rgb(0.12, 0.38, 0.78));
}

// Unpacks 0xRRGGBB into an opaque paint: 0x76B0F8 gives 118, 176 and 248, each divided by 255. The
// results are compared with EXPECT_EQ, without a tolerance.
TarnFlatPaint rgb(unsigned value) {
  return TarnFlatPaint::color(GraphicsColor::rgb(((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0,
                                                 (value & 0xFF) / 255.0, 1));
}

// Blends a share of c with the light cutout colour, component by component, and returns an opaque
// paint. With share 0.6 and a red of 0.17 the light red of about 0.93 adds 0.373 to 0.102, which
// makes about 0.475.
TarnFlatPaint mix(GraphicsColor c, double share) {
  const GraphicsColor light = TarnEmblemTone::lightCutoutColor;
  return TarnFlatPaint::color(GraphicsColor::rgb(share * c.red + (1 - share) * light.red,
                                                 share * c.green + (1 - share) * light.green,
                                                 share * c.blue + (1 - share) * light.blue, 1));
}

// A differing kind ends this helper at once, since the colours would then not be comparable, but
// the calling test goes on. The tolerance of 1e-12 absorbs rounding from a different order of
// arithmetic and nothing visible.
void expectPaintNear(const TarnFlatPaint& actual, const TarnFlatPaint& expected, const char* what) {
  ASSERT_EQ(actual.kind(), expected.kind()) << what;
  EXPECT_NEAR(actual.alpha(), expected.alpha(), 1e-12) << what;
  EXPECT_NEAR(actual.firstColor().red, expected.firstColor().red, 1e-12) << what;
  EXPECT_NEAR(actual.firstColor().green, expected.firstColor().green, 1e-12) << what;
  EXPECT_NEAR(actual.firstColor().blue, expected.firstColor().blue, 1e-12) << what;
  EXPECT_NEAR(actual.firstColor().alpha, expected.firstColor().alpha, 1e-12) << what;
}

// The list is returned by value, so it outlives the local context. A refused identity is reported
// here but still returns its list.
std::vector<std::string> record(TarnAppIdentity identity, const TarnEmblemTone& tone) {
  RecordingGraphicsContext context;
  EXPECT_TRUE(TarnEmblemArtworkMedia::draw(identity, context, tone));
  return context.operations();
}

TEST(TarnEmblemArtworkMedia, DrawsItsOwnOrdinalsAndLeavesOthersUntouched) {
  for (TarnAppIdentity identity : TarnAppIdentity::allCases()) {
    RecordingGraphicsContext context;
    // The bounds are written as numbers so that a shift of the family's range in the drawing code
    // fails here.
    const bool inFamily = identity.ordinal() >= 38 && identity.ordinal() <= 59;
    EXPECT_EQ(TarnEmblemArtworkMedia::draw(identity, context, TarnEmblemTone::whiteGlass()), inFamily)
        << identity.ordinal();
    // The return value and the recording must agree: a refusal may not leave even a saved state
    // behind in the context.
    EXPECT_EQ(context.operations().empty(), !inFamily) << identity.ordinal();
  }
  // Named members tie the range to real identities: vessmar inside it, ambrel below and norvik
  // above.
  RecordingGraphicsContext context;
  EXPECT_TRUE(TarnEmblemArtworkMedia::draw(TarnAppIdentity::vessmar, context, flat()));
  EXPECT_FALSE(TarnEmblemArtworkMedia::draw(TarnAppIdentity::norvik, context, flat()));
  EXPECT_FALSE(TarnEmblemArtworkMedia::draw(TarnAppIdentity::ambrel, context, flat()));
}

// The arrows round a diamond, element for element, in every tone.
TEST(TarnEmblemArtworkMedia, VessmarDrawsItsFiveElementsExactly) {
  for (const TarnEmblemTone& tone : {flat(), TarnEmblemTone::whiteGlass(), silk()}) {
    RecordingGraphicsContext expected;
    GraphicsPath upper;
    // The angles are radians for -145 and -20 degrees, so the arc runs over the top point (50,
    // 26). Its end lies near (72.6, 41.8), inside the arrow head that follows.
    upper.addArc({50, 50}, 24, -2.5307274153917776, -0.3490658503988659, false);
    TarnFlatDraw::strokePathWithPaint(expected, upper, tone.primary(), 5);
    GraphicsPath upperHead;
    upperHead.moveTo({74, 34});
    upperHead.lineTo({73, 47});
    upperHead.lineTo({62, 41});
    upperHead.closePath();
    TarnFlatDraw::fillPathWithPaint(expected, upperHead, tone.primary());
    GraphicsPath lower;
    // From 35 to 160 degrees, the upper arc turned by half a circle about (50, 50). The lower head
    // is turned the same way: (74, 34) becomes (26, 66).
    lower.addArc({50, 50}, 24, 0.6108652381980153, 2.792526803190927, false);
    TarnFlatDraw::strokePathWithPaint(expected, lower, tone.primaryAlpha(0.72), 5);
    GraphicsPath lowerHead;
    lowerHead.moveTo({26, 66});
    lowerHead.lineTo({27, 53});
    lowerHead.lineTo({38, 59});
    lowerHead.closePath();
    TarnFlatDraw::fillPathWithPaint(expected, lowerHead, tone.primaryAlpha(0.72));
    // Half a diagonal is 9.5 units. The arcs reach inward to 24 - 2.5 = 21.5 units from the
    // centre, so the diamond stays clear of them.
    GraphicsPath diamond;
    diamond.moveTo({50, 40.5});
    diamond.lineTo({59.5, 50});
    diamond.lineTo({50, 59.5});
    diamond.lineTo({40.5, 50});
    diamond.closePath();
    TarnFlatDraw::fillPathWithPaint(expected, diamond, tone.accent());
    EXPECT_EQ(record(TarnAppIdentity::vessmar, tone), expected.operations());
  }
}

TEST(TarnEmblemArtworkMedia, VessmarFadesOnlyTheLowerArrowThroughLayersUnderSilk) {
  const std::vector<std::string> ops = record(TarnAppIdentity::vessmar, silk());
  std::vector<std::size_t> layers;
  std::vector<std::size_t> clips;
  // Positions in the list are kept, not just counts, because the test is about which element each
  // layer belongs to.
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (ops[i] == "beginTransparencyLayer") layers.push_back(i);
    if (ops[i] == "clipToPath" || ops[i] == "clipToStrokedPath") clips.push_back(i);
  }
  // Five silk elements, each clipped; the lower arc and its head each fade through their own layer.
  ASSERT_EQ(clips.size(), 5u);
  // These two size checks must be fatal, as the comparisons below index up to clips[4] and
  // layers[1].
  ASSERT_EQ(layers.size(), 2u);
  // Clips 0 to 4 stand for upper arc, upper head, lower arc, lower head and diamond. A layer that
  // opens after clip 2 and before clip 3 therefore belongs to the lower arc, and the next one to
  // the lower head.
  EXPECT_GT(layers[0], clips[2]);
  EXPECT_LT(layers[0], clips[3]);
  EXPECT_GT(layers[1], clips[3]);
  EXPECT_LT(layers[1], clips[4]);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "setAlpha 0.72"), 2);

  // Under flat light the lower arrow is the primary colour at alpha 0.72, the diamond the accent.
  const EmblemProbe probe([](platform::GraphicsContext& c) {
    TarnEmblemArtworkMedia::draw(TarnAppIdentity::vessmar, c, flat());
  });
  // The arcs have radius 24, so (50, 74) and (50, 26) lie on the centre lines of the lower and
  // upper strokes, away from antialiased edges.
  EXPECT_NEAR(probe.at(50, 74).alpha, 0.72, 0.01);
  EXPECT_NEAR(probe.at(50, 26).alpha, 1, 0.01);
  EXPECT_NEAR(probe.at(50, 50).red, kOrange.red, 0.01);
}

struct CutoutCase {
  TarnAppIdentity identity;
  double x, y;
  const char* what;
};

// Erased details are see-through under white glass and silk, the opaque light colour under flat light.
TEST(TarnEmblemArtworkMedia, DetailsCutThroughOrTurnLight) {
  const CutoutCase cases[] = {
      {TarnAppIdentity::strevio, 48, 44, "the player's play triangle"},
      {TarnAppIdentity::eskerin, 50, 40, "the camera's lens hole"},
      {TarnAppIdentity::hemvick, 22.5, 56, "the cast screen's corner"},
  };
  for (const CutoutCase& c : cases) {
    for (const TarnEmblemTone& tone : {TarnEmblemTone::whiteGlass(), silk()}) {
      const EmblemProbe probe([&](platform::GraphicsContext& g) { TarnEmblemArtworkMedia::draw(c.identity, g, tone); });
      // Exactly zero is required, which holds only for a point well inside the erased shape and
      // not on its soft edge.
      EXPECT_EQ(probe.at(c.x, c.y).alpha, 0) << c.what;
    }
    const EmblemProbe probe([&](platform::GraphicsContext& g) { TarnEmblemArtworkMedia::draw(c.identity, g, flat()); });
    const testing::ProbeColor colour = probe.at(c.x, c.y);
    EXPECT_NEAR(colour.alpha, 1, 0.01) << c.what;
    // The light colour is spelled out as 238, 241, 247 instead of being read from
    // lightCutoutColor, so a visible change to that constant is noticed as well.
    EXPECT_NEAR(colour.red, 238 / 255.0, 0.01) << c.what;
    EXPECT_NEAR(colour.green, 241 / 255.0, 0.01) << c.what;
    EXPECT_NEAR(colour.blue, 247 / 255.0, 0.01) << c.what;
  }
}

TEST(TarnEmblemArtworkMedia, BlockPaintsFollowTheToneAndTheLuminanceOfAFlatPrimary) {
  const TarnEmblemTone glass = TarnEmblemTone::whiteGlass();
  auto paints = TarnEmblemArtworkMedia::blockPaints(glass);
  EXPECT_EQ(paints.top, glass.primary());
  EXPECT_EQ(paints.side, glass.mid());
  EXPECT_EQ(paints.facet, glass.primaryAlpha(0.28));
  EXPECT_EQ(paints.shade, glass.primaryAlpha(0.28));

  paints = TarnEmblemArtworkMedia::blockPaints(silk());
  // The top, facet and shade blues are fixed values that ignore the silk colours; the sides alone
  // take the silk primary. The same three blues return below for a light flat primary.
  EXPECT_EQ(paints.top, rgb(0x76B0F8));
  EXPECT_EQ(paints.side, silk().primary());
  EXPECT_EQ(paints.facet, rgb(0xA2B4D6));
  EXPECT_EQ(paints.shade, rgb(0x42669E));

  // Luminance 1 is above 0.72: the fixed blues, the white primary on the sides.
  const GraphicsColor white = GraphicsColor::rgb(1, 1, 1);
  paints = TarnEmblemArtworkMedia::blockPaints(flat(white));
  EXPECT_EQ(paints.top, rgb(0x76B0F8));
  EXPECT_EQ(paints.side, TarnFlatPaint::color(white));
  EXPECT_EQ(paints.facet, rgb(0xA2B4D6));
  EXPECT_EQ(paints.shade, rgb(0x42669E));

  // The largest component of the navy is 0.54, so no weighted average of the three can pass 0.72.
  // The top keeps the primary itself and the other faces are mixed towards the light colour.
  paints = TarnEmblemArtworkMedia::blockPaints(flat(kNavy));
  EXPECT_EQ(paints.top, TarnFlatPaint::color(kNavy));
  expectPaintNear(paints.side, mix(kNavy, 0.6), "navy side");
  expectPaintNear(paints.facet, mix(kNavy, 0.42), "navy facet");
  expectPaintNear(paints.shade, mix(kNavy, 0.42), "navy shade");

  // A grey primary has two components: the navy stands in for it, even though the grey is light.
  const GraphicsColor grey = GraphicsColor::grey(0.9);
  paints = TarnEmblemArtworkMedia::blockPaints(flat(grey));
  // The fallback applies to the mixed paints, while the top face still shows the grey that was
  // passed in.
  EXPECT_EQ(paints.top, TarnFlatPaint::color(grey));
  expectPaintNear(paints.side, mix(kNavy, 0.6), "grey side");
  expectPaintNear(paints.facet, mix(kNavy, 0.42), "grey facet");
}

TEST(TarnEmblemArtworkMedia, TheBlockIsPaintedWithItsColourRule) {
  // The top face, near the hexagon's top corner.
  const GraphicsColor white = GraphicsColor::rgb(1, 1, 1);
  const EmblemProbe light([&](platform::GraphicsContext& c) {
    TarnEmblemArtworkMedia::draw(TarnAppIdentity::falvric, c, flat(white));
  });
  // A white primary would read 1 in red here, whereas the fixed blue reads 118 / 255, about 0.46,
  // so the sample tells the two rules apart.
  EXPECT_NEAR(light.at(50, 27).red, 0x76 / 255.0, 0.01);
  EXPECT_NEAR(light.at(50, 27).green, 0xB0 / 255.0, 0.01);
  EXPECT_NEAR(light.at(50, 27).blue, 0xF8 / 255.0, 0.01);
  const EmblemProbe navy([&](platform::GraphicsContext& c) {
    TarnEmblemArtworkMedia::draw(TarnAppIdentity::falvric, c, flat(kNavy));
  });
  EXPECT_NEAR(navy.at(50, 27).red, kNavy.red, 0.01);
  EXPECT_NEAR(navy.at(50, 27).blue, kNavy.blue, 0.01);
  // The outer left face is a side: the 60/40 mix with the light colour.
  const TarnFlatPaint side = mix(kNavy, 0.6);
  // By the mix this is about 0.475 in red and 0.71 in blue, far from the plain navy's 0.17 and
  // 0.54.
  EXPECT_NEAR(navy.at(28, 50).red, side.firstColor().red, 0.01);
  EXPECT_NEAR(navy.at(28, 50).blue, side.firstColor().blue, 0.01);
}

TEST(TarnEmblemArtworkMedia, TelevisionPaintsFollowTheToneAndTheLuminanceOfAFlatPrimary) {
  for (const TarnEmblemTone& tone : {TarnEmblemTone::whiteGlass(), silk()}) {
    const auto paints = TarnEmblemArtworkMedia::televisionPaints(tone);
    EXPECT_EQ(paints.antenna, tone.mid());
    EXPECT_EQ(paints.stand, tone.primaryAlpha(0.62));
  }
  // All three components are at least 0.9, so their luminance is too, and the fixed blues are
  // expected.
  auto paints = TarnEmblemArtworkMedia::televisionPaints(flat(GraphicsColor::rgb(0.9, 0.92, 0.95)));
  EXPECT_EQ(paints.antenna, rgb(0x7090C4));
  EXPECT_EQ(paints.stand, rgb(0x7E9CCE));

  const GraphicsColor dark = GraphicsColor::rgb(0.3, 0.1, 0.2);
  paints = TarnEmblemArtworkMedia::televisionPaints(flat(dark));
  // The antenna holds less of the primary than the stand and so comes out lighter: its red is 0.44
  // * 0.3 + 0.56 * 0.93, about 0.655.
  expectPaintNear(paints.antenna, mix(dark, 0.44), "dark antenna");
  expectPaintNear(paints.stand, mix(dark, 0.56), "dark stand");

  // The television falls back to a slightly different navy than the block does, so the two
  // constants can't be merged.
  const GraphicsColor fallback = GraphicsColor::rgb(0.15, 0.18, 0.51);
  paints = TarnEmblemArtworkMedia::televisionPaints(flat(GraphicsColor::grey(1)));
  expectPaintNear(paints.antenna, mix(fallback, 0.44), "grey antenna");
  expectPaintNear(paints.stand, mix(fallback, 0.56), "grey stand");
}

TEST(TarnEmblemArtworkMedia, TheTelevisionsAntennasStopAboveTheCabinet) {
  // Under white glass the cabinet is 0.98 opaque; an antenna beneath it would raise the alpha.
  const EmblemProbe probe([](platform::GraphicsContext& c) {
    TarnEmblemArtworkMedia::draw(TarnAppIdentity::gorvane, c, TarnEmblemTone::whiteGlass());
  });
  // An antenna of alpha 0.46 below the cabinet would give 1 - 0.54 * 0.02, about 0.989. The
  // tolerance of 0.004 is tight enough to catch that.
  EXPECT_NEAR(probe.at(49.5, 33.5).alpha, 0.98, 0.004);
  EXPECT_NEAR(probe.at(46, 30).alpha, 0.46, 0.02);
  EXPECT_EQ(probe.at(50, 31.4).alpha, 0);
}

TEST(TarnEmblemArtworkMedia, BarTablesAreCentredAndPaintedByEmphasis) {
  const std::vector<std::string> ops = record(TarnAppIdentity::kilvane, flat());
  const TarnEmblemTone tone = flat();
  // The voice bars are 6 wide, centred on y = 50; the middle one carries the accent.
  for (const auto& bar : TarnEmblemArtworkMedia::voiceBars) {
    // The text must match the recorder's format exactly. A bar of height 20 would start at y = 40
    // with radius 3; one of height 4 would start at 48 with radius 2, since the radius may not
    // exceed half the height.
    const std::string rect = "addRoundedRect (" + fmt::format("{}, {}, 6, {}) {}", bar.x - 3, 50 - bar.height / 2,
                                                            bar.height, std::min(bar.height / 2, 3.0));
    auto found = std::find(ops.begin(), ops.end(), rect);
    ASSERT_NE(found, ops.end()) << rect;
    // The order of the choices matters: the bar at x = 50 takes the accent whether or not it is
    // marked as emphasised.
    const TarnFlatPaint paint = bar.x == 50 ? tone.accent() : bar.emphasised ? tone.primary() : tone.mid();
    // The fill colour is recorded two operations before the rounded rectangle. If the sequence of
    // a fill changes, this offset has to change with it.
    EXPECT_EQ(*(found - 2), "setFillColor " + RecordingGraphicsContext::describe(paint.firstColor())) << rect;
  }
  // The loop above walks the table itself and would pass on an empty one, so the sizes are pinned
  // separately.
  EXPECT_EQ(std::size(TarnEmblemArtworkMedia::waveformBars), 7u);
  EXPECT_EQ(std::size(TarnEmblemArtworkMedia::voiceBars), 5u);
}

}  // namespace
}  // namespace tarn
