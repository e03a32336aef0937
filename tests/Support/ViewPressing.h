#pragma once
// Pressing a view's control as a person does: down and up at the centre of its frame, through the view layer's
// hit testing, so a control that something lies over, or a disabled one, cannot be pressed.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "Platform/UI/LayoutNode.h"
#include "Platform/UI/ViewInteraction.h"
#include "Platform/UI/ViewQuery.h"

namespace strevio::test {

// Success when the hit at the node's centre lands in the node and the press ran a button action or a tap.
inline ::testing::AssertionResult pressAt(const platform::ui::LayoutNode& root, const platform::ui::LayoutNode* node) {
  using namespace platform::ui;
  if (!node) return ::testing::AssertionFailure() << "no such node to press";
  const platform::Point centre{node->frame.midX(), node->frame.midY()};
  ViewInteraction interaction(root);
  const auto path = interaction.hitPath(centre);
  if (std::find(path.begin(), path.end(), node) == path.end()) {
    std::string hit = path.empty() ? std::string("nothing") : ViewQuery::dump(*path.back());
    return ::testing::AssertionFailure() << "the centre (" << centre.x << ", " << centre.y << ") of "
                                         << ViewQuery::dump(*node).substr(0, 200) << " hits " << hit.substr(0, 200);
  }
  if (!interaction.tap(centre)) return ::testing::AssertionFailure() << "pressing it ran nothing (disabled?)";
  return ::testing::AssertionSuccess();
}

}  // namespace strevio::test
