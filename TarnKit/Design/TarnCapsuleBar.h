#pragma once
// A thin progress bar as the suite views draw it: a continuous capsule track across the width it is
// given, and over it, from the leading edge, a capsule fill painted with a gradient along the bar. The
// fill is the fraction (clamped to 0...1, NaN as 0) of the width, but never narrower than the minimum
// while the fraction is above 0, and never wider than the track.
#include <string>

#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/UI/View.h"

namespace tarn {

class TarnCapsuleBar {
 public:
  struct Style {
    double height = 6;
    double minimumFill = 4;
    platform::GraphicsColor track;
    platform::GraphicsColor leadingColor;
    platform::GraphicsColor trailingColor;
    // The colour token the fill carries for queries.
    std::string fillToken;
  };

  TarnCapsuleBar(double fraction, Style style) : fraction_(fraction), style_(std::move(style)) {}

  // The fill's width on a track of that width.
  static double fillWidth(double fraction, double trackWidth, double minimumFill);

  // Identified "capsuleBar.track" and "capsuleBar.fill".
  platform::ui::View body() const;

 private:
  double fraction_;
  Style style_;
};

}  // namespace tarn
