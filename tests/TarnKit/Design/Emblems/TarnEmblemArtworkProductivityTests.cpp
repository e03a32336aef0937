/*
 * Tests the drawing routines for ordinals 0 to 37 under white glass, flat light and silk. Rules
 * that concern the calls, such as balanced states, stroke styles and the number of halo fills, are
 * checked on recorded operations. Rules that concern the look are checked on pictures rendered
 * through Cairo, where render() makes the image and at() reads a pixel by its design coordinates.
 * The halo tests rest on one contrast: under white glass and silk a gap is erased around a badge,
 * while under flat light the step is skipped and the art below stays visible. Both helpers must be
 * given the same scale, or the samples land elsewhere.
 */
#include "TarnKit/Design/Emblems/TarnEmblemArtworkProductivity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Graphics/CairoGraphicsContext.h"
#include "Platform/Graphics/RecordingGraphicsContext.h"
#include "TarnKit/Design/Emblems/TarnEmblemRenderer.h"

namespace tarn {
namespace {

using platform::CairoGraphicsContext;
using platform::GraphicsColor;
using platform::GraphicsImage;
using platform::RecordingGraphicsContext;

constexpr GraphicsColor kPrimary = GraphicsColor::rgb(0.16, 0.27, 0.55);
constexpr GraphicsColor kAccent = GraphicsColor::rgb(0.95, 0.45, 0.18);

TarnEmblemTone flat() { return TarnEmblemTone::flatLight(kPrimary, kAccent); }
TarnEmblemTone silk() {
  return TarnEmblemTone::silkPlatinum(GraphicsColor::rgb(0.62, 0.78, 1.0), GraphicsColor::rgb(0.22, 0.28, 0.45),
                                      GraphicsColor::rgb(0.55, 0.85, 1.0), GraphicsColor::rgb(0.12, 0.38, 0.78));
}

// The name goes into failure messages, because a tone has no readable text of its own in these
// tests.
struct NamedTone {
  const char* name;
  TarnEmblemTone tone;
};

std::vector<NamedTone> allTones() {
  return {{"white glass", TarnEmblemTone::whiteGlass()}, {"flat light", flat()}, {"silk", silk()}};
}

// Members come in the order of allCases(), and the tests that index recordings by ordinal depend
// on that order. Selection uses lastOrdinal, while the number 38 is checked literally elsewhere,
// so a changed bound doesn't go unnoticed.
std::vector<TarnAppIdentity> family() {
  std::vector<TarnAppIdentity> members;
  for (TarnAppIdentity identity : TarnAppIdentity::allCases()) {
    if (identity.ordinal() <= TarnEmblemArtworkProductivity::lastOrdinal) members.push_back(identity);
  }
  return members;
}

struct RGBA {
  int r, g, b, a;
};

// Design units per pixel side of the rendered pictures.
constexpr int kScale = 8;

// The design square of 100 units becomes 100 * scale pixels a side, so the default scale of 8
// gives 800 by 800. The scale is set before drawing, which lets the routines work in design units.
GraphicsImage render(TarnAppIdentity identity, const TarnEmblemTone& tone, int scale = kScale) {
  CairoGraphicsContext context(100 * scale, 100 * scale);
  context.scale(scale, scale);
  EXPECT_TRUE(TarnEmblemArtworkProductivity::draw(identity, context, tone));
  return context.snapshot();
}

// The coordinates are cut off, not rounded: x = 26.8 at scale 8 is 214.4 and reads pixel 214,
// which covers 26.75 to 26.875. They must lie from 0 up to, but not including, 100.
RGBA at(const GraphicsImage& image, double x, double y, int scale = kScale) {
  auto px = static_cast<uint32_t>(x * scale);
  auto py = static_cast<uint32_t>(y * scale);
  const uint8_t* p = image.pixel(px, py);
  return {p[0], p[1], p[2], p[3]};
}

// Rounds to the nearest 8-bit value: 0.75 becomes 191 and 0.11 becomes 28.
int byte(double component) { return static_cast<int>(std::lround(component * 255)); }

// Compares colour without alpha. At an alpha of 28 a premultiplied component has steps about 9
// apart once divided out, so rounding alone can shift it by 4 or 5.
void expectHue(const RGBA& pixel, GraphicsColor colour, const std::string& where) {
  // Straight colour out of 8-bit premultiplied pixels loses precision as alpha falls.
  int tolerance = pixel.a > 128 ? 3 : 8;
  EXPECT_NEAR(pixel.r, byte(colour.red), tolerance) << where;
  EXPECT_NEAR(pixel.g, byte(colour.green), tolerance) << where;
  EXPECT_NEAR(pixel.b, byte(colour.blue), tolerance) << where;
}

void expectColour(const RGBA& pixel, GraphicsColor colour, double alpha, const std::string& where) {
  EXPECT_NEAR(pixel.a, byte(alpha), 2) << where;
  expectHue(pixel, colour, where);
}

// The rim stroke straddles the face's edge: just inside it lies over the face (0.75 over 0.11).
void expectRim(const RGBA& pixel, GraphicsColor colour, const std::string& where) {
  // The accepted alpha runs from 189 to 200. Outside the face the rim gives 0.75, or 191; over the
  // face it gives 0.75 + 0.25 * 0.11 = 0.7775, or 198; two steps are allowed at either end.
  EXPECT_GE(pixel.a, byte(0.75) - 2) << where;
  EXPECT_LE(pixel.a, byte(0.75 + 0.11 * 0.25) + 2) << where;
  expectHue(pixel, colour, where);
}

// Searching backwards from position 0 can match only at the very start, so the rest of the line is
// never scanned.
bool startsWith(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }

TEST(TarnEmblemArtworkProductivity, IdentitiesBeyondTheFamilyDrawNothing) {
  for (TarnAppIdentity identity : TarnAppIdentity::allCases()) {
    if (identity.ordinal() <= 37) continue;
    for (const NamedTone& t : allTones()) {
      RecordingGraphicsContext context;
      EXPECT_FALSE(TarnEmblemArtworkProductivity::draw(identity, context, t.tone)) << identity.rawValue();
      // Returning false isn't enough; the context must also be left without a single operation.
      EXPECT_TRUE(context.operations().empty()) << identity.rawValue() << ", " << t.name;
    }
  }
}

TEST(TarnEmblemArtworkProductivity, OrdinalsSelectTheirOwnRoutine) {
  std::vector<std::vector<std::string>> recordings;
  for (TarnAppIdentity identity : family()) {
    RecordingGraphicsContext context;
    EXPECT_TRUE(TarnEmblemArtworkProductivity::draw(identity, context, TarnEmblemTone::whiteGlass()));
    recordings.push_back(context.operations());
  }
  // Fatal, because the checks below index up to recordings[37].
  ASSERT_EQ(recordings.size(), 38u);
  // One routine per ordinal: no two members draw the same.
  for (std::size_t i = 0; i < recordings.size(); ++i) {
    // Compares each pair once, 703 in all. Two ordinals wired to the same routine would give equal
    // lists.
    for (std::size_t j = i + 1; j < recordings.size(); ++j) EXPECT_NE(recordings[i], recordings[j]) << i << " " << j;
  }
  // Ambrel opens with its wide top-left tile, Sandrik with its crown, Pallard with its first bracket.
  auto firstShape = [](const std::vector<std::string>& operations) {
    // Skips state and colour operations up to the first one that builds a path. With no such
    // operation the result is an empty string, so the comparison fails instead of reading past the
    // end.
    auto it = std::find_if(operations.begin(), operations.end(), [](const std::string& line) {
      return startsWith(line, "add") || startsWith(line, "moveTo");
    });
    return it == operations.end() ? std::string() : *it;
  };
  EXPECT_EQ(firstShape(recordings[0]), "addRoundedRect (20, 20, 34, 28) 6");
  EXPECT_EQ(firstShape(recordings[16]), "addRoundedRect (43, 21, 14, 5.5) 2.75");
  EXPECT_EQ(firstShape(recordings[37]), "moveTo (19, 29)");
}

TEST(TarnEmblemArtworkProductivity, EveryMemberDrawsCleanlyInEveryTone) {
  for (TarnAppIdentity identity : family()) {
    for (const NamedTone& t : allTones()) {
      SCOPED_TRACE(std::string(identity.rawValue()) + ", " + t.name);
      RecordingGraphicsContext context;
      ASSERT_TRUE(TarnEmblemArtworkProductivity::draw(identity, context, t.tone));
      const std::vector<std::string>& operations = context.operations();
      ASSERT_FALSE(operations.empty());
      // A member must hand the context back as it got it: no open state, no open layer and the
      // identity transform. Otherwise whatever is drawn next would inherit them.
      EXPECT_EQ(context.stateDepth(), 0u);
      EXPECT_EQ(context.layerDepth(), 0u);
      EXPECT_TRUE(context.currentTransform() == platform::AffineTransform{});
      auto count = [&](const std::string& name) {
        return std::count_if(operations.begin(), operations.end(),
                             [&](const std::string& line) { return startsWith(line, name); });
      };
      EXPECT_EQ(count("saveState"), count("restoreState"));
      // Members consist of paths alone; text, images and whole-surface fills are ruled out.
      EXPECT_EQ(count("drawText"), 0);
      EXPECT_EQ(count("drawImage"), 0);
      EXPECT_EQ(count("fillAll"), 0);
      if (!t.tone.isSilkPlatinum()) {
        // Gradients come from the silk shader only.
        EXPECT_EQ(count("drawLinearGradient"), 0);
        EXPECT_EQ(count("drawRadialGradient"), 0);
        EXPECT_EQ(count("beginTransparencyLayer"), 0);
      }
      // Every stroke has a width of the family's range and round caps and joins.
      for (std::size_t i = 0; i < operations.size(); ++i) {
        if (!startsWith(operations[i], "setLineWidth ")) continue;
        // "setLineWidth " is 13 characters long, so the number starts at index 13.
        double width = std::stod(operations[i].substr(13));
        EXPECT_GE(width, 2.4);
        EXPECT_LE(width, 11);
      }
      // As many caps as widths must be set, and the next check demands that all of those caps are
      // round.
      EXPECT_EQ(count("setLineCap"), count("setLineWidth"));
      EXPECT_EQ(count("setLineCap round"), count("setLineCap"));
      EXPECT_EQ(count("setLineJoin round"), count("setLineJoin"));
    }
  }
}

TEST(TarnEmblemArtworkProductivity, EveryMemberStaysInsideTheArtBounds) {
  // Two pixels per unit are enough for a bounds check and keep the many renderings small.
  constexpr int scale = 2;
  for (TarnAppIdentity identity : family()) {
    for (const NamedTone& t : allTones()) {
      SCOPED_TRACE(std::string(identity.rawValue()) + ", " + t.name);
      GraphicsImage image = render(identity, t.tone, scale);
      // The picture has 200 * 200 = 40000 pixels, so the minimum of 4000 asks for a tenth of the
      // square.
      int inked = 0;
      // At this scale the bounds 16 and 84 fall on 32 and 168. Pixel 31 and pixel 168 are
      // therefore the single row or column of soft edge that is let through on each side.
      bool outside = false;
      for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
          if (image.pixel(x, y)[3] == 0) continue;
          ++inked;
          // 16 to 84, the edge pixels allowed their antialiasing.
          if (x < 31 || x > 168 || y < 31 || y > 168) outside = true;
        }
      }
      EXPECT_FALSE(outside);
      // A recognisable picture covers a good part of the square, not a speck.
      EXPECT_GT(inked, 4000);
    }
  }
}

