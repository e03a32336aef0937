#pragma once
// The storyboard sheet's geometry: a grid of 360 × 202 tiles with 12-pixel gaps, a 24-pixel margin
// left, right and bottom, and an 80-pixel header band on top for the title and subtitle. The sheet's
// rules place things from the bottom-left corner with y growing upwards; the rectangles here are
// already turned into the drawing surface's top-left coordinates.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Foundation/Rect.h"
#include "Platform/Foundation/Size.h"

namespace strevio {

struct MediaExportContactSheetLayout {
  static constexpr int64_t kFewestColumnsOrRows = 2;
  static constexpr int64_t kMostColumnsOrRows = 6;
  static constexpr double kShortestMediaSeconds = 0.2;
  static constexpr double kTileWidth = 360;
  static constexpr double kTileHeight = 202;
  static constexpr double kGap = 12;
  static constexpr double kMargin = 24;
  static constexpr double kHeaderHeight = 80;
  static constexpr double kLargestFrameWidth = 480;
  static constexpr double kLargestFrameHeight = 270;
  static constexpr double kFrameTimeToleranceSeconds = 0.5;
  static constexpr double kTileCornerRadius = 8;
  static constexpr double kBadgeCornerRadius = 6;

  // Each clamped to 2 ... 6.
  MediaExportContactSheetLayout(int64_t columns, int64_t rows);

  int64_t columns = kFewestColumnsOrRows;
  int64_t rows = kFewestColumnsOrRows;

  int64_t tileCount() const { return columns * rows; }
  // columns × 360 + (columns − 1) × 12 + 48 by rows × 202 + (rows − 1) × 12 + 104.
  int canvasWidth() const;
  int canvasHeight() const;

  // The n = columns × rows request times: duration ÷ (n + 1) × k for k = 1 ... n.
  std::vector<double> frameTimes(double durationSeconds) const;
  // The tile of the frame delivered j-th (from 0): column j mod columns, row j div columns, row 0 on top.
  platform::Rect tileRect(int64_t index) const;
  // The picture's rectangle in a tile: scaled by the smaller of the two side ratios, centred.
  static platform::Rect imageRect(platform::Rect tile, double imageWidth, double imageHeight);
  // The time badge for a text of the measured size: 18 pixels in from the tile's right edge less the
  // text width, 8 above its bottom, 12 wider and 4 taller than the text.
  static platform::Rect badgeRect(platform::Rect tile, platform::Size text);
  // Where a text whose layout box has the given height goes when its box's bottom-left corner is
  // given in bottom-left coordinates: the top-left corner of the box on the drawing surface.
  platform::Point textTopLeft(double x, double bottomLeftY, double textHeight) const;

  // "Strevio Storyboard · <clock> · <columns>×<rows>".
  std::string subtitle(double durationSeconds) const;
};

}  // namespace strevio
