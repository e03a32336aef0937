#pragma once
// The values a subtree inherits: layout direction, font and foreground colour.
#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/UI/LayoutDirection.h"
#include "Platform/UI/ViewFont.h"

namespace platform::ui {

struct ViewEnvironment {
  LayoutDirection direction = LayoutDirection::leftToRight;
  ViewFont font;
  GraphicsColor foreground = GraphicsColor::rgb(1, 1, 1, 1);
};

}  // namespace platform::ui
