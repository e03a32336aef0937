/*
 * Computes where things go on a storyboard sheet and which media times its frames are requested
 * at. The clamped grid size is the only state; the canvas size follows from it, and the canvas
 * height in turn flips upward-growing y into surface coordinates. Pictures and badges depend on
 * their tile's rectangle alone.
 */
#include "StrevioCore/Services/MediaExportContactSheetLayout.h"

#include <algorithm>

#include "StrevioCore/Models/StrevioTimeFormatter.h"

namespace strevio {

// The lower bound also keeps zero out of the divisions in tileRect: 0 becomes 2, 9 becomes 6.
MediaExportContactSheetLayout::MediaExportContactSheetLayout(int64_t columns, int64_t rows)
    : columns(std::clamp(columns, kFewestColumnsOrRows, kMostColumnsOrRows)),
      rows(std::clamp(rows, kFewestColumnsOrRows, kMostColumnsOrRows)) {}

int MediaExportContactSheetLayout::canvasWidth() const {
  return static_cast<int>(columns * kTileWidth + (columns - 1) * kGap + 2 * kMargin);
}

int MediaExportContactSheetLayout::canvasHeight() const {
  return static_cast<int>(rows * kTileHeight + (rows - 1) * kGap + kHeaderHeight + kMargin);
}

std::vector<double> MediaExportContactSheetLayout::frameTimes(double durationSeconds) const {
  std::vector<double> times;
  const int64_t n = tileCount();
  // Dividing by n + 1 leaves out both ends of the media: 50 s on a 2 × 2 sheet gives 10, 20, 30
  // and 40 s.
  for (int64_t k = 1; k <= n; ++k) times.push_back(durationSeconds / static_cast<double>(n + 1) * static_cast<double>(k));
  return times;
}

platform::Rect MediaExportContactSheetLayout::tileRect(int64_t index) const {
  const int64_t column = index % columns;
  const int64_t row = index / columns;
  // Bottom-left: y = (H − 80) − (row + 1) × 202 − row × 12; its top is then 80 + row × 214 from the top.
  const double bottomLeftY = (canvasHeight() - kHeaderHeight) - (row + 1) * kTileHeight - row * kGap;
  // With 2 rows the canvas is 520 high; row 1 has bottomLeftY 24, the bottom margin, and so top
  // 294.
  const double top = canvasHeight() - bottomLeftY - kTileHeight;
  return {kMargin + column * (kTileWidth + kGap), top, kTileWidth, kTileHeight};
}

platform::Rect MediaExportContactSheetLayout::imageRect(platform::Rect tile, double imageWidth, double imageHeight) {
  // The scale is not capped at 1, so small pictures are enlarged. Both image sides must be above
  // zero, as they are divisors.
  const double scale = std::min(tile.height() / imageHeight, tile.width() / imageWidth);
  const double width = imageWidth * scale;
  const double height = imageHeight * scale;
  return {tile.midX() - width / 2, tile.midY() - height / 2, width, height};
}

platform::Rect MediaExportContactSheetLayout::badgeRect(platform::Rect tile, platform::Size text) {
  // Bottom-left: y = tile bottom + 8; on a top-left surface the badge's bottom sits 8 above the tile's.
  const double height = text.height + 4;
  // Starting 18 further in but being 12 wider than the text leaves 6 pixels to the tile's right
  // edge.
  return {tile.maxX() - text.width - 18, tile.maxY() - 8 - height, text.width + 12, height};
}

platform::Point MediaExportContactSheetLayout::textTopLeft(double x, double bottomLeftY, double textHeight) const {
  return {x, canvasHeight() - bottomLeftY - textHeight};
}

std::string MediaExportContactSheetLayout::subtitle(double durationSeconds) const {
  return "Strevio Storyboard \u00b7 " + StrevioTimeFormatter::formatClock(durationSeconds) + " \u00b7 " +
         std::to_string(columns) + "\u00d7" + std::to_string(rows);
}

}  // namespace strevio
