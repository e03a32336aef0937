/*
 * Holds the text measurer to what the Cairo renderer draws, because layout reserves space by one
 * and the text is set by the other. Line sizes must be equal at the same scale, without tolerance.
 * Wrapping and truncation are then checked for what they keep: lines fit the width, lose only
 * spaces and line breaks, and stay in logical order. The last test replaces Pango with fixed
 * metrics to count the line measurements behind measure and wrap, which shows that a result is
 * reused for the same width.
 */
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Graphics/CairoGraphicsContext.h"
#include "Platform/UI/PangoTextMeasurer.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"

namespace platform::ui {
namespace {

// What the renderer finds when it sets a line in a context scaled by the factor.
Size drawnLine(const std::string& text, const ViewFont& font, double scale) {
  // Nothing is drawn, so one pixel is enough; only the scale set on the context matters to the
  // measurement.
  CairoGraphicsContext context(1, 1);
  context.scale(scale, scale);
  return context.measureText(text, font.graphicsFont());
}

TEST(PangoTextMeasurerTests, MeasuresLinesAsTheRendererSetsThemAtItsScale) {
  for (const double scale : {1.0, 2.0})
    for (const double size : {9.0, 10.0, 11.0, 12.0, 13.0, 16.0})
      for (const int weight : {400, 600}) {
        // A new measurer for each combination keeps results for one font or scale from reaching
        // another.
        PangoTextMeasurer measurer(scale);
        const ViewFont font = ViewFont::system(size, weight);
        const std::string line = "Spotted a bug, görüntüsüyle";
        // The height of "Hg", with a tall letter and a descending one, serves as the line height
        // throughout these tests. The comparison is exact because a small difference would add up
        // over the lines of a paragraph.
        EXPECT_EQ(measurer.lineHeight(font), drawnLine("Hg", font, scale).height) << scale << " " << size;
        EXPECT_EQ(measurer.measureLine(line, font), drawnLine(line, font, scale)) << scale << " " << size;
      }
}

TEST(PangoTextMeasurerTests, AWrappedTextIsTallEnoughForItsDrawnLines) {
  PangoTextMeasurer measurer(2);
  const ViewFont font = ViewFont::system(10);
  const View text = Text("fikriniz mi var? E-postanız ve ekran görüntüsüyle bize yazın, lütfen.").font(font);
  // The width of 140 forces the text to wrap, while the height of 200 leaves it room for several
  // lines. The frame wraps the text in a node of its own, so the text node is looked up below.
  const LayoutNode root = ViewLayout(measurer).layout(text.frame(140, 200, Alignment::topLeading()), {140, 200});
  const LayoutNode* laid = ViewQuery::find(root, [](const LayoutNode& n) { return n.node->kind == ViewKind::text; });
  ASSERT_NE(laid, nullptr);
  ASSERT_GE(laid->lines.size(), 2u);
  // The renderer steps one drawn line height per line; the last must end inside the frame that clips it.
  EXPECT_GE(laid->frame.height(), static_cast<double>(laid->lines.size()) * drawnLine("Hg", font, 2).height);
}

TEST(PangoTextMeasurerTests, PangoWrapsALongTextIntoLinesThatFitTheWidth) {
  PangoTextMeasurer measurer(2);
  const ViewFont font = ViewFont::system(12);
  std::string text;
  while (text.size() < 3000) text += "ekran görüntüsüyle bize yazın ";
  // Without its last space the first paragraph ends in a word, so it can be measured as one line
  // further down.
  text.pop_back();
  text += "\nsecond paragraph " + std::string(200, 'x');  // a word longer than the width breaks inside
  const std::vector<std::string> lines = measurer.wrap(text, font, 200, std::nullopt);
  ASSERT_GT(lines.size(), 20u);
  std::string joined;
  for (const std::string& line : lines) {
    // The slight allowance is for floating-point rounding.
    EXPECT_LE(measurer.measureLine(line, font).width, 200 + 0.01) << line;
    EXPECT_FALSE(line.ends_with(' ')) << line;
    joined += line;
  }
  std::string expected = text;
  // Wrapping drops the space at a break but keeps those within a line. With spaces and line breaks
  // removed from both sides, what is left must be equal, so no letter is lost, repeated or
  // reordered, and no hyphen is added where the long word is split.
  std::erase(expected, ' ');
  std::erase(expected, '\n');
  std::erase(joined, ' ');
  EXPECT_EQ(joined, expected);
  // The hard break starts a line of its own.
  EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("second paragraph")), lines.end());
  const Size size = measurer.measure(text, font, 200, std::nullopt);
  // The measured height must agree with the wrapped lines, each counted at the full line height.
  EXPECT_EQ(size.height, static_cast<double>(lines.size()) * measurer.lineHeight(font));
  EXPECT_LE(size.width, 200);

