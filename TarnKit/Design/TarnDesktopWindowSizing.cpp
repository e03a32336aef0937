/*
 * Limits each side of a preferred minimum window size on its own.
 */
#include "TarnKit/Design/TarnDesktopWindowSizing.h"

#include <algorithm>
#include <cmath>

namespace tarn::TarnDesktopWindowSizing {

platform::Size resolveMinimumSize(double preferredMinWidth, double preferredMinHeight, double screenVisibleWidth,
                                  double screenVisibleHeight) {
  const double widthCap = std::max(std::floor(screenVisibleWidth - 24), capFloorWidth);
  const double heightCap = std::max(std::floor(screenVisibleHeight - 40), capFloorHeight);
  // A 1440 x 900 area gives caps of 1416 x 860, so 1500 x 700 becomes 1416 x 700.
  return {std::min(preferredMinWidth, widthCap), std::min(preferredMinHeight, heightCap)};
}

}  // namespace tarn::TarnDesktopWindowSizing
