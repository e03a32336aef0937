#include "TarnKit/Design/TarnSidebarToolsDisclosureHeader.h"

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

namespace tarn {
namespace {

using namespace platform::ui;
using platform::GraphicsColor;

const GraphicsColor kTint = TarnGlassTokens::accentCyan;

LayoutNode lay(const TarnSidebarToolsDisclosureHeader& header, double width = 240) {
  FixedTextMeasurer measurer;
  return ViewLayout(measurer).layout(header.body(), {width, 60});
}

// The 12-point frame the chevron is centred in.
const LayoutNode* chevronFrame(const LayoutNode& root) {
  return ViewQuery::find(root, [](const LayoutNode& n) {
    return n.node->kind == ViewKind::frame && !n.children.empty() && !n.children[0].node->symbolName.empty();
  });
}

TEST(TarnSidebarToolsDisclosureHeader, ChevronAndBadgeFollowTheExpandedFlag) {
  struct Case {
    bool expanded;
    std::optional<std::string> badge;
    std::string chevron;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {true, "3", "chevron.down", {"ARAÇLAR"}},  // expanded: no badge even when one is given
      {false, "3", "chevron.right", {"ARAÇLAR", "3"}},
      {false, "", "chevron.right", {"ARAÇLAR"}},
      {false, std::nullopt, "chevron.right", {"ARAÇLAR"}},
      {true, std::nullopt, "chevron.down", {"ARAÇLAR"}},
  };
  for (const Case& c : cases) {
    const TarnSidebarToolsDisclosureHeader header("ARAÇLAR", c.expanded, c.badge, kTint, [] {});
    const LayoutNode laid = lay(header);
    // The title is shown as given, never translated.
    EXPECT_EQ(ViewQuery::texts(laid), c.texts);
    EXPECT_EQ(header.showsBadge(), c.texts.size() == 2);
    const LayoutNode* chevron = ViewQuery::findSymbol(laid, c.chevron);
    ASSERT_NE(chevron, nullptr) << c.chevron;
    EXPECT_EQ(chevron->font, ViewFont::system(9, 700));
    EXPECT_EQ(chevron->foreground, kTint);
    EXPECT_EQ(chevronFrame(laid)->frame.width(), 12);
    EXPECT_EQ(chevronFrame(laid)->frame.midX(), chevron->frame.midX());
    // With or without the badge, the row fills the width: the spacer takes the rest.
    EXPECT_EQ(laid.frame.width(), 240);
    EXPECT_EQ(ViewQuery::find(laid, [](const LayoutNode& n) { return n.node->kind == ViewKind::shape; }) != nullptr,
              c.texts.size() == 2);
  }
}

TEST(TarnSidebarToolsDisclosureHeader, TitleAndBadgeLook) {
  const LayoutNode laid = lay(TarnSidebarToolsDisclosureHeader("TOOLS", false, "12", kTint, [] {}));
  const LayoutNode* title = ViewQuery::findText(laid, "TOOLS");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->font, ViewFont::system(9.5, 700, ViewFont::Design::monospaced));
  EXPECT_EQ(title->foreground, kTint);
  EXPECT_EQ(title->node->lineLimit, 1);
  const LayoutNode* badge = ViewQuery::findText(laid, "12");
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->font, ViewFont::system(9.5, 700, ViewFont::Design::monospaced));
  EXPECT_EQ(badge->foreground, TarnGlassTokens::textMuted);
  const LayoutNode* capsule =
      ViewQuery::find(laid, [](const LayoutNode& n) { return n.node->kind == ViewKind::shape; });
  ASSERT_NE(capsule, nullptr);
  EXPECT_EQ(capsule->node->shape.kind, ShapeKind::capsule);
  EXPECT_EQ(capsule->node->shape.fill, GraphicsColor::rgb(1, 1, 1, 0.07));
  // Padded 5.5 across and 1.5 down around the badge text, which sits at the trailing padding of 10.
  EXPECT_DOUBLE_EQ(badge->frame.minX() - capsule->frame.minX(), 5.5);
  EXPECT_DOUBLE_EQ(badge->frame.minY() - capsule->frame.minY(), 1.5);
  EXPECT_DOUBLE_EQ(laid.frame.maxX() - capsule->frame.maxX(), 10);
  // The chevron starts after the leading padding of 10; the title 6 after its 12-point frame.
  ASSERT_NE(chevronFrame(laid), nullptr);
  EXPECT_DOUBLE_EQ(chevronFrame(laid)->frame.minX(), 10);
  EXPECT_DOUBLE_EQ(title->frame.minX(), 10 + 12 + 6);
  // The tallest item is the badge: 9.5 + 3, padded 4 above and below.
  EXPECT_DOUBLE_EQ(laid.frame.height(), 9.5 + 3 + 8);
}

TEST(TarnSidebarToolsDisclosureHeader, AClickAnywhereOnTheRowTogglesInsideTheAnimation) {
  int toggles = 0;
  std::vector<std::optional<Animation>> animations;
  const TarnSidebarToolsDisclosureHeader header("EXPORT", true, std::nullopt, kTint, [&] {
    ++toggles;
    animations.push_back(Transaction::currentAnimation());
  });
  const LayoutNode laid = lay(header);
  ViewInteraction interaction(laid);
  // On the spacer, in the padding, and on the title.
  EXPECT_TRUE(interaction.tap({150, laid.frame.midY()}));
  EXPECT_TRUE(interaction.tap({2, 1}));
  EXPECT_TRUE(interaction.tap({30, laid.frame.midY()}));
  EXPECT_EQ(toggles, 3);
  for (const auto& animation : animations) EXPECT_EQ(animation, Animation::easeInOut(0.16));
  // The header does not flip its own flag.
  EXPECT_TRUE(header.isExpanded());
  EXPECT_NE(ViewQuery::findSymbol(lay(header), "chevron.down"), nullptr);
}

}  // namespace
}  // namespace tarn
