/*
 * Tests the drawing routines for ordinals from 60 upwards with recorded operations and sampled
 * pixels. Shape and order are checked by building the expected operation list by hand and
 * comparing it with the recorded one, as done for norvik's elements and wyvel's suite mark.
 * Erasing is checked by sampling: a gap or cutout must read as zero alpha, or a reduced one, under
 * white glass, and as art or the light colour under flat light. Points are given in design units,
 * and render() is the shared way from an identity and a tone to something that can be sampled.
 */
#include "TarnKit/Design/Emblems/TarnEmblemArtworkSystemNet.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EmblemProbe.h"
#include "Platform/Graphics/RecordingGraphicsContext.h"
#include "TarnKit/Design/Emblems/TarnBrandMarkGeometry.h"
#include "TarnKit/Design/Emblems/TarnFlatDraw.h"

namespace tarn {
namespace {

using platform::GraphicsColor;
using platform::GraphicsPath;
using platform::RecordingGraphicsContext;
using tarn::testing::EmblemProbe;

constexpr GraphicsColor kNavy = GraphicsColor::rgb(0.16, 0.27, 0.55);
constexpr GraphicsColor kOrange = GraphicsColor::rgb(0.95, 0.45, 0.18);

TarnEmblemTone flat() { return TarnEmblemTone::flatLight(kNavy, kOrange); }
TarnEmblemTone silk() {
  return TarnEmblemTone::silkPlatinum(GraphicsColor::rgb(0.62, 0.78, 1.0), GraphicsColor::rgb(0.22, 0.28, 0.45),
                                      GraphicsColor::rgb(0.55, 0.85, 1.0), GraphicsColor::rgb(0.12, 0.38, 0.78));
}

// The result of draw is not looked at here, so a refused identity would show up as zero alpha at
// the sampled points.
EmblemProbe render(TarnAppIdentity identity, const TarnEmblemTone& tone) {
  return EmblemProbe([&](platform::GraphicsContext& c) { TarnEmblemArtworkSystemNet::draw(identity, c, tone); });
}

// Colour and alpha are compared separately, and the colour is not multiplied by alpha: a pin of
// alpha 0.46 must still read as the full navy.
void expectColour(const testing::ProbeColor& actual, GraphicsColor expected, double alpha, const char* what) {
  EXPECT_NEAR(actual.red, expected.red, 0.01) << what;
  EXPECT_NEAR(actual.green, expected.green, 0.01) << what;
  EXPECT_NEAR(actual.blue, expected.blue, 0.01) << what;
  EXPECT_NEAR(actual.alpha, alpha, 0.01) << what;
}

TEST(TarnEmblemArtworkSystemNet, DrawsOrdinals60To100AndNothingBelow) {
  for (TarnAppIdentity identity : TarnAppIdentity::allCases()) {
    RecordingGraphicsContext context;
    // The limit is a literal, so moving the family's first ordinal in the drawing code fails here.
    const bool inFamily = identity.ordinal() >= 60;
    EXPECT_EQ(TarnEmblemArtworkSystemNet::draw(identity, context, flat()), inFamily) << identity.ordinal();
    EXPECT_EQ(context.operations().empty(), !inFamily) << identity.ordinal();
    // Checked for refused identities as well, since a refusal must not leave a saved state open
    // either.
    EXPECT_EQ(context.stateDepth(), 0u);
  }
}

// The same ordinal draws the same routine: each named member's first element is its own.
TEST(TarnEmblemArtworkSystemNet, OrdinalsSelectTheirRoutines) {
  struct Case {
    TarnAppIdentity identity;
    const char* firstShape;
  };
  const Case cases[] = {
      {TarnAppIdentity::mendrel, "addArc (50, 50) 26"},
      {TarnAppIdentity::norvik, "moveTo (38, 22)"},
      {TarnAppIdentity::kalvern, "addRoundedRect (20, 26, 60, 48) 8"},
      {TarnAppIdentity::lestrom, "moveTo (36, 26)"},
      {TarnAppIdentity::dravish, "moveTo (50, 23)"},
  };
  for (const Case& c : cases) {
    RecordingGraphicsContext context;
    ASSERT_TRUE(TarnEmblemArtworkSystemNet::draw(c.identity, context, flat()));
    auto first = std::find_if(context.operations().begin(), context.operations().end(), [](const std::string& op) {
      return op.rfind("move", 0) == 0 || op.rfind("add", 0) == 0;
    });
    ASSERT_NE(first, context.operations().end());
    // Only the beginning is compared, because a recorded line may go on after these values, as an
    // arc does with its angles.
    EXPECT_EQ(first->rfind(c.firstShape, 0), 0u) << *first;
  }
}

TEST(TarnEmblemArtworkSystemNet, NorvikDrawsItsPinsBodyAndDieExactly) {
  for (const TarnEmblemTone& tone : {flat(), TarnEmblemTone::whiteGlass(), silk()}) {
    RecordingGraphicsContext expected;
    // A pin is a path and a stroke of its own. Joining several pins into one path would look alike
    // but record different operations.
    auto pin = [&](platform::Point a, platform::Point b) {
      GraphicsPath path;
      path.moveTo(a);
      path.lineTo(b);
      TarnFlatDraw::strokePathWithPaint(expected, path, tone.mid(), 3.8);
    };
    // The same three values serve as x for the top and bottom pins and as y for the left and right
    // ones, which makes twelve. The order of the four calls counts, because the lists are compared
    // in sequence. The pins end at 30 and 70, the edges of the body.
    for (double x : {38.0, 50.0, 62.0}) {
      pin({x, 22}, {x, 30});
      pin({x, 70}, {x, 78});
      pin({22, x}, {30, x});
      pin({70, x}, {78, x});
    }
    GraphicsPath body;
    body.addRoundedRect(platform::Rect(30, 30, 40, 40), 8);
    TarnFlatDraw::fillPathWithPaint(expected, body, tone.primary());
    GraphicsPath die;
    // The die is centred as well: 40.5 + 19 = 59.5, which leaves 9.5 units on either side of 50.
    die.addRoundedRect(platform::Rect(40.5, 40.5, 19, 19), 4.5);
    TarnFlatDraw::fillPathWithPaint(expected, die, tone.onPrimaryAccent());
    RecordingGraphicsContext actual;
    TarnEmblemArtworkSystemNet::draw(TarnAppIdentity::norvik, actual, tone);
    EXPECT_EQ(actual.operations(), expected.operations());
  }
}

TEST(TarnEmblemArtworkSystemNet, NorvikProbesUnderFlatLightAndWhiteGlass) {
  const EmblemProbe light = render(TarnAppIdentity::norvik, flat());
  expectColour(light.at(50, 50), kOrange, 1, "die");
  expectColour(light.at(35, 35), kNavy, 1, "body");
  expectColour(light.at(50, 26), kNavy, 0.46, "pin");
  // The left pins at y = 38 and y = 50 are 3.8 wide, so the strip from 39.9 to 48.1 is free and 44
  // is its middle.
  EXPECT_EQ(light.at(26, 44).alpha, 0) << "between two left pins";

  const EmblemProbe glass = render(TarnAppIdentity::norvik, TarnEmblemTone::whiteGlass());
  EXPECT_NEAR(glass.at(35, 35).alpha, 0.98, 0.01);
  // Under white glass the die takes 0.86 out of the body instead of painting on it, so 0.98 *
  // 0.14, about 0.137, is left.
  EXPECT_NEAR(glass.at(50, 50).alpha, 0.98 * (1 - 0.86), 0.01);
}

TEST(TarnEmblemArtworkSystemNet, WyvelPlacesTheSuiteMarkUnscaledAboutTheCentre) {
  for (const TarnEmblemTone& tone : {TarnEmblemTone::whiteGlass(), flat()}) {
    RecordingGraphicsContext context;
    TarnEmblemArtworkSystemNet::draw(TarnAppIdentity::wyvel, context, tone);
    std::vector<std::string> expected;
    // Each piece starts with a moveTo and goes on with lineTo. Subtracting the view-box point and
    // adding 50 shifts without scaling: (25.75, 4) lands on (43.8, 20.6).
    for (const auto& piece : TarnBrandMarkGeometry::allPieces) {
      for (std::size_t i = 0; i < piece.size(); ++i) {
        expected.push_back(fmt::format("{} ({}, {})", i == 0 ? "moveTo" : "lineTo", piece[i].x - 31.95 + 50,
                                       piece[i].y - 33.4 + 50));
      }
    }
    std::vector<std::string> points;
    for (const std::string& op : context.operations()) {
      if (op.rfind("moveTo", 0) == 0 || op.rfind("lineTo", 0) == 0) points.push_back(op);
    }
    ASSERT_GE(points.size(), expected.size());
    // The badge may add points of its own after the mark, so the recorded list is cut to the
    // mark's length before comparing.
    points.resize(expected.size());
    EXPECT_EQ(points, expected);
    // The view-box point (31.95, 33.4) lands on the design centre.
    EXPECT_EQ(expected[0], "moveTo (43.8, 20.6)");
  }
  std::vector<std::string> fills;
  RecordingGraphicsContext context;
  TarnEmblemArtworkSystemNet::draw(TarnAppIdentity::wyvel, context, TarnEmblemTone::whiteGlass());
  for (const std::string& op : context.operations()) {
    if (op.rfind("setFillColor", 0) == 0) fills.push_back(op);
  }
  // The first three fills belong to the mark and differ only in alpha; later fills are ignored.
  ASSERT_GE(fills.size(), 3u);
  EXPECT_EQ(fills[0], "setFillColor rgb(1, 1, 1, 0.98)");
  EXPECT_EQ(fills[1], "setFillColor rgb(1, 1, 1, 0.44)");
  EXPECT_EQ(fills[2], "setFillColor rgb(1, 1, 1, 0.72)");
}

TEST(TarnEmblemArtworkSystemNet, WyvelsBadgeIsAHoleUnderGlassAndLightUnderFlat) {
  const EmblemProbe glass = render(TarnAppIdentity::wyvel, TarnEmblemTone::whiteGlass());
  EXPECT_EQ(glass.at(60.5, 54).alpha, 0) << "inside the disc, outside the ring";
  // The disc is erased before the ring is drawn, so the ring shows its own 0.42. Laid over the
  // mark it would read close to 1.
  EXPECT_NEAR(glass.at(59, 54).alpha, 0.42, 0.03) << "the ring";
  EXPECT_NEAR(glass.at(48.8, 55.2).alpha, 0.98, 0.01) << "the sparkle";
  const EmblemProbe light = render(TarnAppIdentity::wyvel, flat());
  expectColour(light.at(60.5, 54), TarnEmblemTone::lightCutoutColor, 1, "badge disc");
}

// A point of each halo member's gap: art under flat light, transparent under white glass and silk.
TEST(TarnEmblemArtworkSystemNet, HaloMembersFloatTheirBadgesOnAGapOnlyUnderGlassAndSilk) {
  struct Case {
    TarnAppIdentity identity;
    double x, y;
  };
  const Case cases[] = {
      {TarnAppIdentity::selvick, 65, 45},    {TarnAppIdentity::amblest, 62.5, 62.5},
      {TarnAppIdentity::nimbrel, 50, 61},    {TarnAppIdentity::pelwick, 53, 40},
      {TarnAppIdentity::wexmoor, 55.6, 56.6}, {TarnAppIdentity::yarvoss, 56.5, 58.8},
      {TarnAppIdentity::zimbrel, 56.6, 56.6}, {TarnAppIdentity::arlinde, 57.4, 72.1},
      {TarnAppIdentity::brevane, 61, 60},    {TarnAppIdentity::corlick, 39.7, 58.3},
  };
  for (const Case& c : cases) {
    EXPECT_GT(render(c.identity, flat()).at(c.x, c.y).alpha, 0.4) << c.identity.ordinal();
    // Exactly zero means that the gap was cut through the art below and that the badge doesn't
    // cover the point.
    EXPECT_EQ(render(c.identity, TarnEmblemTone::whiteGlass()).at(c.x, c.y).alpha, 0) << c.identity.ordinal();
    EXPECT_EQ(render(c.identity, silk()).at(c.x, c.y).alpha, 0) << c.identity.ordinal();
    // Under flat light nothing is erased at all.
    RecordingGraphicsContext context;
    // The sample alone can't show whether something was erased elsewhere, so the recorded
    // operations are searched for the erasing blend mode.
    TarnEmblemArtworkSystemNet::draw(c.identity, context, flat());
    EXPECT_EQ(std::count(context.operations().begin(), context.operations().end(), "setBlendMode destinationOut"), 0)
        << c.identity.ordinal();
  }
}

// A full cutout leaves nothing under white glass, while a partial one leaves a share: the mordane
// point keeps 0.98 * 0.425, about 0.42.
TEST(TarnEmblemArtworkSystemNet, CutoutsPaintTheLightColourUnderFlatLight) {
  // The quarnel cross: erased under glass, the light colour under flat light.
  expectColour(render(TarnAppIdentity::quarnel, flat()).at(50, 50), TarnEmblemTone::lightCutoutColor, 1, "cross");
  EXPECT_EQ(render(TarnAppIdentity::quarnel, TarnEmblemTone::whiteGlass()).at(50, 50).alpha, 0);
  // The mordane brick: cutout(0.5) punches 0.575 of the shield under glass.
  EXPECT_NEAR(render(TarnAppIdentity::mordane, TarnEmblemTone::whiteGlass()).at(50, 50).alpha, 0.98 * (1 - 0.575),
              0.01);
}

}  // namespace
}  // namespace tarn