TEST(TarnEmblemArtworkProductivity, SandrikUnderAFlatLightTone) {
  GraphicsImage image = render(TarnAppIdentity::sandrik, flat());
  expectColour(at(image, 50, 53), kAccent, 1, "hub");
  expectColour(at(image, 50, 23.5), kPrimary, 1, "crown");
  expectColour(at(image, 35, 45), kPrimary, 0.11, "face");
  expectColour(at(image, 73, 53), kAccent, 1, "arc");
  // Both rim points are 23 units from (50, 53), right at the face's edge. After the cut to whole
  // pixels the lower sample falls just outside the edge and the left one just inside, which is why
  // a range is accepted instead of one alpha.
  expectRim(at(image, 50, 76), kPrimary, "rim below");
  expectRim(at(image, 27, 53), kPrimary, "rim left");
  // Just outside the face the rim is the primary colour at exactly 0.75.
  expectColour(at(image, 26.8, 53), kPrimary, 0.75, "rim outside the face");
}

TEST(TarnEmblemArtworkProductivity, SandrikUnderWhiteGlass) {
  const TarnEmblemTone& glass = TarnEmblemTone::whiteGlass();
  GraphicsImage image = render(TarnAppIdentity::sandrik, glass);
  // The arc covers rim and face: white, nearly opaque; under flat light it was the accent colour.
  RGBA arc = at(image, 73, 53);
  expectHue(arc, glass.primaryColor, "arc takes the primary colour");
  // A lower bound is enough: the arc alone brings 0.98, and the rim and face beneath it can only
  // raise that.
  EXPECT_GE(arc.a, byte(0.98) - 1);
  expectColour(at(image, 35, 45), glass.primaryColor, 0.16, "face");
  expectColour(at(image, 26.8, 53), glass.primaryColor, 0.75, "rim outside the face");
}

