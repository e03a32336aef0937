#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/UI/CustomLayout.h"
#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"

namespace platform::ui {
namespace {

constexpr double inf = ProposedSize::infinity;

// Text of n characters at 10 pt is 5n wide and 10 tall under the fixed metrics.
View text(const std::string& s) { return Text(s).font(ViewFont::system(10)); }

class ViewLayoutTests : public ::testing::Test {
 protected:
  LayoutNode lay(const View& view, Size size, LayoutDirection direction = LayoutDirection::leftToRight) {
    ViewLayout layout(measurer, {direction, ViewFont::system(10), GraphicsColor::rgb(1, 1, 1)});
    return layout.layout(view, size);
  }
  Size fit(const View& view, ProposedSize proposal) { return ViewLayout(measurer).sizeThatFits(view, proposal); }
  FixedTextMeasurer measurer;
};

TEST_F(ViewLayoutTests, FixedMetrics) {
  EXPECT_EQ(measurer.measureLine("abcd", ViewFont::system(10)), (Size{20, 10}));
  EXPECT_EQ(measurer.measureLine("çğış", ViewFont::system(12)), (Size{24, 12}));  // code points, not bytes
  EXPECT_EQ(fit(text("abcdefgh"), {20.0, std::nullopt}), (Size{20, 20}));         // wraps onto two lines
  EXPECT_EQ(fit(text("abcdefgh").lineLimit(1), {20.0, std::nullopt}), (Size{20, 10}));
  EXPECT_EQ(fit(text("abcd"), {}), (Size{20, 10}));
}

TEST_F(ViewLayoutTests, HorizontalStackSharesWidthAmongFlexibleChildrenLeastFlexibleFirst) {
  // A text (flexibility 20) and two shapes (unbounded): the text takes its 20 first, then the shapes split what
  // is left equally; the spacer gets what the views leave, here nothing.
  const View row = HStack({text("abcd"), Shape({}), Shape({}), Spacer()}, 10);
  const LayoutNode laid = lay(row, {200, 30});
  EXPECT_EQ(laid.frame, Rect(0, 0, 200, 30));
  ASSERT_EQ(laid.children.size(), 4u);
  EXPECT_EQ(laid.children[0].frame, Rect(0, 10, 20, 10));
  EXPECT_EQ(laid.children[1].frame, Rect(30, 0, 75, 30));
  EXPECT_EQ(laid.children[2].frame, Rect(115, 0, 75, 30));
  EXPECT_EQ(laid.children[3].frame, Rect(200, 15, 0, 0));
}

// Segments made as wide as they may be (a frame with a huge maximum) share the row equally: none takes what its
// siblings need because it wants more than there is.
TEST_F(ViewLayoutTests, FramesWithAHugeMaximumShareTheRowEqually) {
  std::vector<View> segments;
  for (const char* title : {"All", "INFO+", "WARN+", "ERROR"}) segments.push_back(text(title).maxWidth(1e9));
  const LayoutNode laid = lay(HStack(std::move(segments), 2), {206, 10});
  ASSERT_EQ(laid.children.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(laid.children[i].frame, Rect(52.0 * static_cast<double>(i), 0, 50, 10)) << i;
}

// Fields and bars take any width offered: side by side they share a row equally, the first taking no more for
// being measured first.
TEST_F(ViewLayoutTests, FieldsAndBarsSideBySideShareTheRowEqually) {
  const TextBinding binding{[] { return std::string(); }, [](const std::string&) {}};
  const LayoutNode fields = lay(HStack({TextField("a", binding), TextField("b", binding)}, 8), {300, 18});
  ASSERT_EQ(fields.children.size(), 2u);
  EXPECT_EQ(fields.children[0].frame.width(), 146);
  EXPECT_EQ(fields.children[1].frame, Rect(154, 0, 146, 18));
  const LayoutNode bars = lay(HStack({Progress(0.5), Progress(0.25)}, 8), {300, 4});
  ASSERT_EQ(bars.children.size(), 2u);
  EXPECT_EQ(bars.children[0].frame.width(), 146);
  EXPECT_EQ(bars.children[1].frame.width(), 146);
  // Offered nothing, each still answers its ideal width.
  EXPECT_EQ(fit(TextField("a", binding), {}).width, 160);
}

// Framed as a small square, an indeterminate progress is a spinner and fills the square; across a row it stays a
// bar, as does one with a fraction.
TEST_F(ViewLayoutTests, AnIndeterminateProgressInASmallSquareIsASpinner) {
  const LayoutNode spinner = lay(Progress(std::nullopt).frame(16, 16), {100, 100});
  ASSERT_EQ(spinner.children.size(), 1u);
  EXPECT_EQ(spinner.children[0].frame, Rect(0, 0, 16, 16));
  EXPECT_EQ(lay(Progress(0.5).frame(16, 16), {100, 100}).children[0].frame.size, (Size{16, 4}));
  EXPECT_EQ(lay(Progress(std::nullopt), {200, 40}).frame.size, (Size{200, 4}));
}

TEST_F(ViewLayoutTests, TextBesideASpacerIsNotCutShort) {
  const View row = HStack({Symbol("x", ViewFont::system(10)), text("abcdefghijklmnop").lineLimit(1), Spacer()}, 6);
  const LayoutNode laid = lay(row, {120, 10});
  EXPECT_EQ(laid.children[1].frame, Rect(16, 0, 80, 10));
  EXPECT_EQ(laid.children[2].frame, Rect(102, 5, 18, 0));
}

TEST_F(ViewLayoutTests, VerticalStackAlignmentAndSpacing) {
  const View column = VStack({text("ab"), text("abcdef"), Divider()}, 4, HorizontalAlignment::leading);
  EXPECT_EQ(fit(column, {}), (Size{30, 10 + 4 + 10 + 4 + 1}));
  // A divider takes the width offered, so the column does too.
  const LayoutNode laid = lay(column, {100, 100});
  EXPECT_EQ(laid.frame, Rect(0, 0, 100, 29));
  EXPECT_EQ(laid.children[0].frame, Rect(0, 0, 10, 10));
  EXPECT_EQ(laid.children[1].frame, Rect(0, 14, 30, 10));
  EXPECT_EQ(laid.children[2].frame, Rect(0, 28, 100, 1));
  const LayoutNode trailing = lay(VStack({text("ab"), text("abcdef")}, 0, HorizontalAlignment::trailing), {100, 100});
  EXPECT_EQ(trailing.children[0].frame, Rect(20, 0, 10, 10));
}

TEST_F(ViewLayoutTests, SpacerKeepsItsMinimumLength) {
  const View row = HStack({text("abcdefgh").lineLimit(1), Spacer(15), text("ab")}, 0);
  // The short text (least flexible) is served first, then the long one, each with an equal share of what is
  // left as long as the spacer keeps its 15.
  const LayoutNode wide = lay(row, {50, 10});
  EXPECT_EQ(wide.children[2].frame, Rect(40, 0, 10, 10));
  EXPECT_EQ(wide.children[0].frame.width(), 25);
  EXPECT_EQ(wide.children[1].frame.width(), 15);
  const LayoutNode narrow = lay(row, {30, 10});
  EXPECT_EQ(narrow.children[2].frame.width(), 10);
  EXPECT_EQ(narrow.children[0].frame.width(), 5);
  EXPECT_EQ(narrow.children[1].frame, Rect(5, 5, 15, 0));
  EXPECT_EQ(lay(row, {10, 10}).children[1].frame.width(), 15);
}

FrameSpec spec(const std::function<void(FrameSpec&)>& set) {
  FrameSpec f;
  set(f);
  return f;
}

struct FrameCase {
  const char* name;
  FrameSpec spec;
  ProposedSize proposal;
  Size expected;
};

TEST_F(ViewLayoutTests, FramesClampProposalsAndAnswers) {
  const FrameCase cases[] = {
      {"fixed", spec([](FrameSpec& f) { f.width = 40, f.height = 30; }), {100.0, 100.0}, {40, 30}},
      {"max width unbounded takes the offer", spec([](FrameSpec& f) { f.maxWidth = inf; }), {120.0, 50.0}, {120, 10}},
      {"max width caps the offer", spec([](FrameSpec& f) { f.maxWidth = 60; }), {120.0, 50.0}, {60, 10}},
      {"min width raises a small child", spec([](FrameSpec& f) { f.minWidth = 50; }), {120.0, 50.0}, {50, 10}},
      {"min width above a small offer", spec([](FrameSpec& f) { f.minWidth = 50; }), {30.0, 50.0}, {50, 10}},
      {"ideal width answers no proposal", spec([](FrameSpec& f) { f.idealWidth = 70; }), {std::nullopt, std::nullopt},
       {70, 10}},
      {"min and max height", spec([](FrameSpec& f) { f.minHeight = 20, f.maxHeight = 40; }), {100.0, 100.0}, {20, 40}},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fit(text("abcd").frame(c.spec), c.proposal), c.expected);
  }
  // The child sits inside the frame by the frame's alignment.
  const LayoutNode laid = lay(text("abcd").frame(40, 30, Alignment::bottomTrailing()),
                              {100, 100});
  EXPECT_EQ(laid.children[0].frame, Rect(20, 20, 20, 10));
}

TEST_F(ViewLayoutTests, FixedFramesInAStackKeepTheirLengthAndNeighboursDoNotWrap) {
  // Four fixed 44-point columns with short captions in exactly the room they need: none is squeezed.
  std::vector<View> columns;
  for (const char* caption : {"accent", "abyss", "2nd", "1st"})
    columns.push_back(VStack({Shape({}).frame(44, 44), text(caption)}, 3));
  const LayoutNode laid = lay(HStack(columns, 8), {200, 100});
  ASSERT_EQ(laid.children.size(), 4u);
  for (const LayoutNode& column : laid.children) EXPECT_EQ(column.frame.height(), 57) << ViewQuery::dump(laid);
}

TEST_F(ViewLayoutTests, FixedSizeTakesTheIdealSize) {
  const View wide = text("abcdefghij");
  EXPECT_EQ(fit(wide, {20.0, 100.0}), (Size{20, 30}));  // three lines
  EXPECT_EQ(fit(wide.fixedSize(), {20.0, 100.0}), (Size{50, 10}));
  EXPECT_EQ(fit(wide.fixedSize(false, true), {20.0, 100.0}), (Size{20, 30}));
  // A fixed-size text in a narrow stack does not shrink; its flexible neighbour gives way.
  const LayoutNode laid = lay(HStack({wide.fixedSize(), Shape({})}, 0), {60, 10});
  EXPECT_EQ(laid.children[0].frame.width(), 50);
  EXPECT_EQ(laid.children[1].frame.width(), 10);
}

TEST_F(ViewLayoutTests, NestedPaddingAndBackground) {
  const View card = text("abcd").padding(EdgeInsets{1, 2, 3, 4}).padding(5).background(RoundedRectangle(9, GraphicsColor::rgb(1, 1, 1, 0.07)));
  EXPECT_EQ(fit(card, {}), (Size{20 + 6 + 10, 10 + 4 + 10}));
  const LayoutNode laid = lay(card, {200, 200});
  ASSERT_EQ(laid.children.size(), 2u);
  const LayoutNode& outer = laid.children[0];
  EXPECT_EQ(outer.frame, Rect(0, 0, 36, 24));
  EXPECT_EQ(outer.children[0].frame, Rect(5, 5, 26, 14));
  EXPECT_EQ(outer.children[0].children[0].frame, Rect(7, 6, 20, 10));
  EXPECT_EQ(laid.children[1].frame, Rect(0, 0, 36, 24));  // the background takes the content's frame
}

TEST_F(ViewLayoutTests, RightToLeftMirrorsHorizontalPlacement) {
  const View row = HStack({text("ab"), text("abcd")}, 10, VerticalAlignment::top).maxWidth(inf, Alignment::leading());
  const LayoutNode ltr = lay(row, {100, 10});
  const LayoutNode& ltrRow = ltr.children[0];
  EXPECT_EQ(ltrRow.frame, Rect(0, 0, 40, 10));
  EXPECT_EQ(ltrRow.children[0].frame, Rect(0, 0, 10, 10));
  EXPECT_EQ(ltrRow.children[1].frame, Rect(20, 0, 20, 10));
  const LayoutNode rtl = lay(row, {100, 10}, LayoutDirection::rightToLeft);
  const LayoutNode& rtlRow = rtl.children[0];
  EXPECT_EQ(rtlRow.frame, Rect(60, 0, 40, 10));  // leading is the right edge
  EXPECT_EQ(rtlRow.children[0].frame, Rect(90, 0, 10, 10));
  EXPECT_EQ(rtlRow.children[1].frame, Rect(60, 0, 20, 10));
  // Leading padding is on the right, and an environment value switches the direction for a subtree.
  const LayoutNode padded = lay(text("ab").padding(EdgeInsets{0, 7, 0, 1}), {100, 10}, LayoutDirection::rightToLeft);
  EXPECT_EQ(padded.children[0].frame, Rect(1, 0, 10, 10));
  const LayoutNode switched = lay(HStack({text("ab"), text("abcd")}, 0).layoutDirection(LayoutDirection::rightToLeft), {30, 10});
  EXPECT_EQ(switched.children[0].children[0].frame, Rect(20, 0, 10, 10));
}

// Places children left to right and wraps onto a new row when the next one does not fit.
class RowFlow final : public CustomLayout {
 public:
  Size sizeThatFits(ProposedSize proposal, std::vector<LayoutSubview>& subviews) const override {
    return arrange(proposal.width.value_or(inf), subviews, nullptr);
  }
  void placeSubviews(Rect bounds, ProposedSize, std::vector<LayoutSubview>& subviews) const override {
    arrange(bounds.width(), subviews, &bounds);
  }

