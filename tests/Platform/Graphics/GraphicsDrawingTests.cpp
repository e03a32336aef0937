// Transforms, blend modes, layers, gradients, arcs and stroked-outline clips on the Cairo context,
// checked by pixel probes; the recording context's log; recorded paths and their bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Platform/Graphics/CairoGraphicsContext.h"
#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/Graphics/GraphicsPath.h"
#include "Platform/Graphics/RecordingGraphicsContext.h"

namespace platform {
namespace {

// Channels are int rather than uint8_t so that differences can be negative and failures print
// numbers instead of characters.
struct RGBA {
  int r, g, b, a;
  friend bool operator==(const RGBA&, const RGBA&) = default;
};

// GoogleTest finds this operator by the type's namespace and uses it to print both sides of a
// failed comparison.
std::ostream& operator<<(std::ostream& out, const RGBA& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Rows are stored from the top, so y grows downwards. The coordinates are not checked: x and y
// must be inside the picture.
RGBA at(const GraphicsImage& image, uint32_t x, uint32_t y) {
  const uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// The tolerance applies to each channel on its own, alpha included, not to a combined distance.
bool near(RGBA a, RGBA b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         std::abs(a.a - b.a) <= tolerance;
}

constexpr GraphicsColor kWhite = GraphicsColor::rgb(1, 1, 1, 1);

// Starts a new path first, so that whatever the caller had built before is not filled as well. The
// colour is set without saving the state, but the blend mode, alpha, clip and transform in force
// still apply.
void fillRect(GraphicsContext& context, Rect rect, GraphicsColor color) {
  context.setFillColor(color);
  context.beginPath();
  context.addRect(rect);
  context.fillPath();
}

TEST(GraphicsColor, GreyHasTwoComponentsAndAlphaIsReplacedNotMultiplied) {
  GraphicsColor grey = GraphicsColor::grey(0.25, 0.5);
  EXPECT_EQ(grey.componentCount(), 2u);
  EXPECT_EQ(grey.red, 0.25);
  // A grey value is copied to the colour channels, so code that reads red, green and blue needs no
  // special case; only space and the component count tell the two kinds apart.
  EXPECT_EQ(grey.blue, 0.25);
  EXPECT_EQ(GraphicsColor::rgb(1, 0, 0).componentCount(), 4u);
  GraphicsColor copy = GraphicsColor::rgb(1, 1, 1, 0.98).withAlpha(0.46);
  // Multiplying would have given 0.98 × 0.46 = 0.4508.
  EXPECT_EQ(copy.alpha, 0.46);
  EXPECT_EQ(copy.space, GraphicsColor::Space::rgb);
  EXPECT_EQ(grey.withAlpha(1).space, GraphicsColor::Space::grey);
}

TEST(AffineTransform, StepsApplyBeforeTheTransformAsInAContext) {
  // translate(p/2, p/2); scale(s, s); translate(-50, -50) maps the design centre to the bitmap centre.
  AffineTransform t = AffineTransform::identity().translated(32, 32).scaled(2, 2).translated(-50, -50);
  EXPECT_EQ(t.apply({50, 50}), (Point{32, 32}));
  // The step added last acts on the point first: (60, 40) moves by -50 to (10, -10), doubles to
  // (20, -20) and moves by 32 to (52, 12).
  EXPECT_EQ(t.apply({60, 40}), (Point{52, 12}));
  AffineTransform r = AffineTransform::rotation(M_PI / 2);
  Point p = r.apply({1, 0});
  // Compared with a tolerance because M_PI / 2 is not exactly a quarter turn, so the cosine is a
  // tiny number and not 0.
  EXPECT_NEAR(p.x, 0, 1e-12);
  EXPECT_NEAR(p.y, 1, 1e-12);
  EXPECT_TRUE(AffineTransform::identity().isIdentity());
}

TEST(EdgeInsets, InsetShrinksFromEveryEdge) {
  // The order is top, left, bottom, right: x becomes 2, y becomes 1, the width 10 - 2 - 4 = 4 and
  // the height 10 - 1 - 3 = 6. Four different values make a mix-up of edges visible.
  EXPECT_EQ(EdgeInsets({1, 2, 3, 4}).inset(Rect(0, 0, 10, 10)), Rect(2, 1, 4, 6));
  // Negative insets grow the rectangle: the origin moves from 5 to 3 and each side from 2 to 6.
  EXPECT_EQ(EdgeInsets::uniform(-2).inset(Rect(5, 5, 2, 2)), Rect(3, 3, 6, 6));
}

TEST(CairoGraphicsContextDrawing, TransformsMapUserSpaceThroughTranslateScaleTranslate) {
  CairoGraphicsContext context(64, 64);
  context.translate(32, 32);
  context.scale(0.5, 0.5);
  context.translate(-50, -50);
  EXPECT_EQ(context.currentTransform().apply({50, 50}), (Point{32, 32}));
  // Design (10..30, 10..30), y downwards, lands at pixels 12..22 from the top-left.
  fillRect(context, Rect(10, 10, 20, 20), kWhite);
  GraphicsImage image = context.snapshot();
  EXPECT_EQ(at(image, 17, 17), (RGBA{255, 255, 255, 255}));
  EXPECT_EQ(at(image, 17, 40), (RGBA{0, 0, 0, 0}));
  EXPECT_EQ(at(image, 40, 17), (RGBA{0, 0, 0, 0}));
}

TEST(CairoGraphicsContextDrawing, DestinationOutErasesByTheAlphaAndLeavesEmptyAreasAlone) {
  CairoGraphicsContext context(20, 20);
  fillRect(context, Rect(0, 0, 10, 20), kWhite);
  context.saveState();
  // This mode keeps the existing pixel times one minus the painted alpha. The source colour plays
  // no part, so black at alpha 0.5 leaves white at half its alpha, about 128, and does not darken
  // it.
  context.setBlendMode(GraphicsContext::BlendMode::destinationOut);
  fillRect(context, Rect(0, 0, 20, 10), GraphicsColor::grey(0, 1));     // top half: full strength
  fillRect(context, Rect(0, 10, 20, 10), GraphicsColor::grey(0, 0.5));  // bottom half: half strength
  context.restoreState();
  GraphicsImage image = context.snapshot();
  EXPECT_EQ(at(image, 5, 5).a, 0);
  EXPECT_NEAR(at(image, 5, 15).a, 128, 2);
  EXPECT_EQ(at(image, 15, 15), (RGBA{0, 0, 0, 0}));  // nothing was there to erase
  // Restored: painting is normal again.
  fillRect(context, Rect(15, 0, 5, 5), kWhite);
  EXPECT_EQ(at(context.snapshot(), 17, 2), (RGBA{255, 255, 255, 255}));
}

TEST(CairoGraphicsContextDrawing, ATransparencyLayerFadesOverlappingShapesAsOne) {
  CairoGraphicsContext context(20, 10);
  // Two half-opaque coats add up to 0.5 + 0.5 × 0.5 = 0.75, or 191. In the layer the shapes are
  // painted at full strength and the alpha is applied once when the layer ends, giving 128;
  // applying it both inside and at the end would give about 96.
  context.setAlpha(0.5);
  // Left: two overlapping shapes straight at alpha 0.5 compound where they overlap.
  fillRect(context, Rect(0, 0, 10, 10), kWhite);
  fillRect(context, Rect(0, 0, 10, 10), kWhite);
  // Right: the same inside a layer fade as one.
  context.beginTransparencyLayer();
  fillRect(context, Rect(10, 0, 10, 10), kWhite);
  fillRect(context, Rect(10, 0, 10, 10), kWhite);
  context.endTransparencyLayer();
  GraphicsImage image = context.snapshot();
  EXPECT_NEAR(at(image, 5, 5).a, 191, 2);
  EXPECT_NEAR(at(image, 15, 5).a, 128, 2);
}

// Both stops are opaque, so a probe's alpha tells whether the gradient painted there at all, while
// its grey level tells the position along the span.
GraphicsGradient blackToWhite(bool before, bool after) {
  GraphicsGradient gradient;
  gradient.stops = {{0, GraphicsColor::rgb(0, 0, 0, 1)}, {1, GraphicsColor::rgb(1, 1, 1, 1)}};
  gradient.extendsBeforeStart = before;
  gradient.extendsAfterEnd = after;
  return gradient;
}

TEST(CairoGraphicsContextDrawing, LinearGradientsPaintOutsideTheirSpanOnlyWhereTheyExtend) {
  struct Case {
    bool before, after;
    int alphaBefore, alphaAfter;
  };
  // The two mixed rows would catch the flags being swapped or treated as one.
  const Case cases[] = {{false, false, 0, 0}, {true, true, 255, 255}, {true, false, 255, 0}, {false, true, 0, 255}};
  for (const Case& c : cases) {
    CairoGraphicsContext context(40, 4);
    // The span runs from x 10 to x 30, so the probes at 3 and 36 lie before and after it. The
    // centre of pixel 20 is at 20.5, which gives (20.5 - 10) / 20 = 0.525 or about 134, within the
    // tolerance around 128.
    context.drawLinearGradient(blackToWhite(c.before, c.after), {10, 0}, {30, 0});
    GraphicsImage image = context.snapshot();
    SCOPED_TRACE(testing::Message() << c.before << c.after);
    EXPECT_EQ(at(image, 3, 2).a, c.alphaBefore);
    EXPECT_EQ(at(image, 36, 2).a, c.alphaAfter);
    RGBA middle = at(image, 20, 2);
    EXPECT_EQ(middle.a, 255);
    EXPECT_NEAR(middle.r, 128, 10);
  }
}

TEST(CairoGraphicsContextDrawing, RadialGradientsStopAtTheirEndCircleUnlessExtending) {
  for (bool extends : {false, true}) {
    CairoGraphicsContext context(40, 40);
    // The circles share a centre and the first has radius 0, so nothing lies before the start and
    // only the end flag matters. Pixel (2, 2) is about 25 away from the centre, well past the
    // radius of 10. The centre pixel is not pure black, as its middle is 0.7 from the centre
    // point, hence the wide tolerance.
    context.drawRadialGradient(blackToWhite(false, extends), {20, 20}, 0, {20, 20}, 10);
    GraphicsImage image = context.snapshot();
    EXPECT_TRUE(near(at(image, 20, 20), {0, 0, 0, 255}, 25)) << at(image, 20, 20);
    EXPECT_EQ(at(image, 2, 2).a, extends ? 255 : 0);
  }
}

TEST(CairoGraphicsContextDrawing, GradientsPaintOnlyWithinTheClip) {
  CairoGraphicsContext context(20, 20);
  context.saveState();
  context.beginPath();
  context.addRect(Rect(0, 0, 10, 20));
  context.clipToPath();
  // The gradient extends both ways and would cover the whole bitmap, so an empty pixel at x 15 can
  // only come from the clip.
  context.drawLinearGradient(blackToWhite(true, true), {0, 0}, {20, 0});
  context.restoreState();
  GraphicsImage image = context.snapshot();
  EXPECT_EQ(at(image, 5, 5).a, 255);
  EXPECT_EQ(at(image, 15, 5).a, 0);
}

TEST(CairoGraphicsContextDrawing, ClipToAStrokedOutlinePaintsOnlyTheStroke) {
  CairoGraphicsContext context(40, 40);
  context.saveState();
  // The stroke settings must come before clipToStrokedPath, because they shape the outline that
  // becomes the clip. A width of 4 reaches 2 to either side of the path, so the top edge at y 10
  // covers y 8 to 12.
  context.setLineWidth(4);
  context.setLineCap(GraphicsContext::LineCap::round);
  context.setLineJoin(GraphicsContext::LineJoin::round);
  context.setMiterLimit(4);
  context.beginPath();
  context.addRect(Rect(10, 10, 20, 20));
  context.clipToStrokedPath();
  context.drawLinearGradient(blackToWhite(true, true), {0, 0}, {40, 0});
  context.restoreState();
  GraphicsImage image = context.snapshot();
  EXPECT_EQ(at(image, 20, 10).a, 255);  // on the outline
  EXPECT_EQ(at(image, 20, 20).a, 0);    // inside the square
  EXPECT_EQ(at(image, 2, 2).a, 0);      // outside
  // The clip is gone after the restore.
  fillRect(context, Rect(18, 18, 4, 4), kWhite);
  EXPECT_EQ(at(context.snapshot(), 20, 20).a, 255);
}

TEST(CairoGraphicsContextDrawing, ArcsTurnThroughGrowingAnglesWhenTheFlagIsFalse) {
  // A pie from angle 0 to a quarter turn: growing angles point to +y, the lower right on screen.
  for (bool clockwise : {false, true}) {
    CairoGraphicsContext context(40, 40);
    context.setFillColor(kWhite);
    context.beginPath();
    context.moveTo({20, 20});
    // Both runs use the same end angles, and the flag picks the way round: false sweeps the
    // lower-right quarter, true sweeps the other three quarters. Each probe is about 10 from the
    // centre, inside the radius of 15, so only the direction decides whether it is filled.
    context.addArc({20, 20}, 15, 0, M_PI / 2, clockwise);
    context.closePath();
    context.fillPath();
    GraphicsImage image = context.snapshot();
    EXPECT_EQ(at(image, 27, 27).a, clockwise ? 0 : 255);    // lower right
    EXPECT_EQ(at(image, 13, 13).a, clockwise ? 255 : 0);    // upper left
  }
}

TEST(CairoGraphicsContextDrawing, EllipsesQuadCurvesAndRecordedPathsFill) {
  CairoGraphicsContext context(40, 40);
  GraphicsPath path;
  path.addEllipse(Rect(0, 0, 20, 10));
  // Begins a second subpath, so that closePath returns to (20, 40) and does not join the curve to
  // the ellipse.
  path.moveTo({20, 40});
  path.quadTo({30, 20}, {40, 40});
  path.closePath();
  context.setFillColor(kWhite);
  context.beginPath();
  context.addPath(path);
  context.fillPath();
  GraphicsImage image = context.snapshot();
  EXPECT_EQ(at(image, 10, 5).a, 255);   // ellipse centre
  EXPECT_EQ(at(image, 1, 1).a, 0);      // outside its corner
  EXPECT_EQ(at(image, 30, 36).a, 255);  // under the quad's hump (peak at y 30)
  EXPECT_EQ(at(image, 30, 25).a, 0);    // above it
}

TEST(CairoGraphicsContextDrawing, NonZeroWindingFillsOverlapsOfSameDirectionSubpaths) {
  CairoGraphicsContext context(30, 30);
  context.setFillColor(kWhite);
  context.beginPath();
  context.addRect(Rect(0, 0, 20, 20));
  // The rectangles overlap from 10 to 20 and run the same way round, so the winding number there
  // is 2. An even-odd rule would leave a hole at the probe.
  context.addRect(Rect(10, 10, 20, 20));
  context.fillPath();
  EXPECT_EQ(at(context.snapshot(), 15, 15).a, 255);
}

TEST(GraphicsPath, BoundsFollowTheOutlineNotTheControlPoints) {
  struct Case {
    const char* name;
    GraphicsPath path;
    Rect bounds;
  };
  std::vector<Case> cases;
  {
    GraphicsPath p;
    // A path without any elements has the default rectangle as its bounds.
    cases.push_back({"empty", p, Rect()});
  }
  {
    GraphicsPath p;
    p.moveTo({10, 10});
    p.lineTo({30, 5});
    p.lineTo({20, 40});
    p.closePath();
    cases.push_back({"lines", p, Rect(10, 5, 20, 35)});
  }
  {
    GraphicsPath p;
    p.moveTo({0, 0});
    // Halfway along, the curve is at 0.5 × 20 = 10, while a box around the control points would
    // reach 20.
    p.quadTo({10, 20}, {20, 0});  // peak at y 10
    cases.push_back({"quad", p, Rect(0, 0, 20, 10)});
  }
  {
    GraphicsPath p;
    p.moveTo({0, 0});
    // At the middle each of the two control points weighs 3/8, so y is 2 × 3/8 × 40 = 30, below
    // the control points' 40.
    p.curveTo({0, 40}, {40, 40}, {40, 0});  // peak at y 30
    cases.push_back({"cubic", p, Rect(0, 0, 40, 30)});
  }
  {
    GraphicsPath p;
    p.addArc({50, 50}, 10, 0, M_PI / 2, false);  // lower-right quarter
    cases.push_back({"arc", p, Rect(50, 50, 10, 10)});
  }
  {
    GraphicsPath p;
    // Going the other way from (60, 50) to (50, 60), the arc passes (50, 40) and (40, 50). These
    // extremes are not end points, so the bounds must look at the axis crossings inside the sweep.
    p.addArc({50, 50}, 10, 0, M_PI / 2, true);  // three quarters the other way
    cases.push_back({"arc clockwise", p, Rect(40, 40, 20, 20)});
  }
  {
    GraphicsPath p;
    // The rounded rectangle spans x 21 to 79 and y 25 to 64, the ellipse x 10 to 14 and y 70 to
    // 76. The union is x 10 to 79 and y 25 to 76, hence 69 by 51.
    p.addRoundedRect(Rect(21, 25, 58, 39), 8.5);
    p.addEllipse(Rect(10, 70, 4, 6));
    cases.push_back({"figures", p, Rect(10, 25, 69, 51)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rect b = c.path.bounds();
    EXPECT_NEAR(b.minX(), c.bounds.minX(), 1e-9);
    EXPECT_NEAR(b.minY(), c.bounds.minY(), 1e-9);
    EXPECT_NEAR(b.width(), c.bounds.width(), 1e-9);
    EXPECT_NEAR(b.height(), c.bounds.height(), 1e-9);
  }
}

TEST(RecordingGraphicsContext, LogsEveryOperationWithItsArguments) {
  RecordingGraphicsContext context;
  GraphicsPath path;
  path.moveTo({1, 2});
  path.quadTo({3, 4}, {5, 6});
  path.addArc({50, 50}, 10, 0, 1.5, false);
  path.addRoundedRect(Rect(21, 25, 58, 39), 8.5);
  path.closePath();
  context.saveState();
  context.setBlendMode(GraphicsContext::BlendMode::destinationOut);
  context.setFillColor(GraphicsColor::grey(0, 0.55));
  // Adding a recorded path logs its elements one by one, as if they had been called on the
  // context, so the expected log has no entry for addPath itself.
  context.addPath(path);
  context.fillPath();
  context.beginTransparencyLayer();
  EXPECT_EQ(context.layerDepth(), 1u);
  context.endTransparencyLayer();
  // The depth is still the 1 from saveState, so a closed layer leaves no extra saved state behind.
  EXPECT_EQ(context.stateDepth(), 1u);
  context.restoreState();
  EXPECT_EQ(context.stateDepth(), 0u);
  std::vector<std::string> expected = {"saveState",
                                       "setBlendMode destinationOut",
                                       "setFillColor grey(0, 0.55)",
                                       "moveTo (1, 2)",
                                       "quadTo (3, 4) (5, 6)",
                                       "addArc (50, 50) 10 0 1.5 counterclockwise",
                                       "addRoundedRect (21, 25, 58, 39) 8.5",
                                       "closePath",
                                       "fillPath",
                                       "beginTransparencyLayer",
                                       "endTransparencyLayer",
                                       "restoreState"};
  // The whole list is compared, so an extra, missing or reordered entry fails as well as a wrong
  // argument. The depth queries above must add nothing to the log.
  EXPECT_EQ(context.operations(), expected);
}

TEST(RecordingGraphicsContext, KeepsTheTransformAcrossSaveAndRestore) {
  RecordingGraphicsContext context;
  context.translate(32, 32);
  context.saveState();
  context.scale(2, -2);
  // The scale acts first, turning (1, 1) into (2, -2), then the translation gives (34, 30). After
  // the restore only the translation may remain.
  EXPECT_EQ(context.currentTransform().apply({1, 1}), (Point{34, 30}));
  context.restoreState();
  EXPECT_EQ(context.currentTransform(), AffineTransform::translation(32, 32));
  GraphicsGradient gradient = blackToWhite(false, false);
  context.drawLinearGradient(gradient, {10, 86}, {90, 14});
  EXPECT_EQ(context.operations().back(),
            "drawLinearGradient (10, 86) (90, 14) [0 rgb(0, 0, 0, 1), 1 rgb(1, 1, 1, 1)] extends none");
}

}  // namespace
}  // namespace platform
