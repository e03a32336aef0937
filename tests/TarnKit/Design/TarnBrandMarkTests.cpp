/*
 * Checks a brand mark at three levels: the rule that picks a lockup or a single figure, the view
 * tree its body lays out to, and the drawing operations of its suite mark. View tests build a mark
 * with an injected information function, run its body through layout and pick nodes by kind. In
 * that tree the suite mark is a canvas, the divider a shape and the app emblem an image. Drawing
 * tests replay the suite mark into a recording context and compare the recorded text, so number
 * formatting matters as much as geometry.
 */
#include "TarnKit/Design/TarnBrandMark.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Graphics/RecordingGraphicsContext.h"
#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"
#include "TarnKit/Design/Emblems/TarnBrandMarkGeometry.h"
#include "TarnKit/Design/Emblems/TarnEmblemArtworkSystemNet.h"
#include "TarnKit/Design/Emblems/TarnEmblemTone.h"
#include "TarnKit/Design/TarnHexColor.h"

namespace tarn {
namespace {

using namespace platform::ui;
using platform::GraphicsColor;
using platform::RecordingGraphicsContext;
using platform::Size;

// Only the last field is filled, and with a name that matches no suite app. A mark in the
// current-app style then has no emblem to show and falls back to the suite mark.
TarnAppInformation notASuiteApp() { return {std::nullopt, std::nullopt, std::nullopt, "gnome-terminal-server"}; }
TarnAppInformation runningNorvik() { return {"com.veyra.norvik", std::nullopt, std::nullopt, "norvik"}; }

LayoutNode layOut(const View& view, Size size) {
  FixedTextMeasurer measurer;
  return ViewLayout(measurer).layout(view, size);
}

// The result points into the given tree, so the tree must outlive it. A temporary root is fine
// only while the whole expression runs, as when just the emptiness of the result is asked.
std::vector<const LayoutNode*> ofKind(const LayoutNode& root, ViewKind kind) {
  return ViewQuery::findAll(root, [kind](const LayoutNode& n) { return n.node->kind == kind; });
}

// The moveTo and lineTo operations of a drawing, in order.
std::vector<std::string> pathPoints(const std::vector<std::string>& operations) {
  std::vector<std::string> points;
  // A match of rfind at position 0 is a prefix test; it drops closePath, clips and gradients and
  // leaves just the outline's corners.
  for (const std::string& op : operations)
    if (op.rfind("moveTo", 0) == 0 || op.rfind("lineTo", 0) == 0) points.push_back(op);
  return points;
}

// An app style shows the lockup from size 18 up, and 17.99 is still too small. An explicit flag
// overrides the size both ways: true gives a lockup at 6, false prevents it at 64. The flag cannot
// help when there is no app to pair with, as in the suite style or when the running application is
// not a suite app.
TEST(TarnBrandMark, LockupRule) {
  struct Case {
    TarnBrandMarkStyle style;
    double size;
    std::optional<bool> showSuiteMark;
    TarnAppInformation (*information)();
    bool lockup;
  };
  const TarnBrandMarkStyle norvik = TarnBrandMarkStyle::app(TarnAppIdentity::norvik);
  const std::vector<Case> cases = {
      {norvik, 17, std::nullopt, notASuiteApp, false},
      {norvik, 18, std::nullopt, notASuiteApp, true},
      {norvik, 17.99, std::nullopt, notASuiteApp, false},
      {norvik, 6, true, notASuiteApp, true},
      {norvik, 64, false, notASuiteApp, false},
      {TarnBrandMarkStyle::veyraSuite(), 40, true, runningNorvik, false},
      {TarnBrandMarkStyle::veyraSuite(), 40, std::nullopt, runningNorvik, false},
      {TarnBrandMarkStyle::currentApp(), 40, true, notASuiteApp, false},
      {TarnBrandMarkStyle::currentApp(), 40, std::nullopt, notASuiteApp, false},
      {TarnBrandMarkStyle::currentApp(), 24, std::nullopt, runningNorvik, true},
      {TarnBrandMarkStyle::currentApp(), 12, std::nullopt, runningNorvik, false},
      {TarnBrandMarkStyle::currentApp(), 12, true, runningNorvik, true},
  };
  for (const Case& c : cases) {
    const TarnBrandMark mark(c.size, c.style, c.showSuiteMark, c.information);
    // The style's number and the size name the failing row, because the table has no labels.
    EXPECT_EQ(mark.rendersSuiteLockup(), c.lockup) << static_cast<int>(c.style.kind()) << " " << c.size;
  }
  EXPECT_EQ(TarnBrandMark::automaticLockupMinSize, 18);
}

TEST(TarnBrandMark, LockupMeasures) {
  struct Case {
    double size, suiteMark, spacing, divider;
  };
  for (const Case& c : {Case{18, 22, 5, 12}, Case{32, 38, 8, 20}, Case{48, 57, 12, 30}, Case{10, 12, 5, 12},
                        Case{25, 30, 6, 16}, Case{52.5, 62, 13, 33}}) {
    EXPECT_EQ(TarnBrandMark::suiteMarkSize(c.size), c.suiteMark) << c.size;
    EXPECT_EQ(TarnBrandMark::lockupSpacing(c.size), c.spacing) << c.size;
    EXPECT_EQ(TarnBrandMark::dividerHeight(c.size), c.divider) << c.size;
  }
}

TEST(TarnBrandMark, TheLockupRowIsSuiteMarkDividerEmblemAndKeepsItsWidth) {
  // The second container is far narrower than the row, which catches a layout that squeezes the
  // parts to fit.
  for (double container : {300.0, 20.0}) {
    const TarnBrandMark mark(32, TarnBrandMarkStyle::app(TarnAppIdentity::norvik), std::nullopt, notASuiteApp);
    const LayoutNode laid = layOut(mark.body(), {container, 100});
    // 38 + 8 + 1 + 8 + 32, however narrow the container.
    EXPECT_EQ(laid.frame.width(), 87) << container;
    const auto row = ofKind(laid, ViewKind::hstack);
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0]->node->spacing, 8);
    EXPECT_EQ(row[0]->node->stackVertical, VerticalAlignment::center);
    const auto canvases = ofKind(laid, ViewKind::canvas);
    const auto shapes = ofKind(laid, ViewKind::shape);
    const auto images = ofKind(laid, ViewKind::image);
    ASSERT_EQ(canvases.size(), 1u);
    ASSERT_EQ(shapes.size(), 1u);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(canvases[0]->frame.size, (Size{38, 38}));
    EXPECT_EQ(shapes[0]->frame.size, (Size{1, 20}));
    EXPECT_EQ(shapes[0]->node->shape.fill, GraphicsColor::rgb(1, 1, 1, 0.24));
    EXPECT_EQ(images[0]->frame.size, (Size{32, 32}));
    EXPECT_FALSE(images[0]->node->isTemplate);
    ASSERT_NE(images[0]->node->bitmap, nullptr);
    // The bitmap has two pixels per point: 64 for an emblem laid out 32 wide.
    EXPECT_EQ(images[0]->node->bitmap->width, 64u);
    // Left to right, centred vertically in the row.
    EXPECT_LT(canvases[0]->frame.minX(), shapes[0]->frame.minX());
    EXPECT_LT(shapes[0]->frame.maxX(), images[0]->frame.minX());
    EXPECT_EQ(canvases[0]->frame.midY(), images[0]->frame.midY());
    EXPECT_EQ(shapes[0]->frame.midY(), images[0]->frame.midY());
  }
}

