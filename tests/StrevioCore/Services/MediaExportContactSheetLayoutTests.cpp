/*
 * Checks the geometry and subtitle of the storyboard sheet without drawing anything. The
 * constructor settles the grid, and the canvas size, frame times, tile places and text places are
 * worked out from it. Coordinates in the expected rectangles count from the top left.
 */
#include "StrevioCore/Services/MediaExportContactSheetLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace strevio {
namespace {

using Layout = MediaExportContactSheetLayout;

TEST(MediaExportContactSheetLayout, GridsAreClampedAndSizeTheCanvas) {
  struct Case {
    int64_t columns, rows;
    int64_t usedColumns, usedRows;
    int width, height;
  };
  // Columns and rows are held between 2 and 6. The sizes follow from 360 × 202 tiles, gaps of 12
  // and side margins of 24: three columns give 3 × 360 + 2 × 12 + 2 × 24 = 1152. Two rows give 80
  // above, 2 × 202 + 12, and 24 below, which is 520.
  const Case cases[] = {
      {3, 2, 3, 2, 1152, 520},  {2, 2, 2, 2, 780, 520},   {3, 4, 3, 4, 1152, 948},
      {6, 6, 6, 6, 2268, 1376}, {1, 10, 2, 6, 780, 1376}, {-5, 0, 2, 2, 780, 520},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    Layout layout(c.columns, c.rows);
    EXPECT_EQ(layout.columns, c.usedColumns);
    EXPECT_EQ(layout.rows, c.usedRows);
    EXPECT_EQ(layout.canvasWidth(), c.width);
    EXPECT_EQ(layout.canvasHeight(), c.height);
  }
}

TEST(MediaExportContactSheetLayout, FramesAreEvenlySpacedInsideTheMedia) {
  Layout layout(3, 2);
  // Six tiles divide the seven seconds into seven parts, so frames fall at 1 to 6 and none at the
  // very start or end.
  std::vector<double> times = layout.frameTimes(7);
  ASSERT_EQ(times.size(), 6u);
  for (int k = 1; k <= 6; ++k) EXPECT_DOUBLE_EQ(times[k - 1], k);
}

TEST(MediaExportContactSheetLayout, TilesFillRowsFromTheTopLeft) {
  Layout layout(3, 2);  // 1152 × 520
  struct Case {
    int64_t index;
    platform::Rect rect;
  };
  // Index 3 is the first tile of the second row: x is back at 24 and y is 80 + 202 + 12 = 294.
  const Case cases[] = {
      {0, {24, 80, 360, 202}},  {1, {396, 80, 360, 202}},  {2, {768, 80, 360, 202}},
      {3, {24, 294, 360, 202}}, {5, {768, 294, 360, 202}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(layout.tileRect(c.index), c.rect);
  }
  // The last row ends 24 pixels above the bottom edge.
  EXPECT_EQ(layout.tileRect(5).maxY(), layout.canvasHeight() - 24);
}

TEST(MediaExportContactSheetLayout, PicturesBadgesAndTextsArePlaced) {
  const platform::Rect tile{24, 80, 360, 202};
  // 16:9 is limited by the height; 4:3 too; a wide strip by the width.
  EXPECT_EQ(Layout::imageRect(tile, 480, 270), (platform::Rect{24 + (360 - 480 * 202.0 / 270) / 2, 80, 480 * 202.0 / 270, 202}));
  EXPECT_EQ(Layout::imageRect(tile, 320, 240), (platform::Rect{24 + (360 - 320 * 202.0 / 240) / 2, 80, 320 * 202.0 / 240, 202}));
  // The strip is scaled by 360 / 720 to a height of 50 and centred in the 202 available.
  EXPECT_EQ(Layout::imageRect(tile, 720, 100), (platform::Rect{24, 80 + (202 - 50) / 2.0, 360, 50}));
  // A 40 × 14 text: x = 384 − 40 − 18, 8 above the tile's bottom (282), 52 × 18.
  EXPECT_EQ(Layout::badgeRect(tile, {40, 14}), (platform::Rect{326, 256, 52, 18}));
  Layout layout(3, 2);
  // The second argument counts up from the bottom edge: 520 - 468 - 24 = 28 from the top.
  EXPECT_EQ(layout.textTopLeft(24, 520 - 52, 24), (platform::Point{24, 28}));
  EXPECT_EQ(layout.textTopLeft(24, 520 - 72, 16), (platform::Point{24, 56}));
}

TEST(MediaExportContactSheetLayout, TheSubtitleNamesDurationAndGrid) {
  // Fractions of a second are cut, so 95.7 shows as 01:35. The grid shown is the clamped one, as 1
  // × 10 becoming 2×6 shows.
  EXPECT_EQ(Layout(3, 2).subtitle(95.7), "Strevio Storyboard \u00b7 01:35 \u00b7 3\u00d72");
  EXPECT_EQ(Layout(1, 10).subtitle(3725), "Strevio Storyboard \u00b7 1:02:05 \u00b7 2\u00d76");
}

}  // namespace
}  // namespace strevio
