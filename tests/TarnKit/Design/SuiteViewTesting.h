#pragma once
// Laying out the suite views with fixed metrics, and finding what their trees hold.
#include <string>
#include <string_view>

#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"

namespace tarn::test {

inline platform::ui::LayoutNode layOut(
    const platform::ui::View& view, platform::Size size,
    platform::ui::LayoutDirection direction = platform::ui::LayoutDirection::leftToRight) {
  platform::ui::FixedTextMeasurer measurer;
  platform::ui::ViewEnvironment environment;
  environment.direction = direction;
  return platform::ui::ViewLayout(measurer, environment).layout(view, size);
}

inline const platform::ui::LayoutNode* findIdentifier(const platform::ui::LayoutNode& root, std::string_view id) {
  return platform::ui::ViewQuery::findIdentifier(root, id);
}

// The nearest button around the node with that text.
inline const platform::ui::LayoutNode* buttonWithText(const platform::ui::LayoutNode& root, std::string_view text) {
  return platform::ui::ViewQuery::findButton(root, text);
}

}  // namespace tarn::test