  // A long line measures as the renderer would set it.
  const std::string first = text.substr(0, text.find('\n'));
  EXPECT_EQ(measurer.measureLine(first, font), drawnLine(first, font, 2));

  // A line limit keeps the lines before it and ends the last in an ellipsis.
  const std::vector<std::string> limited = measurer.wrap(text, font, 200, 3);
  ASSERT_EQ(limited.size(), 3u);
  // The limit changes only the last line kept; those before it break where they did without a
  // limit.
  EXPECT_EQ(limited[0], lines[0]);
  EXPECT_EQ(limited[1], lines[1]);
  EXPECT_TRUE(limited[2].ends_with("\xE2\x80\xA6")) << limited[2];
}

TEST(PangoTextMeasurerTests, ALongLineIsCutAtEitherEndWithinTheWidth) {
  PangoTextMeasurer measurer(2);
  const ViewFont font = ViewFont::system(12);
  std::string text = "start ";
  while (text.size() < 30000) text += "görüntüsüyle bize yazın ";
  text += "end";
  const std::string tail = measurer.truncateLine(text, font, 150, TruncationMode::tail);
  ASSERT_TRUE(tail.ends_with("\xE2\x80\xA6")) << tail;
  // The ellipsis takes three bytes in UTF-8. Without it the result must be an exact beginning of
  // the text, which also rules out a cut inside a letter that changes its bytes.
  EXPECT_TRUE(text.starts_with(tail.substr(0, tail.size() - 3))) << tail;
  EXPECT_LE(measurer.measureLine(tail, font).width, 150);
  // The lower bound makes sure that the width is used: an ellipsis alone would fit as well.
  EXPECT_GT(measurer.measureLine(tail, font).width, 100);
  const std::string head = measurer.truncateLine(text, font, 150, TruncationMode::head);
  ASSERT_TRUE(head.starts_with("\xE2\x80\xA6")) << head;
  // Cutting at the head keeps the end of the text, so the ellipsis comes first and the rest must
  // match the text's ending.
  EXPECT_TRUE(text.ends_with(head.substr(3))) << head;
  EXPECT_LE(measurer.measureLine(head, font).width, 150);
}

TEST(PangoTextMeasurerTests, HardLineBreaksAndRightToLeftTextKeepTheirLines) {
  PangoTextMeasurer measurer(2);
  const ViewFont font = ViewFont::system(12);
  // Two breaks give three lines; the one at the end opens an empty last line that is kept.
  EXPECT_EQ(measurer.wrap("one\ntwo\n", font, 300, std::nullopt), (std::vector<std::string>{"one", "two", ""}));
  const std::string arabic =
      "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85";
  std::string text;
  for (int i = 0; i < 20; ++i) text += (i ? " " : "") + arabic;
  const std::vector<std::string> lines = measurer.wrap(text, font, 120, std::nullopt);
  ASSERT_GT(lines.size(), 3u);
  // In logical order, broken at the spaces between the words.
  std::string joined;
  // A break drops exactly one space, so putting one back between the lines must give the text
  // again byte for byte.
  for (const std::string& line : lines) joined += (joined.empty() ? "" : " ") + line;
  EXPECT_EQ(joined, text);
}

// Counts the single-line measurements a fixed-metrics measurer is asked for.
class CountingMeasurer final : public TextMeasurer {
 public:
  Size measureLine(const std::string& text, const ViewFont& font) override {
    ++lines;
    // Every byte is half the font size wide. At size 10 a width of 60 holds 12 bytes, so "alpha
    // beta" (50) fits and "alpha beta gamma" (80) does not; at a width of 80 it does.
    return {static_cast<double>(text.size()) * font.size / 2, font.size};
  }
  double lineHeight(const ViewFont& font) override { return font.size; }
  int lines = 0;
};

TEST(PangoTextMeasurerTests, ATextIsSetOnceForEachWidth) {
  CountingMeasurer measurer;
  const ViewFont font = ViewFont::system(10);
  const std::string text = "alpha beta gamma delta epsilon zeta eta theta iota kappa";
  const Size first = measurer.measure(text, font, 60, std::nullopt);
  // The count after the first setting is the reference: measuring and wrapping again at the same
  // width must not raise it.
  const int asked = measurer.lines;
  EXPECT_EQ(measurer.measure(text, font, 60, std::nullopt), first);
  // Lines are 10 high, so the height divided by 10 is the number of lines.
  EXPECT_EQ(measurer.wrap(text, font, 60, std::nullopt).size(), static_cast<std::size_t>(first.height / 10));
  EXPECT_EQ(measurer.lines, asked);
  measurer.measure(text, font, 80, std::nullopt);  // another width is set anew
  EXPECT_GT(measurer.lines, asked);
}

}  // namespace
}  // namespace platform::ui