TEST(TarnEmblemArtworkProductivity, HalosSeparateBadgesOnlyUnderErasingTones) {
  // A point inside each halo band that lies on art drawn before the halo.
  struct Probe {
    TarnAppIdentity identity;
    double x, y;
    const char* what;
  };
  const Probe probes[] = {
      {TarnAppIdentity::halvent, 50, 30.8, "below the clamp"},
      {TarnAppIdentity::jorvane, 55, 62, "left of the badge"},
      {TarnAppIdentity::jorvane, 62, 54.8, "above the badge"},
      {TarnAppIdentity::tolvern, 50, 27.5, "above the front sheet"},
      {TarnAppIdentity::tolvern, 54.8, 68, "around the check disc"},
      {TarnAppIdentity::zelmond, 43.7, 30, "left of the zip strip"},
      {TarnAppIdentity::bristane, 50, 37, "above the envelope"},
      {TarnAppIdentity::esquel, 48, 35, "above the front bubble"},
      {TarnAppIdentity::esquel, 73, 31.6, "below the notification dot"},
      {TarnAppIdentity::fennick, 50, 27.5, "above the front sheet"},
      {TarnAppIdentity::fennick, 55.6, 68, "around the check disc"},
      {TarnAppIdentity::garrant, 50, 35, "above the front card"},
      {TarnAppIdentity::garrant, 54.8, 68, "around the list disc"},
      {TarnAppIdentity::helvint, 50, 27, "above the middle square"},
      {TarnAppIdentity::helvint, 50, 37, "above the front square"},
      {TarnAppIdentity::helvint, 55.8, 68, "around the plus disc"},
      {TarnAppIdentity::irvalde, 50, 27, "above the front page"},
      {TarnAppIdentity::kormath, 50, 31, "above the front card"},
      {TarnAppIdentity::kormath, 57.5, 30, "around the star disc"},
      {TarnAppIdentity::nerrick, 48, 35, "above the front bubble"},
  };
  for (const Probe& probe : probes) {
    SCOPED_TRACE(std::string(probe.identity.rawValue()) + ", " + probe.what);
    // Zero proves two things at once: the halo removed the art below, and the badge drawn
    // afterwards doesn't reach this point.
    EXPECT_EQ(at(render(probe.identity, TarnEmblemTone::whiteGlass()), probe.x, probe.y).a, 0);
    EXPECT_EQ(at(render(probe.identity, silk()), probe.x, probe.y).a, 0);
    // Under flat light the art beneath shows (its faintest layer is primaryAlpha(0.28)).
    EXPECT_GT(at(render(probe.identity, flat()), probe.x, probe.y).a, 60);
  }
  // Every one of the twelve halo members is probed.
  std::vector<int> probed;
  for (const Probe& probe : probes) probed.push_back(probe.identity.ordinal());
  // Several members have more than one probe, so the 20 ordinals are reduced to the distinct ones.
  // unique() drops only neighbouring duplicates and therefore needs the sorted order.
  std::sort(probed.begin(), probed.end());
  probed.erase(std::unique(probed.begin(), probed.end()), probed.end());
  EXPECT_EQ(probed, (std::vector<int>{7, 9, 17, 22, 24, 27, 28, 29, 30, 31, 33, 36}));
}

