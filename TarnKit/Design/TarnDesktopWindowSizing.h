#pragma once
// The smallest size a desktop window may take on a screen: the preferred minimum, limited by a cap 24 points
// narrower and 40 points lower than the screen's visible area (whole points), the cap never below 880 x 520.
#include "Platform/Foundation/Size.h"

namespace tarn::TarnDesktopWindowSizing {

inline constexpr double capFloorWidth = 880;
inline constexpr double capFloorHeight = 520;

platform::Size resolveMinimumSize(double preferredMinWidth, double preferredMinHeight, double screenVisibleWidth,
                                  double screenVisibleHeight);

}  // namespace tarn::TarnDesktopWindowSizing