// The lockup is ruled out in four ways: a size below the limit, a false flag, the suite style, and
// a running application outside the suite. The first two leave the emblem, the last two the suite
// mark, and the divider goes in all four.
TEST(TarnBrandMark, WithoutTheLockupOnlyTheEmblemOrOnlyTheSuiteMarkShows) {
  struct Case {
    TarnBrandMark mark;
    bool emblem;
  };
  const std::vector<Case> cases = {
      {TarnBrandMark(17, TarnBrandMarkStyle::app(TarnAppIdentity::wyvel), std::nullopt, notASuiteApp), true},
      {TarnBrandMark(40, TarnBrandMarkStyle::app(TarnAppIdentity::wyvel), false, notASuiteApp), true},
      {TarnBrandMark(40, TarnBrandMarkStyle::veyraSuite(), true, runningNorvik), false},
      {TarnBrandMark(40, TarnBrandMarkStyle::currentApp(), true, notASuiteApp), false},
  };
  for (const Case& c : cases) {
    const LayoutNode laid = layOut(c.mark.body(), {300, 300});
    // Exactly the size wide: the suite mark alone is not scaled by 1.18.
    EXPECT_EQ(laid.frame.size, (Size{c.mark.size(), c.mark.size()}));
    EXPECT_EQ(ofKind(laid, ViewKind::image).size(), c.emblem ? 1u : 0u);
    EXPECT_EQ(ofKind(laid, ViewKind::canvas).size(), c.emblem ? 0u : 1u);
    EXPECT_TRUE(ofKind(laid, ViewKind::shape).empty());
  }
}

