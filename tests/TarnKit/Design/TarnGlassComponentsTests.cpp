/*
 * Checks the glass design components by laying out their views with a fixed text measurer and
 * reading sizes, colours and shapes from the resulting tree. The measurer gives each character
 * half the font size in width and the full font size in height, so expected sizes can be worked
 * out by hand. The flow layout is also driven directly with hand-made subviews, where sizing and
 * placement can be told apart. Button styles are asked for their bodies in both pressed states,
 * and one real button is tapped to check its hit area.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/ViewInteraction.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"
#include "TarnKit/Design/TarnFlowLayout.h"
#include "TarnKit/Design/TarnGlassButtonStyle.h"
#include "TarnKit/Design/TarnGlassCard.h"
#include "TarnKit/Design/TarnGlassInputField.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnPrimaryButtonStyle.h"
#include "TarnKit/Design/TarnToastBanner.h"

namespace tarn {
namespace {

using namespace platform::ui;
using platform::GraphicsColor;
using platform::Rect;
using platform::Size;

// Shares one measurer between the helpers, so sizes from lay and fit agree with each other.
class TarnGlassComponentsTests : public ::testing::Test {
 protected:
  // The root environment has a 10 point font and a white foreground. A component that sets no font
  // or colour of its own shows these values, which is where the white toast text below comes from.
  LayoutNode lay(const View& view, Size size) {
    return ViewLayout(measurer, {LayoutDirection::leftToRight, ViewFont::system(10), GraphicsColor::rgb(1, 1, 1)})
        .layout(view, size);
  }
  // Asks only for the size under a proposal, where a missing dimension means that none is offered.
  // Nothing is placed.
  Size fit(const View& view, ProposedSize proposal) { return ViewLayout(measurer).sizeThatFits(view, proposal); }
  FixedTextMeasurer measurer;
};

// A child with a fixed size, so the wrap arithmetic does not depend on text measuring.
View box(double w, double h) { return Spacer().frame(w, h); }

// With 8 between children and 6 between lines, three 40s need 3 * 40 + 2 * 8 = 136. Offered 100,
// two fit (88) and the third wraps, giving 20 + 6 + 20 = 46 high. A finite offered width is
// returned as it is, even when a 140 wide child overflows it; without one, or with an infinite
// one, the width is that of the content.
TEST_F(TarnGlassComponentsTests, FlowLayoutSizesByTheWrapRule) {
  const TarnFlowLayout flow(8, 6);
  struct Case {
    std::vector<double> widths;
    ProposedSize proposal;
    Size size;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases = {
      {{}, {100.0, std::nullopt}, {100, 0}},
      {{}, {std::nullopt, std::nullopt}, {0, 0}},
      {{}, {inf, std::nullopt}, {0, 0}},
      {{40, 40, 40}, {std::nullopt, std::nullopt}, {136, 20}},  // one line: widths and spacing
      {{40, 40, 40}, {100.0, std::nullopt}, {100, 46}},
      {{140, 20}, {100.0, std::nullopt}, {100, 46}},  // the wide child sits alone and overflows
      {{40, 40, 40}, {100.0, 500.0}, {100, 46}},       // the height is ignored
  };
  for (const Case& c : cases) {
    std::vector<View> children;
    for (double w : c.widths) children.push_back(box(w, 20));
    EXPECT_EQ(fit(flow(children), c.proposal), c.size) << c.widths.size();
  }
}

TEST_F(TarnGlassComponentsTests, FlowLayoutPlacesLinesAndKeepsAHalfPointOverhang) {
  const TarnFlowLayout flow(8, 6);
  // 40 + 8 + 40 = 88 fits into 100, and a third child would end at 136, so it starts a new line at
  // 20 + 6 = 26.
  const LayoutNode laid = lay(flow({box(40, 20), box(40, 20), box(40, 20)}), {100, 100});
  ASSERT_EQ(laid.children.size(), 3u);
  EXPECT_EQ(laid.children[0].frame, Rect(0, 0, 40, 20));
  EXPECT_EQ(laid.children[1].frame, Rect(48, 0, 40, 20));
  EXPECT_EQ(laid.children[2].frame, Rect(0, 26, 40, 20));
  // 48 + 52.4 ends 0.4 beyond 100: sizing counts a second line, placement keeps the child on the first.
  std::vector<LayoutSubview> subviews;
  // These subviews answer any proposal with the same size, so what differs between the two calls
  // below is the layout's own rule and not the children.
  for (double w : {40.0, 52.4}) subviews.emplace_back([w](ProposedSize) { return Size{w, 20}; });
  EXPECT_EQ(flow.sizeThatFits({100.0, std::nullopt}, subviews), (Size{100, 46}));
  // placeSubviews leaves its result in each subview, which is read back through placement(). The
  // bounds have the 46 high size computed above although a single line is used.
  flow.placeSubviews(Rect(0, 0, 100, 46), {100.0, std::nullopt}, subviews);
  EXPECT_EQ(*subviews[1].placement(), Rect(48, 0, 52.4, 20));
  // 0.6 beyond wraps.
  subviews.clear();
  // 40 + 8 + 52.6 = 100.6, which is past the half point that placement tolerates. The list is
  // emptied first because the loop appends and the earlier pair would otherwise still lead it.
  for (double w : {40.0, 52.6}) subviews.emplace_back([w](ProposedSize) { return Size{w, 20}; });
  flow.placeSubviews(Rect(0, 0, 100, 46), {100.0, std::nullopt}, subviews);
  EXPECT_EQ(*subviews[1].placement(), Rect(0, 26, 52.6, 20));
}

// The content builder runs once, in the constructor, and body() reuses the built view. "abcd" at
// 10 points is 20 by 10, and a padding of 12 on each side makes it 44 by 34.
TEST_F(TarnGlassComponentsTests, GlassCardPadsOverASubtleSurface) {
  int built = 0;
  const TarnGlassCard card(12, 14, [&] {
    ++built;
    return Text("abcd");
  });
  EXPECT_EQ(built, 1);
  const LayoutNode laid = lay(card.body(), {200, 200});
  EXPECT_EQ(built, 1);
  EXPECT_EQ(laid.frame.size, (Size{44, 34}));
  const LayoutNode* surface = ViewQuery::find(laid, [](const LayoutNode& n) { return n.node->kind == ViewKind::shape; });
  ASSERT_NE(surface, nullptr);
  // The surface must cover the padding too, so it is compared with the whole card and not with the
  // text.
  EXPECT_EQ(surface->frame, laid.frame);
  EXPECT_EQ(surface->node->shape.kind, ShapeKind::roundedRectangle);
  EXPECT_EQ(surface->node->shape.cornerRadius, 14);
  EXPECT_TRUE(surface->node->shape.continuousCorners);
  EXPECT_EQ(surface->node->shape.fill, TarnGlassTokens::surface1);
  EXPECT_EQ(surface->node->shape.stroke, TarnGlassTokens::borderSubtle);
  EXPECT_EQ(surface->node->shape.lineWidth, 1);
  EXPECT_EQ(ViewQuery::find(laid, [](const LayoutNode& n) { return n.node->kind == ViewKind::shadow; }), nullptr);
}

// Returns null when the tree has no node of that kind, which some tests use to prove absence. The
// result points into the given tree, so the tree must be kept in a variable while the pointer is
// in use.
const LayoutNode* first(const LayoutNode& root, ViewKind kind) {
  return ViewQuery::find(root, [kind](const LayoutNode& n) { return n.node->kind == kind; });
}

// Pressing changes the fill's opacity and the scale; font, text colour and padding stay, so the
// laid-out size is the same in both states.
TEST_F(TarnGlassComponentsTests, PrimaryButtonLooksAndPresses) {
  for (bool pressed : {false, true}) {
    const LayoutNode laid = lay(TarnPrimaryButtonStyle().makeBody(Text("Send"), pressed), {300, 100});
    const LayoutNode* text = ViewQuery::findText(laid, "Send");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->font, ViewFont::system(13, 600));
    EXPECT_EQ(text->foreground, GraphicsColor::rgb(0, 0, 0, 0.9));
    EXPECT_EQ(text->node->lineLimit, 1);
    // 4 characters of 6.5 points, padded 14 across and 7 down.
    EXPECT_EQ(laid.frame.size, (Size{26 + 28, 13 + 14}));
    const LayoutNode* fill = first(laid, ViewKind::shape);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->node->shape.cornerRadius, 9);
    EXPECT_EQ(fill->node->shape.fill, GraphicsColor::rgb(1, 1, 1, pressed ? 0.82 : 0.96));
    const LayoutNode* scale = first(laid, ViewKind::scale);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->node->scale, pressed ? 0.98 : 1);
    // Scaling about the centre lets the button shrink evenly, without drifting towards a corner.
    EXPECT_EQ(scale->node->anchor, (platform::Point{0.5, 0.5}));
    EXPECT_EQ(scale->node->animation, Animation::easeOut(0.12));
  }
  // The padding is clickable: the rounded rectangle is the hit area.
  int sent = 0;
  // The offer equals the button's own size, 54 by 27. The tap at y 2 therefore falls into the 7
  // points of padding above the text, where the label alone would not receive it.
  const LayoutNode button = lay(Button(Text("Send"), [&] { ++sent; }, TarnPrimaryButtonStyle().style()), {54, 27});
  EXPECT_TRUE(ViewInteraction(button).tap({27, 2}));
  EXPECT_EQ(sent, 1);
}

// The two inputs are independent: active chooses the fill and border, pressed chooses the opacity.
// All four combinations are checked so that neither leaks into the other.
TEST_F(TarnGlassComponentsTests, GlassButtonActiveAndPressedStates) {
  struct Case {
    bool active;
    GraphicsColor fill, border;
  };
  for (const Case& c : {Case{false, TarnGlassTokens::surface2, TarnGlassTokens::borderSubtle},
                        Case{true, TarnGlassTokens::surface3, TarnGlassTokens::borderStrong}}) {
    for (bool pressed : {false, true}) {
      const LayoutNode laid = lay(TarnGlassButtonStyle(c.active).makeBody(Text("Logs"), pressed), {300, 100});
      const LayoutNode* text = ViewQuery::findText(laid, "Logs");
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text->font, ViewFont::system(12.5, 500));
      EXPECT_EQ(text->foreground, TarnGlassTokens::textPrimary);
      // Four characters of 6.25 points make 25, with 11 of padding on either side; the height is
      // 12.5 with 6 above and below.
      EXPECT_EQ(laid.frame.size, (Size{25 + 22, 12.5 + 12}));
      const LayoutNode* shape = first(laid, ViewKind::shape);
      ASSERT_NE(shape, nullptr);
      EXPECT_EQ(shape->node->shape.cornerRadius, 8);
      EXPECT_EQ(shape->node->shape.fill, c.fill);
      EXPECT_EQ(shape->node->shape.stroke, c.border);
      const LayoutNode* opacity = first(laid, ViewKind::opacity);
      ASSERT_NE(opacity, nullptr);
      EXPECT_EQ(opacity->node->opacity, pressed ? 0.78 : 1);
      // Unlike the primary button, this style changes at once and does not scale.
      EXPECT_FALSE(opacity->node->animation.has_value());
      EXPECT_EQ(first(laid, ViewKind::scale), nullptr);
    }
  }
}

// The message is shaped like a localisation key on purpose of the check: it must come out
// unchanged and not be looked up. The error flag chooses both the symbol and its colour, so the
// two are tested as a pair.
TEST_F(TarnGlassComponentsTests, ToastShowsTheMessageVerbatimWithItsStatusSymbol) {
  struct Case {
    bool error;
    std::string symbol;
    GraphicsColor colour;
  };
  for (const Case& c : {Case{true, "exclamationmark.triangle.fill", TarnGlassTokens::warning},
                        Case{false, "checkmark.circle.fill", TarnGlassTokens::success}}) {
    const LayoutNode laid = lay(TarnToastBanner("settings.saved", c.error).body(), {400, 100});
    const LayoutNode* symbol = ViewQuery::findSymbol(laid, c.symbol);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->foreground, c.colour);
    const LayoutNode* text = ViewQuery::findText(laid, "settings.saved");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->foreground, GraphicsColor::rgb(1, 1, 1));
    EXPECT_EQ(text->font.weight, 500);
    const LayoutNode* shadow = first(laid, ViewKind::shadow);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->node->shadow.color, GraphicsColor::rgb(0, 0, 0, 0.35));
    EXPECT_EQ(shadow->node->shadow.radius, 12);
    EXPECT_EQ(shadow->node->shadow.x, 0);
    EXPECT_EQ(shadow->node->shadow.y, 4);
    const LayoutNode* pill = first(laid, ViewKind::shape);
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->node->shape.kind, ShapeKind::capsule);
    EXPECT_EQ(pill->node->shape.fill, GraphicsColor::rgb(0, 0, 0, 0.84));
    // Padded 16 across and 10 down around the row.
    const LayoutNode* row = first(laid, ViewKind::hstack);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->frame.minX() - pill->frame.minX(), 16);
    EXPECT_EQ(row->frame.minY() - pill->frame.minY(), 10);
    EXPECT_EQ(row->node->spacing, 8);
  }
}

// The three numbers are the corner radius, the horizontal padding and the vertical padding. They
// all differ, so swapping two of them would fail.
TEST_F(TarnGlassComponentsTests, InputFieldDecoratesWithItsPaddingAndRadius) {
  std::string value;
  const View field = TextField("Budget", {[&] { return value; }, [&](const std::string& v) { value = v; }});
  const LayoutNode laid = lay(tarnGlassInputField(field, 7, 10, 5).frame(200, 40), {200, 40});
  const LayoutNode* input = first(laid, ViewKind::textField);
  ASSERT_NE(input, nullptr);
  EXPECT_TRUE(input->node->plainField);  // no platform box under the glass
  EXPECT_EQ(input->font, ViewFont::system(12.5));
  EXPECT_EQ(input->foreground, TarnGlassTokens::textPrimary);
  const LayoutNode* surface = first(laid, ViewKind::shape);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->node->shape.cornerRadius, 7);
  EXPECT_EQ(surface->node->shape.fill, TarnGlassTokens::surface2);
  EXPECT_EQ(input->frame.minX() - surface->frame.minX(), 10);
  EXPECT_EQ(input->frame.minY() - surface->frame.minY(), 5);
  // Exactly one shape carries the border. A second one would draw over the first and make a
  // translucent line look stronger.
  const auto borders = ViewQuery::findAll(laid, [](const LayoutNode& n) {
    return n.node->kind == ViewKind::shape && n.node->shape.stroke == TarnGlassTokens::borderSubtle;
  });
  EXPECT_EQ(borders.size(), 1u);
}

}  // namespace
}  // namespace tarn