TEST(TarnEmblemArtworkProductivity, HaloStepsAreTakenOnlyByTheTwelveMembers) {
  // Halo fills per ordinal; the flat light look skips them and fills everything else alike.
  std::vector<int> expected(38, 0);
  // Ordinals missing from this table keep an expected count of 0, so a member that newly gains a
  // halo fails until it is listed.
  for (auto [ordinal, halos] : std::vector<std::pair<int, int>>{
           {7, 1}, {9, 1}, {17, 2}, {22, 1}, {24, 1}, {27, 2}, {28, 2}, {29, 2}, {30, 3}, {31, 1}, {33, 2}, {36, 1}}) {
    expected[static_cast<std::size_t>(ordinal)] = halos;
  }
  auto fills = [](TarnAppIdentity identity, const TarnEmblemTone& tone) {
    RecordingGraphicsContext context;
    TarnEmblemArtworkProductivity::draw(identity, context, tone);
    const std::vector<std::string>& operations = context.operations();
    // A fill is a plain fillPath, or a clip to the path that a silk fill then shades.
    return std::count_if(operations.begin(), operations.end(), [](const std::string& line) {
      // Whole lines are compared, so "clipToStrokedPath" isn't counted and shaded strokes stay out
      // of the total.
      return line == "fillPath" || line == "clipToPath";
    });
  };
  for (TarnAppIdentity identity : family()) {
    auto lightFills = fills(identity, flat());
    int halos = expected[static_cast<std::size_t>(identity.ordinal())];
    // Fills shared by both tones cancel out in the subtraction. For ordinal 30 exactly three must
    // remain. The silk check works the same way as long as a shaded fill clips to its path once.
    EXPECT_EQ(fills(identity, TarnEmblemTone::whiteGlass()) - lightFills, halos) << identity.rawValue();
    EXPECT_EQ(fills(identity, silk()) - lightFills, halos) << identity.rawValue();
  }
}

