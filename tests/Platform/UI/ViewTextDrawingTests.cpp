#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Graphics/RecordingGraphicsContext.h"
#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"
#include "Platform/UI/ViewRenderer.h"

namespace platform::ui {
namespace {

// The recording context measures every byte as half the pixel size, like the fixed measurer for ASCII.
std::vector<std::string> record(const View& view, Size size, LayoutDirection direction = LayoutDirection::leftToRight) {
  FixedTextMeasurer measurer;
  // The expected positions in this file rest on the font size of 10 set here.
  const LayoutNode root =
      ViewLayout(measurer, {direction, ViewFont::system(10), GraphicsColor::rgb(1, 1, 1)}).layout(view, size);
  RecordingGraphicsContext context({size.width, size.height});
  ViewRenderer(1).render(root, context);
  return context.operations();
}

std::vector<std::string> drawnTexts(const std::vector<std::string>& ops) {
  std::vector<std::string> texts;
  for (const std::string& op : ops)
    if (op.starts_with("drawText")) texts.push_back(op);
  return texts;
}

// Pass the point with its opening bracket: "(8, 5)" then cannot match the end of "(18, 5)".
bool endsWithPoint(const std::string& op, const std::string& point) { return op.ends_with(point); }

TEST(ViewTextDrawingTests, WrapsAtSpacesAndBreaksLongWords) {
  FixedTextMeasurer measurer;
  const ViewFont font = ViewFont::system(10);
  struct Case {
    std::string text;
    std::optional<double> width;
    std::optional<int> limit;
    std::vector<std::string> lines;
  };
  // A width of 50 holds ten characters, so "alpha beta" just fits; 20 holds four, so a word of ten
  // is cut into 4, 4 and 2. The spaces at a break belong to neither line, even when there are two
  // of them.
  const std::vector<Case> cases = {
      {"alpha beta gamma", 50.0, std::nullopt, {"alpha beta", "gamma"}},
      {"alpha beta gamma", std::nullopt, std::nullopt, {"alpha beta gamma"}},
      {"abcdefghij", 20.0, std::nullopt, {"abcd", "efgh", "ij"}},
      // The last line allowed keeps the rest, cut to the width with an ellipsis.
      {"alpha beta gamma", 25.0, 2, {"alpha", "beta\u2026"}},
      {"one\ntwo", 100.0, std::nullopt, {"one", "two"}},
      {"ab  cd", 10.0, std::nullopt, {"ab", "cd"}},
  };
  for (const Case& c : cases) EXPECT_EQ(measurer.wrap(c.text, font, c.width, c.limit), c.lines) << c.text;
  // The box is as wide as the widest line.
  EXPECT_EQ(measurer.measure("alpha beta gamma", font, 60.0, std::nullopt), (Size{50, 20}));
}

TEST(ViewTextDrawingTests, DrawsEveryWrappedLineBelowTheLast) {
  const auto texts = drawnTexts(record(Text("alpha beta gamma").frame(50, 100), {50, 100}));
  // The count is asserted, not just expected, since the lines below index the list.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(texts[0].starts_with("drawText \"alpha beta\""));
  EXPECT_TRUE(texts[1].starts_with("drawText \"gamma\""));
  EXPECT_TRUE(endsWithPoint(texts[0], "(0, 40)")) << texts[0];  // a 20-point block centred in the 100-point frame
  EXPECT_TRUE(endsWithPoint(texts[1], "(0, 50)")) << texts[1];
}

TEST(ViewTextDrawingTests, RightToLeftAlignsLinesAndFieldsToTheRight) {
  const auto texts = drawnTexts(record(Text("alpha beta gamma"), {50, 20}, LayoutDirection::rightToLeft));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(endsWithPoint(texts[0], "(0, 0)")) << texts[0];
  // "gamma" is 25 wide in a box of 50, so it starts at 50 - 25 = 25, while "alpha beta" fills its
  // line and stays at 0.
  EXPECT_TRUE(endsWithPoint(texts[1], "(25, 10)")) << texts[1];

  std::string value = "abc";
  const View field = TextField("Name", {[&] { return value; }, [&](const std::string& v) { value = v; }}).frame(100, 20);
  const auto ltr = drawnTexts(record(field, {100, 20}));
  const auto rtl = drawnTexts(record(field, {100, 20}, LayoutDirection::rightToLeft));
  ASSERT_EQ(ltr.size(), 1u);
  ASSERT_EQ(rtl.size(), 1u);
  EXPECT_TRUE(endsWithPoint(ltr[0], "(8, 5)")) << ltr[0];
  EXPECT_TRUE(endsWithPoint(rtl[0], "(77, 5)")) << rtl[0];  // 100 - 8 - 15
}

TEST(ViewTextDrawingTests, EditorsDrawTheirTextInWrappedLines) {
  std::string notes = "alpha beta gamma";
  // 66 less 8 on either side leaves 50, exactly the width of "alpha beta", so the text wraps as in
  // a plain 50-point frame.
  const View editor = TextEditor({[&] { return notes; }, [&](const std::string& v) { notes = v; }}).frame(66, 60);
  const auto texts = drawnTexts(record(editor, {66, 60}));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(texts[0].starts_with("drawText \"alpha beta\"")) << texts[0];
  EXPECT_TRUE(endsWithPoint(texts[0], "(8, 4)")) << texts[0];
  EXPECT_TRUE(texts[1].starts_with("drawText \"gamma\"")) << texts[1];
  EXPECT_TRUE(endsWithPoint(texts[1], "(8, 14)")) << texts[1];
}

TEST(ViewTextDrawingTests, MinimumScaleShrinksASingleLineDownToItsFloor) {
  FixedTextMeasurer measurer;
  const ViewLayout layout(measurer, {LayoutDirection::leftToRight, ViewFont::system(10), GraphicsColor::rgb(1, 1, 1)});
  const View shrinking = Text("abcdefghij").lineLimit(1).minimumScaleFactor(0.5);
  struct Case {
    double width;
    double fontSize;
    Size size;
  };
  // Ten characters need 50 at size 10. A width of 60 changes nothing, 40 scales by 0.8 to size 8,
  // and 20 would need 0.4 but stops at the floor of 0.5: size 5 still needs 25, so the reported
  // width is held to the 20 offered.
  for (const Case& c : {Case{60, 10, {50, 10}}, Case{40, 8, {40, 8}}, Case{20, 5, {20, 5}}}) {
    EXPECT_EQ(layout.sizeThatFits(shrinking, {c.width, 100.0}), c.size) << c.width;
    const LayoutNode laid = layout.layout(shrinking, {c.width, 100});
    const LayoutNode* text = ViewQuery::findText(laid, "abcdefghij");
    ASSERT_NE(text, nullptr);
    EXPECT_DOUBLE_EQ(text->font.size, c.fontSize) << c.width;
  }
  // Without a minimum scale the line keeps its size and is clipped.
  EXPECT_EQ(layout.sizeThatFits(Text("abcdefghij").lineLimit(1), {40.0, 100.0}), (Size{40, 10}));
}

TEST(ViewTextDrawingTests, RightToLeftMirrorsChevronsOnly) {
  const auto mirrored = [](const std::string& symbol, LayoutDirection direction) {
    const auto ops = record(Symbol(symbol).frame(20, 20), {20, 20}, direction);
    // The flip has to be an operation of its own with exactly this text; a symbol that is not
    // mirrored leaves none.
    return std::find(ops.begin(), ops.end(), "scale -1 1") != ops.end();
  };
  EXPECT_TRUE(mirrored("chevron.right", LayoutDirection::rightToLeft));
  EXPECT_TRUE(mirrored("chevron.left", LayoutDirection::rightToLeft));
  EXPECT_FALSE(mirrored("chevron.right", LayoutDirection::leftToRight));
  EXPECT_FALSE(mirrored("chevron.down", LayoutDirection::rightToLeft));
  // A forward arrow points along the reading direction too; a refresh arrow turns the same way everywhere.
  EXPECT_TRUE(mirrored("iphone.and.arrow.forward", LayoutDirection::rightToLeft));
  EXPECT_FALSE(mirrored("arrow.clockwise", LayoutDirection::rightToLeft));
}

}  // namespace
}  // namespace platform::ui
