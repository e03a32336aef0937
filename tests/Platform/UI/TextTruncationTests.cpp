/*
 * Checks what remains of a line that is too wide for its space and where the ellipsis goes. The
 * same rule is followed through three stages: a measurer cuts one string, the layout decides that
 * a cut is needed because a line limit or a short frame has run out, and ViewQuery, the dump and
 * the renderer report the cut string. The earlier tests use fixed metrics, so their expected
 * strings can be worked out by hand. The last three use Pango, where glyph widths depend on the
 * font, and so check starts, ends and widths instead of whole strings.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Graphics/RecordingGraphicsContext.h"
#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/PangoTextMeasurer.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"
#include "Platform/UI/ViewRenderer.h"

namespace platform::ui {
namespace {

// One code point but three bytes in UTF-8, so code that strips it from a std::string must use
// ellipsis.size(), not 1.
const std::string ellipsis = "\u2026";

// Under the fixed metrics every code point at 10 pt is 5 wide, the ellipsis too.
LayoutNode lay(const View& view, Size size, LayoutDirection direction = LayoutDirection::leftToRight) {
  // The measurer and the layout live only for this call; callers work from the returned tree
  // alone.
  FixedTextMeasurer measurer;
  return ViewLayout(measurer, {direction, ViewFont::system(10), GraphicsColor::rgb(1, 1, 1)}).layout(view, size);
}

// The result refers into root, so callers keep the tree in a variable for as long as they read the
// text. It suits trees that hold a single text node, since just one match comes back.
const LayoutNode& onlyText(const LayoutNode& root) {
  const LayoutNode* found = ViewQuery::find(root, [](const LayoutNode& n) { return n.node->kind == ViewKind::text; });
  EXPECT_NE(found, nullptr);
  return *found;
}

TEST(TextTruncationTests, FixedMetricsCutAtTheModesEnd) {
  FixedTextMeasurer measurer;
  const ViewFont font = ViewFont::system(10);
  struct Case {
    std::string line;
    double width;
    TruncationMode mode;
    std::string shown;
  };
  // A width of 25 has room for five code points: four letters and the ellipsis. The middle mode
  // splits those four as 2 + 2; at 30 it has five letters to share and splits them 3 + 2. A width
  // of 4 is less than the ellipsis itself, which is still returned, so the result can be wider
  // than asked.
  const std::vector<Case> cases = {
      {"abcdefghij", 50, TruncationMode::tail, "abcdefghij"},  // fits exactly: untouched
      {"abcdefghij", 25, TruncationMode::tail, "abcd" + ellipsis},
      {"abcdefghij", 25, TruncationMode::head, ellipsis + "ghij"},
      {"abcdefghij", 25, TruncationMode::middle, "ab" + ellipsis + "ij"},
      {"abcdefghij", 30, TruncationMode::middle, "abc" + ellipsis + "ij"},  // the odd one goes to the front
      {"abcdefghij", 4, TruncationMode::tail, ellipsis},                    // no room: the ellipsis alone
      {"çğıöşü", 20, TruncationMode::tail, "çğı" + ellipsis},               // counted in code points
      {"مرحبا بالعالم", 30, TruncationMode::tail, "مرحبا" + ellipsis},      // logical ends, right to left too
      {"مرحبا بالعالم", 30, TruncationMode::head, ellipsis + "لعالم"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(measurer.truncateLine(c.line, font, c.width, c.mode), c.shown) << c.line << " in " << c.width;
}

TEST(TextTruncationTests, ALineLimitOrANarrowFrameEndsTheShownTextInAnEllipsis) {
  struct Case {
    View view;
    Size size;
    std::string shown;
    bool truncated;
  };
  // At 5 a character, 40 wide holds seven characters and the ellipsis: "Smart R" at the tail, 4 +
  // 3 in the middle mode. In 50 wide, "alpha beta" fills its line exactly, while "gamma delta"
  // needs 55 and is cut to nine characters and the ellipsis. Lines are 10 tall, so a height of 10
  // allows one.
  const std::vector<Case> cases = {
      {Text("Smart RAM Offload").lineLimit(1), {40, 10}, "Smart R" + ellipsis, true},  // tail by default
      {Text("Smart RAM Offload").lineLimit(1).truncationMode(TruncationMode::head),
       {40, 10},
       ellipsis + "Offload",
       true},
      {Text("Smart RAM Offload").lineLimit(1).truncationMode(TruncationMode::middle),
       {40, 10},
       "Smar" + ellipsis + "oad",
       true},
      {Text("alpha beta gamma delta").lineLimit(2), {50, 20}, "alpha beta\ngamma del" + ellipsis, true},
      // No line limit, but a frame one line tall.
      {Text("alpha beta gamma").frame(50, 10), {50, 10}, "alpha bet" + ellipsis, true},
      {Text("one\ntwo\nthree").lineLimit(2), {100, 20}, "one\ntwo three", false},  // later lines joined
      {Text("alpha beta").lineLimit(1), {100, 10}, "alpha beta", false},
      {Text("alpha beta gamma"), {50, 100}, "alpha beta\ngamma", false},
  };
  for (const Case& c : cases) {
    const LayoutNode root = lay(c.view, c.size);
    const LayoutNode& text = onlyText(root);
    // The shown text has a newline between laid-out lines, so this checks where the lines break as
    // well as the cut.
    EXPECT_EQ(ViewQuery::shownText(text), c.shown) << c.view->text;
    // Wrapping or joining lines does not count as truncation; the flag is set only where
    // characters were dropped.
    EXPECT_EQ(ViewQuery::isTruncated(text), c.truncated) << c.view->text;
    EXPECT_LE(text.frame.width(), c.size.width) << c.view->text;
  }
  // Only text nodes have a shown text.
  EXPECT_EQ(ViewQuery::shownText(lay(Symbol("globe"), {10, 10})), "");
}

TEST(TextTruncationTests, AStackGivesATextOfSeveralLinesWhatTheFixedViewsLeave) {
  // Two lines of 10 and a fixed 14: the stack is exactly as tall as both, and the text keeps both lines.
  const View stack = VStack({Text("alpha beta gamma").lineLimit(2), Shape({}).frame(50, 14)}, 0);
  FixedTextMeasurer measurer;
  const ViewLayout layout(measurer, {LayoutDirection::leftToRight, ViewFont::system(10), GraphicsColor::rgb(1, 1, 1)});
  // The proposed height of 1000 is far more than needed, so the answer is the height the stack
  // wants: 2 x 10 for the text plus 14 for the shape.
  EXPECT_EQ(layout.sizeThatFits(stack, ProposedSize::of({50, 1000})), (Size{50, 34}));
  // The measured size is fed back as the layout size, so measuring and placing must agree on when
  // a line fits; a stricter test in layout would lose the second line here.
  const LayoutNode root = lay(stack, {50, 34});
  EXPECT_EQ(ViewQuery::shownText(onlyText(root)), "alpha beta\ngamma");
  // Squeezed below that, it gives up its second line to an ellipsis.
  const LayoutNode squeezed = lay(stack.frame(50, 26), {50, 26});
  EXPECT_EQ(ViewQuery::shownText(onlyText(squeezed)), "alpha bet" + ellipsis);
}

TEST(TextTruncationTests, TheDumpShowsWhatACutTextShows) {
  const LayoutNode cut = lay(Text("alpha beta gamma delta").lineLimit(2), {50, 20});
  // The dump prints the full text first and the shown text after it, with the line break escaped
  // as a backslash and an n so that the entry stays on one line.
  EXPECT_NE(ViewQuery::dump(cut).find("\"alpha beta gamma delta\" shown=\"alpha beta\\ngamma del" + ellipsis + "\""),
            std::string::npos)
      << ViewQuery::dump(cut);
  // This text wraps, so its shown text differs from the source by a newline, but nothing is cut
  // and the dump leaves the field out.
  const LayoutNode whole = lay(Text("alpha beta gamma"), {50, 100});
  EXPECT_EQ(ViewQuery::dump(whole).find("shown="), std::string::npos) << ViewQuery::dump(whole);
}

TEST(TextTruncationTests, TheModeStaysOnTheNodeAndModifiersKeepIt) {
  const View plain = Text("x");
  EXPECT_EQ(plain->truncationMode, TruncationMode::tail);
  // The mode is set first on purpose: the line limit and the font come later and must carry it
  // along rather than reset it to the default tail.
  const View middle = Text("x").truncationMode(TruncationMode::middle).lineLimit(1).font(ViewFont::system(9));
  EXPECT_EQ(middle->truncationMode, TruncationMode::middle);
}

TEST(TextTruncationTests, RightToLeftKeepsTheLogicalStartOnTheTrailingEdge) {
  FixedTextMeasurer measurer;
  // 30 wide is six code points: the five letters of the first word and the ellipsis. The direction
  // changes where the line is drawn, not which end of the string is cut.
  const View view = Text("مرحبا بالعالم").lineLimit(1).frame(30, 10);
  const LayoutNode root =
      ViewLayout(measurer, {LayoutDirection::rightToLeft, ViewFont::system(10), GraphicsColor::rgb(1, 1, 1)})
          .layout(view, {30, 10});
  EXPECT_EQ(ViewQuery::shownText(onlyText(root)), "مرحبا" + ellipsis);
  // The renderer draws the shown text, against the right edge.
  RecordingGraphicsContext context({30, 10});
  ViewRenderer(1).render(root, context);
  std::vector<std::string> drawn;
  for (const std::string& op : context.operations())
    if (op.starts_with("drawText")) drawn.push_back(op);
  // One draw call is expected for the one line. The test stops here otherwise, because the next
  // line reads the first entry.
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_NE(drawn[0].find("مرحبا" + ellipsis), std::string::npos) << drawn[0];
}

TEST(TextTruncationTests, PangoEllipsizesWithinTheWidth) {
  PangoTextMeasurer measurer(2);
  const ViewFont font = ViewFont::system(12);
  const std::string line = "Thermals and Fan Control Center";
  // Half the measured width forces a cut whatever font is in use, and three times that half is one
  // and a half times the full line, which must come back unchanged.
  const double width = measurer.measureLine(line, font).width / 2;
  EXPECT_EQ(measurer.truncateLine(line, font, width * 3, TruncationMode::tail), line);
  struct Case {
    TruncationMode mode;
    bool startsWithEllipsis, endsWithEllipsis;
  };
  for (const Case& c : {Case{TruncationMode::tail, false, true}, Case{TruncationMode::head, true, false},
                        Case{TruncationMode::middle, false, false}}) {
    const std::string shown = measurer.truncateLine(line, font, width, c.mode);
    EXPECT_NE(shown.find(ellipsis), std::string::npos) << shown;
    EXPECT_EQ(shown.starts_with(ellipsis), c.startsWithEllipsis) << shown;
    EXPECT_EQ(shown.ends_with(ellipsis), c.endsWithEllipsis) << shown;
    // Real glyph widths are not whole numbers, so half a point of slack is allowed over the
    // requested width.
    EXPECT_LE(measurer.measureLine(shown, font).width, width + 0.5) << shown;
    // Sizes are in bytes: without dropped characters the result would be exactly the line plus the
    // ellipsis, so being shorter proves that something was removed.
    EXPECT_LT(shown.size(), line.size() + ellipsis.size()) << shown;
  }
  // The line is ASCII, so four bytes are four characters, all of them ahead of the cut. For the
  // head mode everything after the ellipsis must be an exact suffix.
  EXPECT_TRUE(line.starts_with(measurer.truncateLine(line, font, width, TruncationMode::tail).substr(0, 4)));
  EXPECT_TRUE(line.ends_with(measurer.truncateLine(line, font, width, TruncationMode::head).substr(ellipsis.size())));
}

TEST(TextTruncationTests, PangoGivesRightToLeftTextBackInLogicalOrder) {
  PangoTextMeasurer measurer(2);
  const ViewFont font = ViewFont::system(12);
  const std::string line = "مرحبا بالعالم وأهلا وسهلا بكم جميعا";
  const double width = measurer.measureLine(line, font).width / 2;
  const std::string tail = measurer.truncateLine(line, font, width, TruncationMode::tail);
  // Stripping the ellipsis below makes sense only if it is there, so the test stops here if it is
  // not.
  ASSERT_TRUE(tail.ends_with(ellipsis)) << tail;
  // What is left must be a byte-for-byte prefix of the source. Text handed back in visual order
  // would fail this, since it would begin with the letters of the other end.
  EXPECT_TRUE(line.starts_with(tail.substr(0, tail.size() - ellipsis.size()))) << tail;
  const std::string head = measurer.truncateLine(line, font, width, TruncationMode::head);
  ASSERT_TRUE(head.starts_with(ellipsis)) << head;
  EXPECT_TRUE(line.ends_with(head.substr(ellipsis.size()))) << head;
}

TEST(TextTruncationTests, PangoLayoutShowsTheCutText) {
  PangoTextMeasurer measurer(2);
  const View view = Text("Virtual Disk Lab and everything after it").font(ViewFont::system(11)).lineLimit(1);
  const LayoutNode root = ViewLayout(measurer).layout(view.frame(80, 20), {80, 20});
  const LayoutNode& text = onlyText(root);
  EXPECT_TRUE(ViewQuery::isTruncated(text));
  // Where the cut falls depends on the font, so only the first word and the closing ellipsis are
  // fixed.
  EXPECT_TRUE(ViewQuery::shownText(text).starts_with("Virtual"));
  EXPECT_TRUE(ViewQuery::shownText(text).ends_with(ellipsis));
}

}  // namespace
}  // namespace platform::ui