TEST(TarnEmblemArtworkProductivity, CorvanesStrikeIsSeparatedFromTheLens) {
  // Beside the coloured strike, inside the wider erasing stroke, over the iris.
  const double off = 3.2 * std::numbers::sqrt2 / 2;
  expectColour(at(render(TarnAppIdentity::corvane, flat()), 50 + off, 50 + off), TarnEmblemTone::lightCutoutColor, 1,
               "gap, flat");
  EXPECT_EQ(at(render(TarnAppIdentity::corvane, TarnEmblemTone::whiteGlass()), 50 + off, 50 + off).a, 0);
  // The centre lies inside the wider erasing stroke too, so the strike's colour shows here only if
  // the strike is drawn after the gap.
  expectColour(at(render(TarnAppIdentity::corvane, flat()), 50, 50), kAccent, 1, "strike, flat");
  expectColour(at(render(TarnAppIdentity::corvane, TarnEmblemTone::whiteGlass()), 50, 50),
               TarnEmblemTone::whiteGlass().primaryColor, 0.98, "strike, white glass");
}

TEST(TarnEmblemArtworkProductivity, JorvanesHaloIsTwoUnitsWide) {
  GraphicsImage glass = render(TarnAppIdentity::jorvane, TarnEmblemTone::whiteGlass());
  // The badge's left edge is at 56 and the note beneath it reaches to 68; the band runs from 54.
  EXPECT_GT(at(glass, 53.5, 62).a, 200);
  // Together the four samples bracket the band: it must be clear at 54.3 and 55.7 and inked again
  // at 53.5 and 56.5. Its width is thereby held between about 1.4 and 3 units.
  EXPECT_EQ(at(glass, 54.3, 62).a, 0);
  EXPECT_EQ(at(glass, 55.7, 62).a, 0);
  EXPECT_GT(at(glass, 56.5, 62).a, 150);
}

