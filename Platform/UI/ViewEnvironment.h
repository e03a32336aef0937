#pragma once
// The values a subtree inherits: layout direction, font, foreground colour, the locale's identifier (a language
// tag such as "tr" or "ar"), the colour scheme and the reduce-motion setting.
#include <string>

#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/UI/LayoutDirection.h"
#include "Platform/UI/ViewFont.h"

namespace platform::ui {

struct ViewEnvironment {
  LayoutDirection direction = LayoutDirection::leftToRight;
  ViewFont font;
  GraphicsColor foreground = GraphicsColor::rgb(1, 1, 1, 1);
  std::string locale = "en";
  enum class ColorScheme { dark, light } colorScheme = ColorScheme::dark;
  bool reduceMotion = false;
};

}  // namespace platform::ui
