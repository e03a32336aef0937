#pragma once
// A laid-out view: the node, its frame in the root's coordinates (top-left origin, y down, points), the
// environment it was laid out in (locale, colour scheme and reduce motion for views that read them), and its laid-out children in node order.
#include <string>
#include <vector>

#include "Platform/Foundation/Rect.h"
#include "Platform/UI/ViewEnvironment.h"
#include "Platform/UI/ViewNode.h"

namespace platform::ui {

struct LayoutNode {
  ViewNodePtr node;
  Rect frame;
  LayoutDirection direction = LayoutDirection::leftToRight;
  ViewFont font;
  GraphicsColor foreground = GraphicsColor::rgb(1, 1, 1, 1);
  std::vector<std::string> lines;  // text: the lines it is drawn in, set in font (already shrunk to fit)
  ViewEnvironment environment;  // everything the node inherited, the three above included
  std::vector<LayoutNode> children;
};

}  // namespace platform::ui