TEST(TarnEmblemArtworkProductivity, WendrimsGapsPaintOrErase) {
  const GraphicsColor light = TarnEmblemTone::lightCutoutColor;
  // The jaw opening inside the wrench head, and the screwdriver on both sides of the wrench shaft.
  const double jawX = 66 + 10 * std::numbers::sqrt2 / 2;
  const double jawY = 34 - 10 * std::numbers::sqrt2 / 2;
  // The shaft runs along the line from (50, 50) to (66, 34). Adding or subtracting the same amount
  // on both axes moves at a right angle to it, here by 4.8 units to either side.
  const double side = 4.8 * std::numbers::sqrt2 / 2;
  GraphicsImage flatImage = render(TarnAppIdentity::wendrim, flat());
  expectColour(at(flatImage, jawX, jawY), light, 1, "jaw, flat");
  expectColour(at(flatImage, 50 + side, 50 + side), light, 1, "gap below the shaft, flat");
  expectColour(at(flatImage, 50 - side, 50 - side), light, 1, "gap above the shaft, flat");
  GraphicsImage glassImage = render(TarnAppIdentity::wendrim, TarnEmblemTone::whiteGlass());
  EXPECT_EQ(at(glassImage, jawX, jawY).a, 0);
  EXPECT_EQ(at(glassImage, 50 + side, 50 + side).a, 0);
  EXPECT_EQ(at(glassImage, 50 - side, 50 - side).a, 0);
  // The wrench shaft itself covers the gap where they cross, and the screwdriver goes on beyond it.
  expectColour(at(glassImage, 50, 50), TarnEmblemTone::whiteGlass().primaryColor, 0.98, "shaft");
  // This point is about 22.6 units from the crossing, well beyond the gap, so the screwdriver must
  // still be there.
  EXPECT_GT(at(glassImage, 66, 66).a, 150);
}

TEST(TarnEmblemArtworkProductivity, ArventasNodesAlternateAndCoverTheSpokeEnds) {
  GraphicsImage image = render(TarnAppIdentity::arventa, flat());
  // The nodes stand 60 degrees apart, starting at the top: -90 gives (50, 26) and 30 gives about
  // (70.8, 62). Even indices take the primary colour and odd ones the accent.
  const double angles[] = {-90, -30, 30, 90, 150, 210};
  for (int i = 0; i < 6; ++i) {
    double a = angles[i] * std::numbers::pi / 180;
    // The spoke ends at the node's centre; the node's paint shows there.
    double x = 50 + 24 * std::cos(a);
    double y = 50 + 24 * std::sin(a);
    expectColour(at(image, x, y), i % 2 == 0 ? kPrimary : kAccent, 1, std::to_string(angles[i]));
  }
}

TEST(TarnEmblemArtworkProductivity, TheRendererDrawsEveryMemberOfTheFamily) {
  for (TarnAppIdentity identity : family()) {
    RecordingGraphicsContext context;
    // Goes through the renderer instead of the family's own draw, so it fails if the renderer
    // doesn't pass one of these identities on.
    EXPECT_TRUE(TarnEmblemRenderer::drawFlatEmblem(identity, context, TarnEmblemTone::whiteGlass()))
        << identity.rawValue();
  }
  auto image = TarnEmblemRenderer::image(TarnAppIdentity::sandrik, 32, 2, false);
  // Fatal, because the first representation is read next.
  ASSERT_EQ(image->representations.size(), 1u);
  const GraphicsImage& pixels = image->representations[0]->pixels;
  int opaque = 0;
  // Starting at byte 3 in steps of 4 visits the alpha bytes alone, so this counts nearly opaque
  // pixels.
  for (std::size_t i = 3; i < pixels.rgba.size(); i += 4) opaque += pixels.rgba[i] > 200 ? 1 : 0;
  EXPECT_GT(opaque, 200);
}

}  // namespace
}  // namespace tarn
