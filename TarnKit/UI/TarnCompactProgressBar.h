#pragma once
// The thin usage bar of the budget rows: a surface2 track capsule across the whole width offered, 5 points
// tall, and over it at the leading edge a capsule in the tint as wide as the ratio (clamped to 0...1) of that
// width, at least 4 points when anything shows. A ratio of 0 or below, or not a number, shows no fill.
#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/UI/View.h"

namespace tarn {

class TarnCompactProgressBar {
 public:
  static constexpr double height = 5;
  static constexpr double minimumFill = 4;

  TarnCompactProgressBar(double ratio, platform::GraphicsColor tint, std::string tintToken = {})
      : ratio_(ratio), tint_(tint), tintToken_(std::move(tintToken)) {}

  // The ratio as drawn: clamped to 0...1, not a number gives 0.
  double shownFraction() const;
  // The fill's width on a track of the width; 0 for no fill.
  double fillWidth(double trackWidth) const;
  platform::ui::View body() const;

 private:
  double ratio_;
  platform::GraphicsColor tint_;
  std::string tintToken_;
};

}  // namespace tarn
