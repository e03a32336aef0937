/*
 * Tests the drawing of paints onto a graphics context in two ways. A recording context keeps each
 * call as a line of text, which fixes the order of calls and the balance of saved states and
 * layers. A Cairo context rasterises the same drawing, so that alpha and colour can be probed at
 * single pixels. TarnFlatDraw sets up the state, path or clip and hands silk paints to
 * TarnSilkSurfaceShader, which fills the clip with gradients. Each drawing must leave the
 * context's state as it found it.
 */
#include "TarnKit/Design/Emblems/TarnFlatDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Graphics/CairoGraphicsContext.h"
#include "Platform/Graphics/RecordingGraphicsContext.h"
#include "TarnKit/Design/Emblems/TarnSilkSurfaceShader.h"

namespace tarn {
namespace {

using platform::CairoGraphicsContext;
using platform::GraphicsColor;
using platform::GraphicsImage;
using platform::GraphicsPath;
using platform::Rect;
using platform::RecordingGraphicsContext;

constexpr GraphicsColor kRim = GraphicsColor::rgb(0.7, 0.8, 0.95, 1);
constexpr GraphicsColor kVelvet = GraphicsColor::rgb(0.2, 0.25, 0.4, 1);
constexpr GraphicsColor kBright = GraphicsColor::rgb(0.9, 0.6, 0.3, 1);
constexpr GraphicsColor kDeep = GraphicsColor::rgb(0.5, 0.2, 0.1, 1);

TarnEmblemTone silk() { return TarnEmblemTone::silkPlatinum(kRim, kVelvet, kBright, kDeep); }
TarnEmblemTone flat() {
  return TarnEmblemTone::flatLight(GraphicsColor::rgb(0.1, 0.2, 0.3), GraphicsColor::rgb(0.8, 0.1, 0.2));
}

GraphicsPath square(double x, double y, double side) {
  GraphicsPath path;
  path.addRect(Rect(x, y, side, side));
  return path;
}

// Matches the start of a line, so a bare call name counts it with whatever arguments, and a longer
// prefix such as "setBlendMode destinationOut" narrows the count to one argument.
std::size_t countOf(const std::vector<std::string>& operations, const std::string& name) {
  return static_cast<std::size_t>(std::count_if(operations.begin(), operations.end(), [&](const std::string& line) {
    return line.rfind(name, 0) == 0;
  }));
}

// The context must have recorded something, since front() and back() are undefined on an empty
// list. Equal counts alone would miss a call made before the first save or after the last restore,
// hence the checks of both ends.
void expectBalanced(const RecordingGraphicsContext& context) {
  EXPECT_EQ(context.stateDepth(), 0u);
  EXPECT_EQ(context.layerDepth(), 0u);
  EXPECT_EQ(countOf(context.operations(), "saveState"), countOf(context.operations(), "restoreState"));
  EXPECT_EQ(context.operations().front(), "saveState");
  EXPECT_EQ(context.operations().back(), "restoreState");
}

// Integers are printed as numbers when a check fails, where uint8_t would be printed as a
// character.
struct RGBA {
  int r, g, b, a;
};

// Rows follow each other without padding, four bytes per pixel. The cast makes the product 64-bit
// on common platforms before it can overflow, and x and y are not checked against the image. The
// result is a copy, so a temporary image may be passed.
RGBA at(const GraphicsImage& image, uint32_t x, uint32_t y) {
  const uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(TarnFlatDraw, FillsWithAColourOrACutoutExactly) {
  RecordingGraphicsContext context;
  TarnFlatDraw::fillPathWithPaint(context, square(10, 20, 30), TarnFlatPaint::color(GraphicsColor::rgb(1, 1, 1, 0.98)));
  EXPECT_EQ(context.operations(), (std::vector<std::string>{"saveState", "setFillColor rgb(1, 1, 1, 0.98)", "beginPath",
                                                            "addRect (10, 20, 30, 30)", "fillPath", "restoreState"}));
  context.clear();
  // destinationOut keeps what is already there times 1 − source alpha, so only the alpha of the
  // fill colour counts. White glass turns 0.5 into 0.5 · 1.15 = 0.575.
  TarnFlatDraw::fillPathWithPaint(context, square(10, 20, 30), TarnEmblemTone::whiteGlass().cutout(0.5));
  EXPECT_EQ(context.operations(),
            (std::vector<std::string>{"saveState", "setBlendMode destinationOut", "setFillColor grey(0, 0.575)",
                                      "beginPath", "addRect (10, 20, 30, 30)", "fillPath", "restoreState"}));
}

TEST(TarnFlatDraw, EveryPaintRestoresTheStateItSaved) {
  // Platinum appears twice because at alpha 1 it draws directly and at 0.5 it goes through a
  // transparency layer, which has to be closed as well.
  const std::vector<TarnFlatPaint> paints = {
      TarnFlatPaint::color(GraphicsColor::rgb(1, 0, 0)), TarnFlatPaint::cutout(0.7),
      TarnFlatPaint::silkPlatinum(1, kRim),              TarnFlatPaint::silkPlatinum(0.5, kRim),
      TarnFlatPaint::silkGlass(0.48, kRim, kVelvet),     TarnFlatPaint::silkAccent(1, kBright, kDeep)};
  for (const TarnFlatPaint& paint : paints) {
    for (bool stroke : {false, true}) {
      RecordingGraphicsContext context;
      if (stroke) {
        TarnFlatDraw::strokePathWithPaint(context, square(20, 20, 40), paint, 3);
      } else {
        TarnFlatDraw::fillPathWithPaint(context, square(20, 20, 40), paint);
      }
      SCOPED_TRACE(testing::Message() << static_cast<int>(paint.kind()) << " stroke " << stroke);
      expectBalanced(context);
      EXPECT_EQ(countOf(context.operations(), "beginTransparencyLayer"),
                countOf(context.operations(), "endTransparencyLayer"));
    }
  }
}

TEST(TarnFlatDraw, StrokesUseRoundCapsAndJoinsAndSilkClipsToTheOutline) {
  RecordingGraphicsContext context;
  TarnFlatDraw::strokePathWithPaint(context, square(20, 20, 40), TarnFlatPaint::cutout(0.6), 2.5);
  EXPECT_EQ(context.operations(),
            (std::vector<std::string>{"saveState", "setBlendMode destinationOut", "setStrokeColor grey(0, 0.6)",
                                      "setLineWidth 2.5", "setLineCap round", "setLineJoin round", "beginPath",
                                      "addRect (20, 20, 40, 40)", "strokePath", "restoreState"}));
  context.clear();
  // A gradient cannot be given as a stroke colour here, so the outline becomes a clip. Width, caps
  // and joins must be set before clipToStrokedPath, because they shape the region that it takes.
  TarnFlatDraw::strokePathWithPaint(context, square(20, 20, 40), TarnFlatPaint::silkGlass(0.42, kRim, kVelvet), 3);
  const auto& ops = context.operations();
  // The first eight calls prepare the clip; the ninth is the state saved for painting inside it.
  std::vector<std::string> head(ops.begin(), ops.begin() + 9);
  EXPECT_EQ(head, (std::vector<std::string>{"saveState", "setLineWidth 3", "setLineCap round", "setLineJoin round",
                                            "setMiterLimit 4", "beginPath", "addRect (20, 20, 40, 40)",
                                            "clipToStrokedPath", "saveState"}));
  // The gradients filling the clip are the stroke, so no plain stroke may follow.
  EXPECT_EQ(countOf(ops, "strokePath"), 0u);
}

TEST(TarnSilkSurfaceShader, PlatinumOpensALayerOnlyBelowAlpha0995) {
  struct Case {
    double alpha;
    bool layered;
  };
  // Platinum is four gradients on top of each other. A layer applies the alpha once to the
  // finished stack, so that the lower gradients do not show through the upper ones. 0.995 itself
  // still draws without a layer, 0.994 needs one.
  const Case cases[] = {{1.0, false}, {0.995, false}, {0.994, true}, {0.99, true}, {0.5, true}};
  for (const Case& c : cases) {
    RecordingGraphicsContext context;
    TarnSilkSurfaceShader::fillSilkPlatinum(context, c.alpha, kRim);
    SCOPED_TRACE(c.alpha);
    expectBalanced(context);
    EXPECT_EQ(countOf(context.operations(), "beginTransparencyLayer"), c.layered ? 1u : 0u);
    EXPECT_EQ(countOf(context.operations(), "setAlpha"), c.layered ? 1u : 0u);
    EXPECT_EQ(countOf(context.operations(), "drawLinearGradient"), 2u);
    EXPECT_EQ(countOf(context.operations(), "drawRadialGradient"), 2u);
  }
}

TEST(TarnSilkSurfaceShader, GradientsCarryTheirFixedStopsAndExtents) {
  RecordingGraphicsContext context;
  // The first gradient is opaque and extends both ways, so it covers the whole clip. The three
  // after it fade to alpha 0 at their ends and can stop there without a visible edge. The rim
  // colour passed in appears only in the last one, at alpha 0.24 fading to 0.
  TarnSilkSurfaceShader::fillSilkPlatinum(context, 1.0, GraphicsColor::rgb(0.5, 0.6, 0.7, 1));
  std::vector<std::string> expected = {
      "saveState",
      "drawLinearGradient (16, 12) (84, 88) [0 rgb(1, 1, 1, 1), 0.36 rgb(0.94, 0.955, 0.98, 1), "
      "0.72 rgb(0.815, 0.847, 0.902, 1), 1 rgb(0.706, 0.749, 0.808, 1)] extends both",
      "drawLinearGradient (10, 86) (90, 14) [0 rgb(1, 1, 1, 0), 0.24 rgb(0.65, 0.7, 0.79, 0.24), "
      "0.44 rgb(1, 1, 1, 0.74), 0.56 rgb(1, 1, 1, 0.28), 0.72 rgb(0.58, 0.64, 0.74, 0.22), 1 rgb(1, 1, 1, 0)] "
      "extends none",
      "drawRadialGradient (34, 26) 0 (34, 26) 42 [0 rgb(1, 1, 1, 0.56), 0.5 rgb(1, 1, 1, 0.1), 1 rgb(1, 1, 1, 0)] "
      "extends none",
      "drawRadialGradient (74, 78) 0 (74, 78) 44 [0 rgb(0.5, 0.6, 0.7, 0.24), 1 rgb(0.5, 0.6, 0.7, 0)] extends none",
      "restoreState"};
  EXPECT_EQ(context.operations(), expected);

  context.clear();
  // The rim colour gives the middle stop and the second colour the last. The grey is expected as
  // rgb(0.2, 0.2, 0.2), so all stops of the gradient are in one colour space.
  TarnSilkSurfaceShader::fillSilkGlass(context, 1.0, GraphicsColor::rgb(0.5, 0.6, 0.7, 1),
                                       GraphicsColor::grey(0.2, 1));
  expected = {"saveState",
              "drawLinearGradient (18, 16) (82, 84) [0 rgb(0.87, 0.91, 0.97, 0.84), 0.5 rgb(0.5, 0.6, 0.7, 0.56), "
              "1 rgb(0.2, 0.2, 0.2, 0.84)] extends both",
              "drawRadialGradient (28, 22) 0 (28, 22) 38 [0 rgb(1, 1, 1, 0.32), 1 rgb(1, 1, 1, 0)] extends none",
              "restoreState"};
  EXPECT_EQ(context.operations(), expected);

  context.clear();
  // The accent opens no layer: its alpha of 0.5 goes straight into the base stops. The sheen
  // begins at alpha 0.18 rather than 0, so it matters that it does not extend before its start.
  TarnSilkSurfaceShader::fillSilkAccent(context, 0.5, GraphicsColor::rgb(1, 0.5, 0, 1), GraphicsColor::rgb(0.5, 0, 0, 1));
  expected = {"saveState",
              "drawLinearGradient (22, 18) (80, 84) [0 rgb(1, 0.5, 0, 0.5), 0.72 rgb(0.5, 0, 0, 0.5), "
              "1 rgb(0.5, 0, 0, 0.5)] extends both",
              "drawLinearGradient (18, 16) (82, 84) [0 rgb(1, 1, 1, 0.18), 0.5 rgb(1, 1, 1, 0.03), 1 rgb(1, 1, 1, 0)] "
              "extends none",
              "restoreState"};
  EXPECT_EQ(context.operations(), expected);
}

TEST(TarnSilkSurfaceShader, ANonExtendingSheenPaintsNothingBeforeItsStart) {
  // Design space = pixels. At (10, 8) both accent gradients lie before their start: the base pads
  // to the bright colour, the sheen adds nothing.
  CairoGraphicsContext context(100, 100);
  TarnSilkSurfaceShader::fillSilkAccent(context, 1.0, kBright, kDeep);
  GraphicsImage image = context.snapshot();
  // The bright colour in bytes is 0.9 · 255 = 229.5, 0.6 · 255 = 153 and 0.3 · 255 = 76.5. A sheen
  // padded backwards at alpha 0.18 would lift green to about 171, well outside the tolerance.
  RGBA before = at(image, 10, 8);
  EXPECT_NEAR(before.r, 230, 2);
  EXPECT_NEAR(before.g, 153, 2);
  EXPECT_NEAR(before.b, 77, 2);
  EXPECT_EQ(before.a, 255);
  // Inside the sheen's span it brightens the base.
  RGBA inside = at(image, 22, 20);
  // The base runs from green 153 down to 51, so a value above 160 can only come from the sheen.
  EXPECT_GT(inside.g, 160);
}

TEST(TarnFlatDraw, CutoutsClearAlphaAndLeaveEmptyAreasAlone) {
  CairoGraphicsContext context(100, 100);
  TarnFlatDraw::fillPathWithPaint(context, square(10, 10, 50), TarnFlatPaint::color(GraphicsColor::rgb(1, 1, 1, 1)));
  // This covers 20 to 40 and the partial cut-out below 45 to 55, so they do not overlap and each
  // acts on untouched white.
  TarnFlatDraw::fillPathWithPaint(context, square(20, 20, 20), TarnFlatPaint::cutout(1.0));
  TarnFlatDraw::fillPathWithPaint(context, square(70, 70, 20), TarnFlatPaint::cutout(1.0));  // on nothing
  TarnFlatDraw::fillPathWithPaint(context, square(45, 45, 10), TarnEmblemTone::whiteGlass().cutout(0.5));
  GraphicsImage image = context.snapshot();
  EXPECT_EQ(at(image, 30, 30).a, 0);
  EXPECT_EQ(at(image, 15, 15).a, 255);
  EXPECT_EQ(at(image, 80, 80).a, 0);
  EXPECT_NEAR(at(image, 50, 50).a, 108, 2);  // 255 · (1 − 0.575)
}

TEST(TarnFlatDraw, NothingOfAFillOutlivesIt) {
  CairoGraphicsContext context(100, 100);
  // Set before the fills, so that it is the state they have to bring back.
  context.setFillColor(GraphicsColor::rgb(1, 0, 0, 1));
  TarnFlatDraw::fillPathWithPaint(context, square(0, 0, 10), TarnFlatPaint::cutout(1.0));
  TarnFlatDraw::fillPathWithPaint(context, square(0, 0, 10), TarnFlatPaint::silkGlass(0.5, kRim, kVelvet));
  TarnFlatDraw::strokePathWithPaint(context, square(0, 0, 10), TarnFlatPaint::silkAccent(1, kBright, kDeep), 2);
  // Blend mode normal, clip gone and the fill colour still red: a plain fill far from the square.
  context.beginPath();
  // Lies clear of the small square, so a clip left behind would keep it empty. A blend mode left
  // behind would erase instead of paint, and a leftover fill colour would show in the probe.
  context.addRect(Rect(60, 60, 20, 20));
  context.fillPath();
  GraphicsImage image = context.snapshot();
  RGBA probe = at(image, 70, 70);
  EXPECT_EQ(probe.r, 255);
  EXPECT_EQ(probe.g, 0);
  EXPECT_EQ(probe.a, 255);
  EXPECT_EQ(context.currentTransform(), platform::AffineTransform::identity());
}

TEST(TarnFlatDraw, SilkStrokesPaintOnlyAlongTheOutline) {
  CairoGraphicsContext context(100, 100);
  TarnFlatDraw::strokePathWithPaint(context, square(20, 20, 60), silk().primary(), 4);
  GraphicsImage image = context.snapshot();
  EXPECT_EQ(at(image, 50, 20).a, 255);
  EXPECT_EQ(at(image, 50, 50).a, 0);
  EXPECT_EQ(at(image, 5, 5).a, 0);
}

TEST(TarnFlatDraw, SharedShapesPaintTheirElementsInOrder) {
  struct Case {
    const char* what;
    // The shared shapes have the same signature, so one loop can run them through plain function
    // pointers.
    void (*draw)(platform::GraphicsContext&, const TarnEmblemTone&);
    TarnEmblemTone tone;
    std::size_t fills;
    std::size_t strokes;
    std::size_t erasures;
  };
  // The fold counts as a fill under both tones. What differs is the blend mode: white glass erases
  // with it and the flat tone paints it, hence one erasure against none.
  const Case cases[] = {
      {"display frame, glass", TarnFlatDraw::displayFrame, TarnEmblemTone::whiteGlass(), 2, 1, 0},
      {"display frame, flat", TarnFlatDraw::displayFrame, flat(), 2, 1, 0},
      {"folded sheet, glass", TarnFlatDraw::foldedSheet, TarnEmblemTone::whiteGlass(), 2, 0, 1},
      {"folded sheet, flat", TarnFlatDraw::foldedSheet, flat(), 2, 0, 0},
      {"split shield, glass", TarnFlatDraw::splitShield, TarnEmblemTone::whiteGlass(), 2, 0, 0},
  };
  for (const Case& c : cases) {
    RecordingGraphicsContext context;
    c.draw(context, c.tone);
    SCOPED_TRACE(c.what);
    expectBalanced(context);
    EXPECT_EQ(countOf(context.operations(), "fillPath"), c.fills);
    EXPECT_EQ(countOf(context.operations(), "strokePath"), c.strokes);
    EXPECT_EQ(countOf(context.operations(), "setBlendMode destinationOut"), c.erasures);
  }
  RecordingGraphicsContext sheet;
  TarnFlatDraw::foldedSheet(sheet, TarnEmblemTone::whiteGlass());
  const auto& ops = sheet.operations();
  // Searches for the complete line, so the strength of the cut-out is checked along with the
  // colour.
  EXPECT_NE(std::find(ops.begin(), ops.end(), "setFillColor grey(0, 0.55)"), ops.end());
  RecordingGraphicsContext frame;
  TarnFlatDraw::displayFrame(frame, TarnEmblemTone::whiteGlass());
  // The screen is filled first with the soft paint, alpha 0.16, and its outline is then stroked in
  // the primary at 0.98. In the reverse order the fill would tint the inner half of the line.
  std::vector<std::string> expectedStart = {"saveState", "setFillColor rgb(1, 1, 1, 0.16)", "beginPath",
                                            "addRoundedRect (21, 25, 58, 39) 8.5", "fillPath", "restoreState",
                                            "saveState", "setStrokeColor rgb(1, 1, 1, 0.98)", "setLineWidth 3"};
  EXPECT_EQ(std::vector<std::string>(frame.operations().begin(), frame.operations().begin() + 9), expectedStart);
  // A fill ends with its shape, fillPath and restoreState, so the last shape is third from the
  // end. Its radius of 2.3 is half the height of 4.6, which gives fully round ends, and 38 + 24 /
  // 2 = 50 centres it under the screen.
  EXPECT_EQ(frame.operations()[frame.operations().size() - 3], "addRoundedRect (38, 70, 24, 4.6) 2.3");
}

TEST(TarnFlatDraw, TheFoldIsErasedUnderWhiteGlassAndFilledOtherwise) {
  // The fold's inside, near (64, 30) in the design space drawn at 1 pixel per unit.
  CairoGraphicsContext glass(100, 100);
  TarnFlatDraw::foldedSheet(glass, TarnEmblemTone::whiteGlass());
  GraphicsImage glassImage = glass.snapshot();
  EXPECT_NEAR(at(glassImage, 40, 50).a, 250, 2);  // the sheet at alpha 0.98
  // The cut-out removes a share of the sheet's alpha and does not reach 0: 250 · 0.45 = 112.5.
  EXPECT_NEAR(at(glassImage, 58, 36).a, 112, 3);  // 250 · (1 − 0.55)
  CairoGraphicsContext light(100, 100);
  TarnFlatDraw::foldedSheet(light, flat());
  RGBA fold = at(light.snapshot(), 58, 36);
  EXPECT_EQ(fold.a, 255);
  // 0.8 · 255 = 204, whereas the primary of the sheet would show a red of about 26.
  EXPECT_NEAR(fold.r, 204, 2);  // the accent
}

}  // namespace
}  // namespace tarn
