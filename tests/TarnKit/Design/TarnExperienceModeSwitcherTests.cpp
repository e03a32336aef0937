/*
 * Builds switchers, lays out their view trees with a fixed text measurer, and checks titles,
 * symbols, fonts, fills, frames, help text and clicks. A test usually goes from make, which
 * constructs the switcher, through lay, which turns its body into a LayoutNode tree, to the small
 * finders that pick a segment's parts out of that tree. Clicks are sent by ViewInteraction and end
 * in the callback installed by make, which appends to picked_ and animations_. That callback holds
 * the fixture's this pointer, and the finders return pointers into the tree, so the fixture and
 * the tree must both outlive their use.
 */
#include "TarnKit/Design/TarnExperienceModeSwitcher.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/Transaction.h"
#include "Platform/UI/ViewInteraction.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "tests/Support/LocalizedTextTest.h"

namespace tarn {
namespace {

using namespace platform::ui;
using platform::GraphicsColor;
using M = TarnExperienceMode;

// An unselected segment is expected to carry a fill of alpha 0 rather than no fill, so its shape
// still exists in the tree and can take a click.
const GraphicsColor kClear = GraphicsColor::rgb(0, 0, 0, 0);
const GraphicsColor kWhite = GraphicsColor::rgb(1, 1, 1);

class TarnExperienceModeSwitcherTests : public strevio::test::LocalizedTextTest {
 protected:
  // The offer is 40 high, but the segments do not stretch to it: the frame test expects a compact
  // segment of 22.5.
  LayoutNode lay(const TarnExperienceModeSwitcher& switcher, double width = 300) {
    return ViewLayout(measurer_).layout(switcher.body(), {width, 40});
  }
  // The callback records the mode and, at that same moment, the animation then in force. Both
  // vectors therefore grow in step, and entry i of one belongs to entry i of the other.
  TarnExperienceModeSwitcher make(M selection, std::vector<M> modes, TarnLanguage language = TarnLanguage::en,
                                  GraphicsColor accent = TarnGlassTokens::accentViolet) {
    return TarnExperienceModeSwitcher(selection, std::move(modes), accent, language, [this](M mode) {
      picked_.push_back(mode);
      animations_.push_back(Transaction::currentAnimation());
    });
  }
  // The tests index this result by mode position, so it relies on findAll returning the buttons in
  // the order in which the segments are laid out.
  static std::vector<const LayoutNode*> segments(const LayoutNode& root) {
    return ViewQuery::findAll(root, [](const LayoutNode& n) { return n.node->kind == ViewKind::button; });
  }
  // Gives the first shape inside the segment, or null when there is none. The track's own shapes
  // are not found here because the search starts at the segment.
  static const LayoutNode* fill(const LayoutNode& segment) {
    return ViewQuery::find(segment, [](const LayoutNode& n) { return n.node->kind == ViewKind::shape; });
  }
  // Recognises the icon by a non-empty symbolName, not by its view kind.
  static const LayoutNode* symbol(const LayoutNode& segment) {
    return ViewQuery::find(segment, [](const LayoutNode& n) { return !n.node->symbolName.empty(); });
  }
  static const LayoutNode* title(const LayoutNode& segment) {
    return ViewQuery::find(segment, [](const LayoutNode& n) { return n.node->kind == ViewKind::text; });
  }

