#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"

namespace platform::ui {
namespace {

// Rows 20 high (every tenth 40), 6 apart; each build is counted.
class LazyStackTests : public ::testing::Test {
 protected:
  View list(std::size_t count) {
    return LazyVStack(
        count,
        [this](std::size_t i) {
          ++built;
          return Text("row " + std::to_string(i))
              .font(ViewFont::system(10))
              .frame(100, i % 10 == 9 ? 40 : 20)
              .identifier("row" + std::to_string(i));
        },
        6, HorizontalAlignment::leading);
  }
  // A list in a 260-high scrolling area, scrolled to the offset.
  LayoutNode lay(std::size_t count, double offset) {
    position->offset = offset;
    built = 0;
    return ViewLayout(measurer).layout(Scroll(list(count).padding(EdgeInsets{2, 0, 2, 0}), position).frame(300, 260),
                                       {300, 260});
  }
  static std::vector<const LayoutNode*> rows(const LayoutNode& root) {
    return ViewQuery::findAll(root, [](const LayoutNode& n) { return n.node->identifier.starts_with("row"); });
  }
  static const LayoutNode& content(const LayoutNode& root) {
    return *ViewQuery::find(root, [](const LayoutNode& n) { return n.node->kind == ViewKind::lazyVStack; });
  }

  FixedTextMeasurer measurer;
  std::shared_ptr<ScrollPosition> position = std::make_shared<ScrollPosition>();
  int built = 0;
};

TEST_F(LazyStackTests, OnlyTheRowsInViewAndAMarginAreBuiltAndLaidOut) {
  const LayoutNode root = lay(10000, 0);
  const std::vector<const LayoutNode*> shown = rows(root);
  ASSERT_FALSE(shown.empty());
  EXPECT_LT(shown.size(), 40u);
  EXPECT_LT(built, 60);
  EXPECT_EQ(shown.front()->node->identifier, "row0");
  EXPECT_EQ(shown.front()->frame.minY(), 2);
  // The viewport and a viewport's height below it are filled.
  EXPECT_GE(shown.back()->frame.maxY(), 2 * 260);
  for (std::size_t i = 1; i < shown.size(); ++i)
    EXPECT_EQ(shown[i]->frame.minY(), shown[i - 1]->frame.maxY() + 6) << i;  // stacked, without overlap
  // The scroll extent counts every row at the first row's pitch.
  EXPECT_NEAR(content(root).frame.height(), 10000 * 26 - 6, 26 * 30);
}

TEST_F(LazyStackTests, ScrollingMovesTheRowsUpAndBuildsThoseItReaches) {
  const LayoutNode root = lay(10000, 52000);
  const std::vector<const LayoutNode*> shown = rows(root);
  ASSERT_FALSE(shown.empty());
  EXPECT_LT(built, 60);
  // The rows around the offset (row 2000 starts 52,000 down at the estimated pitch), moved up by it.
  const auto visible = [](const LayoutNode* row) { return row->frame.maxY() > 0 && row->frame.minY() < 260; };
  std::size_t inView = 0;
  for (const LayoutNode* row : shown) inView += visible(row) ? 1 : 0;
  EXPECT_GE(inView, 8u);
  const LayoutNode* top = *std::find_if(shown.begin(), shown.end(), visible);
  const int index = std::stoi(top->node->identifier.substr(3));
  EXPECT_NEAR(index, 2000, 2);
  EXPECT_LT(shown.front()->frame.minY(), -200);  // a margin above too
}

TEST_F(LazyStackTests, AnOffsetPastTheEndShowsTheLastRowAtTheBottom) {
  const LayoutNode root = lay(100, 1e9);
  const std::vector<const LayoutNode*> shown = rows(root);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back()->node->identifier, "row99");
  EXPECT_NEAR(shown.back()->frame.maxY() + 2, 260, 0.001);
}

TEST_F(LazyStackTests, AShortListAndOneOutsideAScrollLayOutEveryRow) {
  EXPECT_EQ(rows(lay(5, 0)).size(), 5u);
  const LayoutNode root = ViewLayout(measurer).layout(list(30), {300, 2000});
  EXPECT_EQ(rows(root).size(), 30u);
  EXPECT_EQ(content(root).frame.height(), 27 * 20 + 3 * 40 + 29 * 6);
}

}  // namespace
}  // namespace platform::ui
