#pragma once
// The thin usage bar of the budget summary: a 5-point track capsule across the whole width offered,
// and a fill capsule in the tint for the used fraction (clamped to 0...1), at least 4 points long when
// anything is used; nothing used (or a ratio that is not a number) draws no fill.
#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/UI/View.h"

namespace tarn {

class TarnCompactProgressBar {
 public:
  static constexpr double height = 5;
  static constexpr double minimumFill = 4;

  TarnCompactProgressBar(double ratio, platform::GraphicsColor tint) : ratio_(ratio), tint_(tint) {}

  // The fraction shown: the ratio clamped to 0...1, 0 for not a number.
  double shownFraction() const;
  // The fill's length on a bar of that width; 0 when nothing shows.
  double fillWidth(double width) const;

  platform::ui::View body() const;

 private:
  double ratio_;
  platform::GraphicsColor tint_;
};

}  // namespace tarn