  FixedTextMeasurer measurer_;
  std::vector<M> picked_;
  // An entry without a value means that the callback ran outside any animation.
  std::vector<std::optional<Animation>> animations_;
};

TEST_F(TarnExperienceModeSwitcherTests, SegmentsTextsSymbolsAndMetricsByModeCount) {
  struct Case {
    std::vector<M> modes;
    std::vector<std::string> titles, symbols;
    double spacing, symbolSize, titleSize;
  };
  // The metrics follow the number of segments, not which modes they are. {pro, ultra} takes the
  // two-segment figures 5, 10 and 11.5, while {ultra, easy, pro} takes the tighter 3.5, 9.5 and
  // 10.5 and keeps its own order.
  const std::vector<Case> cases = {
      {{}, {"Easy", "Pro"}, {"leaf.fill", "sparkles"}, 5, 10, 11.5},  // an empty list stands for easy, pro
      {M::twoTier(), {"Easy", "Pro"}, {"leaf.fill", "sparkles"}, 5, 10, 11.5},
      {{M::pro, M::ultra}, {"Pro", "Ultra"}, {"sparkles", "flame.fill"}, 5, 10, 11.5},
      {M::threeTier(), {"Easy", "Pro", "Ultra"}, {"leaf.fill", "sparkles", "flame.fill"}, 3.5, 9.5, 10.5},
      {{M::ultra, M::easy, M::pro}, {"Ultra", "Easy", "Pro"}, {"flame.fill", "leaf.fill", "sparkles"}, 3.5, 9.5, 10.5},
  };
  for (const Case& c : cases) {
    // Pro appears in every case, the empty one included, so exactly one segment per case is
    // expected to look selected.
    const TarnExperienceModeSwitcher switcher = make(M::pro, c.modes);
    const LayoutNode laid = lay(switcher);
    EXPECT_EQ(ViewQuery::texts(laid), c.titles);
    const auto buttons = segments(laid);
    // Stops the test on a mismatch, because the loop below uses the button index for the expected
    // titles and symbols as well.
    ASSERT_EQ(buttons.size(), c.titles.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      const bool selected = c.titles[i] == "Pro";
      // Reads the modes from the switcher, not from the case: for the empty list c.modes has no
      // element to index, while switcher.modes() holds the two that stand in for it.
      EXPECT_EQ(buttons[i]->node->identifier, std::string(switcher.modes()[i].rawValue()));
      const LayoutNode* s = symbol(*buttons[i]);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->node->symbolName, c.symbols[i]);
      // The symbol's weight is 600 whether selected or not; only the title's weight changes, from
      // 500 to 700.
      EXPECT_EQ(s->font, ViewFont::system(c.symbolSize, 600));
      const LayoutNode* t = title(*buttons[i]);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->font.size, c.titleSize);
      EXPECT_EQ(t->font.weight, selected ? 700 : 500);
      EXPECT_EQ(t->node->lineLimit, 1);
      EXPECT_EQ(t->node->minimumScaleFactor, 0.85);
      const LayoutNode* row =
          ViewQuery::find(*buttons[i], [](const LayoutNode& n) { return n.node->kind == ViewKind::hstack; });
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->node->spacing, c.spacing);
    }
  }
}

TEST_F(TarnExperienceModeSwitcherTests, HelpTextByModeCountInEnglishAndTurkish) {
  struct Case {
    std::vector<M> modes;
    TarnLanguage language;
    std::string help;
  };
  // Two modes get the text that explains each of them in brackets, three get the plain list.
  // German shows the English text, and the empty list reads like easy, pro.
  const std::vector<Case> cases = {
      {{}, TarnLanguage::en, "Switch between Easy (clean) and Pro (full studio) modes · ⇧⌘E"},
      {M::twoTier(), TarnLanguage::tr, "Kolay (sade) ve Pro (tam stüdyo) modları arasında geç · ⇧⌘E"},
      {M::threeTier(), TarnLanguage::en, "Switch between Easy, Pro, and Ultra Studio modes · ⇧⌘E"},
      {M::threeTier(), TarnLanguage::tr, "Kolay, Pro ve Ultra Stüdyo modları arasında geç · ⇧⌘E"},
      {M::threeTier(), TarnLanguage::de, "Switch between Easy, Pro, and Ultra Studio modes · ⇧⌘E"},
  };
  for (const Case& c : cases) {
    const LayoutNode laid = lay(make(M::easy, c.modes, c.language));
    EXPECT_EQ(laid.node->help, c.help);
    // Anywhere over the control, the clear gaps between the segments too.
    EXPECT_EQ(ViewInteraction(laid).tooltipAt({laid.frame.midX(), 1}), c.help);
  }
}

TEST_F(TarnExperienceModeSwitcherTests, TitlesInTurkishAndInALanguageWithoutAPackEntry) {
  EXPECT_EQ(ViewQuery::texts(lay(make(M::easy, M::threeTier(), TarnLanguage::tr))),
            (std::vector<std::string>{"Kolay", "Pro", "Ultra"}));
  EXPECT_EQ(ViewQuery::texts(lay(make(M::easy, M::threeTier(), TarnLanguage::fr))),
            (std::vector<std::string>{"Easy", "Pro", "Ultra"}));
}