TEST(TarnBrandMark, TheRunningApplicationIsAskedEachTimeTheMarkIsBuilt) {
  int asked = 0;
  bool suite = false;
  // The function captures by reference, so changing the flag later alters what the same const mark
  // shows. Size 24 is over the automatic limit, so the lockup depends on the answer alone.
  const TarnBrandMark mark(24, TarnBrandMarkStyle::currentApp(), std::nullopt, [&] {
    ++asked;
    return suite ? runningNorvik() : notASuiteApp();
  });
  EXPECT_TRUE(ofKind(layOut(mark.body(), {200, 50}), ViewKind::image).empty());
  suite = true;
  const LayoutNode laid = layOut(mark.body(), {200, 50});
  ASSERT_EQ(ofKind(laid, ViewKind::image).size(), 1u);
  EXPECT_EQ(ofKind(laid, ViewKind::canvas).size(), 1u);
  // Two bodies make two questions: the constructor asks nothing, and one body asks once although
  // it needs the answer for both the rule and the emblem.
  EXPECT_EQ(asked, 2);
}

TEST(TarnBrandMark, SuiteMarkDrawsTheThreePiecesWithBothGradientsOverTheWholeCanvas) {
  // At 64 by 64 the geometry's own coordinates come out unscaled, so the expected text can be made
  // directly from the pieces.
  RecordingGraphicsContext context({64, 64});
  TarnBrandMark::drawSuiteMark(context, {64, 64});
  std::vector<std::string> expected;
  for (const auto& piece : TarnBrandMarkGeometry::allPieces)
    for (std::size_t i = 0; i < piece.size(); ++i)
      expected.push_back(fmt::format("{} ({}, {})", i == 0 ? "moveTo" : "lineTo", piece[i].x, piece[i].y));
  EXPECT_EQ(pathPoints(context.operations()), expected);

  const auto describe = [](GraphicsColor c) { return RecordingGraphicsContext::describe(c); };
  const std::string base = fmt::format("drawLinearGradient (0, 0) (64, 64) [0 {}, 0.55 {}, 1 {}] extends both",
                                       describe(GraphicsColor::rgb(1, 1, 1)), describe(tarnHexColor(0xEEF1F6)),
                                       describe(tarnHexColor(0xC3CAD8)));
  // The sheen runs along the other diagonal and is fully transparent up to 0.3 and from 0.7 on,
  // which leaves a bright band across the middle of the base.
  const std::string sheen =
      fmt::format("drawLinearGradient (0, 64) (64, 0) [0.3 {}, 0.5 {}, 0.7 {}] extends both",
                  describe(GraphicsColor::rgb(1, 1, 1, 0)), describe(GraphicsColor::rgb(1, 1, 1, 0.55)),
                  describe(GraphicsColor::rgb(1, 1, 1, 0)));
  std::vector<std::string> gradients;
  int closes = 0, clips = 0;
  for (const std::string& op : context.operations()) {
    if (op.rfind("drawLinearGradient", 0) == 0) gradients.push_back(op);
    closes += op == "closePath";
    clips += op == "clipToPath";
  }
  // Both gradients are painted piece by piece under one clip, base first so that the sheen lies
  // over it. Clips only ever narrow, so each piece's state must be restored before the next; a
  // final depth of 0 shows the saves and restores match.
  EXPECT_EQ(gradients, (std::vector<std::string>{base, sheen, base, sheen, base, sheen}));
  EXPECT_EQ(closes, 3);
  EXPECT_EQ(clips, 3);
  EXPECT_EQ(context.stateDepth(), 0u);
}

