/*
 * Checks the version badge in two steps: first its plain string in both modes, against literals
 * and against what the version itself formats, then the laid-out body, whose text, padding and
 * shapes are looked up in the layout tree.
 */
#include "TarnKit/Utilities/TarnVersionBadge.h"

#include <gtest/gtest.h>

#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"

namespace tarn {
namespace {

using namespace platform::ui;

TEST(TarnVersionBadgeTests, TheTextIsTheTagOrTheDetailedDisplayInTheBadgeStyle) {
  const TarnAppVersion version{"2.4.1", "318"};
  EXPECT_EQ(TarnVersionBadge(version, false).text(), "v2.4.1");
  EXPECT_EQ(TarnVersionBadge(version, true).text(), "v2.4.1 (318)");
  EXPECT_EQ(TarnVersionBadge(version, false).text(), version.tag());
  EXPECT_EQ(TarnVersionBadge(version, true).text(), version.detailedDisplay());

  FixedTextMeasurer measurer;
  const LayoutNode tree = ViewLayout(measurer).layout(TarnVersionBadge(version, true).body(), {300, 100});
  const LayoutNode* text = ViewQuery::findText(tree, "v2.4.1 (318)");
  // The checks below dereference the text node, so the test has to stop here when none is found.
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->node->colorToken, "textSecondary");
  EXPECT_EQ(text->node->font, ViewFont::system(10, 600, ViewFont::Design::monospaced));
  // Padded 7 across and 2.5 down and up, on a capsule with a border inside its edge.
  EXPECT_DOUBLE_EQ(tree.frame.width(), text->frame.width() + 14);
  EXPECT_DOUBLE_EQ(tree.frame.height(), text->frame.height() + 5);
  const auto capsules = ViewQuery::findAll(tree, [](const LayoutNode& node) {
    return node.node->kind == ViewKind::shape && node.node->shape.kind == ShapeKind::capsule;
  });
  // Both count and order matter: the surface2 capsule is expected first and the border after it,
  // and the indexing below needs two entries.
  ASSERT_EQ(capsules.size(), 2u);
  EXPECT_EQ(capsules[0]->node->colorToken, "surface2");
  EXPECT_EQ(capsules[1]->node->colorToken, "borderSubtle");
  EXPECT_EQ(capsules[1]->node->shape.lineWidth, 1);
}

}  // namespace
}  // namespace tarn