 private:
  static Size arrange(double width, std::vector<LayoutSubview>& subviews, const Rect* bounds) {
    double x = 0, y = 0, row = 0, widest = 0;
    for (LayoutSubview& subview : subviews) {
      const Size s = subview.sizeThatFits({});
      if (x > 0 && x + s.width > width) {
        x = 0;
        y += row + 2;
        row = 0;
      }
      if (bounds) subview.place({bounds->minX() + x, bounds->minY() + y});
      x += s.width + 3;
      row = std::max(row, s.height);
      widest = std::max(widest, x - 3);
    }
    return {widest, y + row};
  }
};

TEST_F(ViewLayoutTests, CustomLayoutThroughSubviewProxies) {
  const View flow = Layout(std::make_shared<RowFlow>(), {text("abcd"), text("abcd"), text("ab")});
  EXPECT_EQ(fit(flow, {50.0, std::nullopt}), (Size{43, 22}));
  const LayoutNode laid = lay(flow, {50, 100});
  EXPECT_EQ(laid.frame, Rect(0, 0, 43, 22));
  EXPECT_EQ(laid.children[0].frame, Rect(0, 0, 20, 10));
  EXPECT_EQ(laid.children[1].frame, Rect(23, 0, 20, 10));
  EXPECT_EQ(laid.children[2].frame, Rect(0, 12, 10, 10));
  const LayoutNode mirrored = lay(flow, {50, 100}, LayoutDirection::rightToLeft);
  EXPECT_EQ(mirrored.children[0].frame, Rect(23, 0, 20, 10));
  EXPECT_EQ(mirrored.children[2].frame, Rect(33, 12, 10, 10));
}

TEST_F(ViewLayoutTests, GridColumnsTakeTheirWidestCell) {
  const View grid = Grid({{text("a"), text("abcd")}, {text("abc"), text("ab"), text("abcdef")}}, 4, 2,
                         Alignment::topLeading());
  EXPECT_EQ(fit(grid, {}), (Size{15 + 4 + 20 + 4 + 30, 10 + 2 + 10}));
  const LayoutNode laid = lay(grid, {200, 100});
  ASSERT_EQ(laid.children.size(), 5u);
  EXPECT_EQ(laid.children[0].frame, Rect(0, 0, 5, 10));
  EXPECT_EQ(laid.children[1].frame, Rect(19, 0, 20, 10));
  EXPECT_EQ(laid.children[2].frame, Rect(0, 12, 15, 10));
  EXPECT_EQ(laid.children[4].frame, Rect(43, 12, 30, 10));
  const LayoutNode mirrored = lay(grid, {200, 100}, LayoutDirection::rightToLeft);
  EXPECT_EQ(mirrored.children[0].frame, Rect(68, 0, 5, 10));  // leading of the first column, on the right
  EXPECT_EQ(mirrored.children[4].frame, Rect(0, 12, 30, 10));
}

TEST_F(ViewLayoutTests, BitmapImagesKeepTheirAspect) {
  const auto picture = std::make_shared<const GraphicsImage>(GraphicsImage::filled(40, 20, 255, 0, 0));
  EXPECT_EQ(fit(Image(picture), {100.0, 100.0}), (Size{40, 20}));
  EXPECT_EQ(fit(Image(picture, true), {100.0, 100.0}), (Size{100, 50}));
  EXPECT_EQ(fit(Image(picture, true, ViewNode::ContentMode::fill), {100.0, 100.0}), (Size{200, 100}));
  EXPECT_EQ(fit(Image(picture, true), {std::nullopt, 10.0}), (Size{20, 10}));
  EXPECT_EQ(fit(Image(picture, true), {}), (Size{40, 20}));
}

TEST_F(ViewLayoutTests, EnvironmentValuesReachTheSubtreeOnly) {
  const View tree = VStack({text("inner").locale("tr").reduceMotion(true).lightColorScheme(true), text("outer")});
  const LayoutNode laid = lay(tree, {100, 100});
  const LayoutNode* inner = ViewQuery::findText(laid, "inner");
  const LayoutNode* outer = ViewQuery::findText(laid, "outer");
  ASSERT_TRUE(inner && outer);
  EXPECT_EQ(inner->environment.locale, "tr");
  EXPECT_TRUE(inner->environment.reduceMotion);
  EXPECT_EQ(inner->environment.colorScheme, ViewEnvironment::ColorScheme::light);
  EXPECT_EQ(outer->environment.locale, "en");
  EXPECT_FALSE(outer->environment.reduceMotion);
  EXPECT_EQ(outer->environment.colorScheme, ViewEnvironment::ColorScheme::dark);
  // Font and foreground set on a container reach its descendants.
  const LayoutNode styled = lay(VStack({Text("x")}).font(ViewFont::system(20)).foreground(GraphicsColor::rgb(1, 0, 0)),
                                {100, 100});
  EXPECT_EQ(styled.children[0].frame, Rect(0, 0, 10, 20));
  EXPECT_EQ(styled.children[0].foreground, GraphicsColor::rgb(1, 0, 0));
}

// Counts how often text is measured.
class CountingMeasurer final : public TextMeasurer {
 public:
  Size measureLine(const std::string& text, const ViewFont& font) override {
    ++calls;
    return inner.measureLine(text, font);
  }
  double lineHeight(const ViewFont& font) override { return inner.lineHeight(font); }
  int calls = 0;
  FixedTextMeasurer inner;
};

int measurementsForDepth(int depth) {
  View view = Text("leaf").font(ViewFont::system(10));
  for (int level = 0; level < depth; ++level)
    view = (level % 2 ? VStack({view, Text("side")}, 2) : HStack({view, Text("side"), Spacer()}, 2)).padding(1);
  CountingMeasurer measurer;
  ViewLayout(measurer).layout(view, {300, 300});
  return measurer.calls;
}

TEST_F(ViewLayoutTests, NestingDeeperAddsWorkInsteadOfMultiplyingIt) {
  const int shallow = measurementsForDepth(8);
  const int deep = measurementsForDepth(16);
  EXPECT_GT(shallow, 0);
  // Eight more levels of stacks: a bounded amount of work per level, not a factor per level.
  EXPECT_LT(deep, shallow * 4) << shallow << " " << deep;
}

TEST_F(ViewLayoutTests, ZStackAlignsItsChildren) {
  const LayoutNode laid = lay(ZStack({Shape({}).frame(40, 20), text("ab")}, Alignment::topLeading()), {100, 100});
  EXPECT_EQ(laid.frame, Rect(0, 0, 40, 20));
  EXPECT_EQ(laid.children[1].frame, Rect(0, 0, 10, 10));
  const LayoutNode overlay = lay(Shape({}).frame(40, 20).overlay(text("ab"), Alignment::trailing()), {100, 100});
  EXPECT_EQ(overlay.children[1].frame, Rect(30, 5, 10, 10));
}

// Proposed the height it answered, a stack places every text with all its lines: an equal share of that exact
// height would cut the padded text, which is the least flexible but the tallest.
TEST_F(ViewLayoutTests, AStackProposedItsOwnHeightKeepsEveryTextWhole) {
  const std::string words = "one two three four five six seven eight nine ten eleven twelve";
  const std::string more = words + " thirteen fourteen fifteen sixteen seventeen eighteen";
  const View stack = VStack({Text(words).lineLimit(2).padding(20), Text(more).lineLimit(3)}, 4);
  const Size measured = fit(stack, {200, 1000});
  const LayoutNode root = ViewLayout(measurer).layout(stack, {200, measured.height});
  EXPECT_EQ(root.frame.size, measured);
  EXPECT_EQ(ViewQuery::findText(root, words)->lines.size(), 2u);
  EXPECT_EQ(ViewQuery::findText(root, more)->lines.size(), 3u);
}

// Views that want more than the room (a very large or a bounded maximum width) still share it equally.
TEST_F(ViewLayoutTests, ViewsWantingMoreThanTheRoomShareItEqually) {
  for (const double maximum : {1e9, 300.0}) {
    const LayoutNode root = lay(
        HStack({text("a").maxWidth(maximum), text("b").maxWidth(maximum), text("c").maxWidth(maximum)}, 0), {240, 20});
    for (const LayoutNode& child : root.children) EXPECT_EQ(child.frame.width(), 80) << maximum;
  }
}

}  // namespace
}  // namespace platform::ui
