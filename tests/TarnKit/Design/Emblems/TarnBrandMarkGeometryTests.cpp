/*
 * Checks the three polygons of the brand mark by plain geometry, without drawing them. Two helpers
 * work on the corner list of a piece, one for its area and one for whether a point lies inside.
 * The tests use them and the raw corners to check order, size, margins in the 64 unit box, overlap
 * and the band shape.
 */
#include "TarnKit/Design/Emblems/TarnBrandMarkGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tarn {
namespace {

using Piece = TarnBrandMarkGeometry::Piece;

// The shoelace formula: the cross products of neighbouring corners add up to twice the signed
// area. A rectangle of 2 by 3 sums to 12 and gives 6. The absolute value makes the winding
// direction irrelevant.
double area(const Piece& piece) {
  double twice = 0;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const auto& a = piece[i];
    const auto& b = piece[(i + 1) % piece.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::abs(twice) / 2;
}

// Counts the edges crossed by a ray going right from the point; an odd count means inside. In a
// square from 0 to 2, the point (1, 1) crosses only the right edge.
bool contains(const Piece& piece, double x, double y) {
  bool inside = false;
  for (std::size_t i = 0, j = piece.size() - 1; i < piece.size(); j = i++) {
    const auto& a = piece[i];
    const auto& b = piece[j];
    // The first test admits only edges whose ends lie on different sides of y. Level edges are
    // thus skipped before the division by their zero height, and a corner on the ray is not
    // counted twice.
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

TEST(TarnBrandMarkGeometry, ThreePiecesInDrawingOrder) {
  EXPECT_EQ(TarnBrandMarkGeometry::viewBoxSize, 64);
  ASSERT_EQ(TarnBrandMarkGeometry::allPieces.size(), 3u);
  EXPECT_EQ(TarnBrandMarkGeometry::allPieces[0], TarnBrandMarkGeometry::topRightPiece);
  EXPECT_EQ(TarnBrandMarkGeometry::allPieces[1], TarnBrandMarkGeometry::leftPiece);
  EXPECT_EQ(TarnBrandMarkGeometry::allPieces[2], TarnBrandMarkGeometry::bottomRightPiece);
}

TEST(TarnBrandMarkGeometry, PiecesHaveAboutEqualAreasNear570) {
  for (const Piece& piece : TarnBrandMarkGeometry::allPieces) {
    EXPECT_GT(area(piece), 540);
    EXPECT_LT(area(piece), 600);
  }
}

TEST(TarnBrandMarkGeometry, MarginsAreAbout2AtTheSidesAndBottomAnd4AtTheTop) {
  // Each limit starts at the opposite end of the box so that the corners replace it. Corners are
  // enough, as a straight-sided polygon has its extremes there.
  double minX = 64, maxX = 0, minY = 64, maxY = 0;
  for (const Piece& piece : TarnBrandMarkGeometry::allPieces) {
    for (const auto& p : piece) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  }
  EXPECT_NEAR(minX, 2, 0.5);
  EXPECT_NEAR(64 - maxX, 2, 0.5);
  EXPECT_NEAR(64 - maxY, 2, 0.5);
  EXPECT_NEAR(minY, 4, 0.5);
}

TEST(TarnBrandMarkGeometry, PiecesDoNotOverlapAndEachIsABandWithTwoBends) {
  // Sample the box finely: no point lies in two pieces.
  for (int i = 0; i < 512; ++i) {
    for (int j = 0; j < 512; ++j) {
      // Eight samples per unit, each at the middle of its cell, from 0.0625 to 63.9375.
      const double x = (i + 0.5) / 8, y = (j + 0.5) / 8;
      int count = 0;
      for (const Piece& piece : TarnBrandMarkGeometry::allPieces) count += contains(piece, x, y) ? 1 : 0;
      ASSERT_LE(count, 1) << x << ", " << y;
    }
  }
  // A band: corner k of one long side faces corner 7 − k of the other, and matching edges run parallel.
  for (const Piece& piece : TarnBrandMarkGeometry::allPieces) {
    // Edge k to k + 1 is paired with edge 7 − k to 6 − k, so both run the same way along the band:
    // 0 to 1 with 7 to 6, then 1 to 2 with 6 to 5, then 2 to 3 with 5 to 4.
    for (int k = 0; k < 3; ++k) {
      const auto& a0 = piece[k];
      const auto& a1 = piece[k + 1];
      const auto& b0 = piece[7 - k];
      const auto& b1 = piece[6 - k];
      // Divided by both lengths, the cross product is the sine of the angle between the edges;
      // 0.01 allows about 0.6 degrees.
      const double cross = (a1.x - a0.x) * (b1.y - b0.y) - (a1.y - a0.y) * (b1.x - b0.x);
      const double lengths = std::hypot(a1.x - a0.x, a1.y - a0.y) * std::hypot(b1.x - b0.x, b1.y - b0.y);
      EXPECT_NEAR(cross / lengths, 0, 0.01) << k;
    }
  }
}

}  // namespace
}  // namespace tarn