// Width and height scale separately from 64: x by 128 / 64 = 2 and y by 32 / 64 = 0.5. Both
// factors are powers of two, so the products are exact and the printed text can be compared.
TEST(TarnBrandMark, ANonSquareCanvasStretchesTheMark) {
  RecordingGraphicsContext context({128, 32});
  TarnBrandMark::drawSuiteMark(context, {128, 32});
  const auto& first = TarnBrandMarkGeometry::topRightPiece[0];
  const auto points = pathPoints(context.operations());
  ASSERT_EQ(points.size(), 24u);
  EXPECT_EQ(points[0], fmt::format("moveTo ({}, {})", first.x * 2, first.y / 2));
  // Three pieces of eight points make 24, so index 23 is the eighth point of the piece drawn last.
  const auto& last = TarnBrandMarkGeometry::bottomRightPiece[7];
  EXPECT_EQ(points[23], fmt::format("lineTo ({}, {})", last.x * 2, last.y / 2));
}

// The suite mark inside the agent browser's emblem and the brand mark are one figure: the same 24 points in the
// same order, the emblem's only moved to sit about its centre.
TEST(TarnBrandMark, GeometryEqualsTheAgentBrowserEmblemsSuiteMark) {
  RecordingGraphicsContext mark({64, 64});
  TarnBrandMark::drawSuiteMark(mark, {64, 64});
  RecordingGraphicsContext emblem;
  ASSERT_TRUE(TarnEmblemArtworkSystemNet::draw(TarnAppIdentity::wyvel, emblem, TarnEmblemTone::whiteGlass()));
  // Splits an operation into its name, trailing space included, and its point, so that names can
  // be compared exactly and coordinates with a tolerance.
  const auto parse = [](const std::string& op) {
    double x = 0, y = 0;
    const std::size_t open = op.find('(');
    EXPECT_EQ(std::sscanf(op.c_str() + open, "(%lf, %lf)", &x, &y), 2) << op;
    return std::pair<std::string, platform::Point>{op.substr(0, open), {x, y}};
  };
  const auto markPoints = pathPoints(mark.operations());
  auto emblemPoints = pathPoints(emblem.operations());
  ASSERT_EQ(markPoints.size(), 24u);
  // The emblem may draw more paths after the suite mark, but the suite mark's points must come
  // first because the loop compares from index 0.
  ASSERT_GE(emblemPoints.size(), 24u);
  for (std::size_t i = 0; i < 24; ++i) {
    const auto [markOp, m] = parse(markPoints[i]);
    const auto [emblemOp, e] = parse(emblemPoints[i]);
    EXPECT_EQ(markOp, emblemOp) << i;
    // Undoes the emblem's shift: its centre (50, 50) corresponds to (31.95, 33.4) in the brand
    // mark. The shift costs some floating-point precision, hence the tolerance.
    EXPECT_NEAR(e.x - 50 + 31.95, m.x, 1e-9) << i;
    EXPECT_NEAR(e.y - 50 + 33.4, m.y, 1e-9) << i;
  }
}

}  // namespace
}  // namespace tarn