TEST_F(TarnExperienceModeSwitcherTests, SelectedSegmentFillAndForeground) {
  const GraphicsColor accent = TarnGlassTokens::accentCyan;
  // Written in 255ths, about 0.478 green and 0.271 blue. Ultra takes this colour when selected,
  // even though the switcher was given cyan as its accent.
  const GraphicsColor orange = GraphicsColor::rgb(1, 122.0 / 255, 69.0 / 255);
  struct Case {
    M selection;
    std::vector<M> modes;
    std::vector<std::optional<GraphicsColor>> fills;  // nothing: unselected
  };
  const std::vector<Case> cases = {
      {M::easy, M::threeTier(), {accent, std::nullopt, std::nullopt}},
      {M::pro, M::threeTier(), {std::nullopt, accent, std::nullopt}},
      {M::ultra, M::threeTier(), {std::nullopt, std::nullopt, orange}},
      // A selection that is not offered is not clamped: nothing is selected.
      {M::ultra, M::twoTier(), {std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    const LayoutNode laid = lay(make(c.selection, c.modes, TarnLanguage::en, accent));
    const auto buttons = segments(laid);
    // The loop indexes c.fills by button, so the counts must agree first.
    ASSERT_EQ(buttons.size(), c.fills.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      const LayoutNode* shape = fill(*buttons[i]);
      ASSERT_NE(shape, nullptr);
      EXPECT_EQ(shape->node->shape.kind, ShapeKind::roundedRectangle);
      EXPECT_EQ(shape->node->shape.cornerRadius, 7);
      EXPECT_TRUE(shape->node->shape.continuousCorners);
      const bool selected = c.fills[i].has_value();
      // The expected colour is only dereferenced when it has a value; the conditional keeps an
      // unselected entry, which is empty, from being read.
      EXPECT_EQ(shape->node->shape.fill, selected ? c.fills[i]->withAlpha(0.38) : kClear) << i;
      EXPECT_EQ(title(*buttons[i])->foreground, selected ? kWhite : TarnGlassTokens::textSecondary) << i;
      EXPECT_EQ(symbol(*buttons[i])->foreground, selected ? kWhite : TarnGlassTokens::textSecondary) << i;
    }
  }
  EXPECT_EQ(TarnExperienceModeSwitcher::ultraTint, orange);
}

TEST_F(TarnExperienceModeSwitcherTests, FrameSharesTheWidthEquallyInsideAPaddedTrack) {
  const LayoutNode laid = lay(make(M::easy, M::threeTier()), 300);
  EXPECT_EQ(laid.frame.width(), 300);
  const auto buttons = segments(laid);
  ASSERT_EQ(buttons.size(), 3u);
  // 300 less 2 × 3 padding and 2 × 3 spacing, in three.
  for (const LayoutNode* b : buttons) EXPECT_DOUBLE_EQ(b->frame.width(), 96);
  // The three segments run from 3 to 99, 102 to 198 and 201 to 297, which leaves the same 3 on the
  // right of a 300 wide track.
  EXPECT_DOUBLE_EQ(buttons[0]->frame.minX(), 3);
  EXPECT_DOUBLE_EQ(buttons[1]->frame.minX() - buttons[0]->frame.maxX(), 3);
  // Padded 6 above and below the label: the compact title is 10.5 tall.
  EXPECT_DOUBLE_EQ(buttons[0]->frame.height(), 10.5 + 12);
  // Radius 9 tells the track's shapes from the segments' fills, which have radius 7. The fill
  // comes first and the border, a stroke without a fill, second.
  const auto shapes = ViewQuery::findAll(
      laid, [](const LayoutNode& n) { return n.node->kind == ViewKind::shape && n.node->shape.cornerRadius == 9; });
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0]->node->shape.fill, GraphicsColor::rgb(1, 1, 1, 0.07));
  EXPECT_EQ(shapes[1]->node->shape.stroke, TarnGlassTokens::borderSubtle);
  EXPECT_FALSE(shapes[1]->node->shape.fill.has_value());
  EXPECT_EQ(shapes[1]->node->shape.lineWidth, 1);
  EXPECT_EQ(shapes[0]->frame, laid.frame);
}

TEST_F(TarnExperienceModeSwitcherTests, AClickSelectsInsideTheAnimationEvenOnAClearPartOrTheSelectedMode) {
  const LayoutNode laid = lay(make(M::pro, M::threeTier()), 300);
  const auto buttons = segments(laid);
  ASSERT_EQ(buttons.size(), 3u);
  ViewInteraction interaction(laid);
  // Near the corner of the unselected Easy segment, where only its clear rounded rectangle lies.
  EXPECT_TRUE(interaction.tap({buttons[0]->frame.minX() + 4, buttons[0]->frame.minY() + 2}));
  // Pro is already selected, yet the click is still reported; that is why picked_ below holds pro
  // between easy and ultra.
  EXPECT_TRUE(interaction.tap({buttons[1]->frame.midX(), buttons[1]->frame.midY()}));
  EXPECT_TRUE(interaction.tap({buttons[2]->frame.maxX() - 4, buttons[2]->frame.maxY() - 2}));
  EXPECT_EQ(picked_, (std::vector<M>{M::easy, M::pro, M::ultra}));
  // picked_ was just found to hold three entries and animations_ is filled alongside it, so this
  // loop does look at three animations.
  for (const auto& animation : animations_) EXPECT_EQ(animation, Animation::easeInOut(0.18));
  // The animation applies only while the callback runs and must not linger after the clicks.
  EXPECT_FALSE(Transaction::currentAnimation().has_value());
  // The switcher changes nothing itself: built again, pro is still the one selected.
  EXPECT_EQ(fill(*segments(lay(make(M::pro, M::threeTier())))[0])->node->shape.fill, kClear);
}

}  // namespace
}  // namespace tarn
