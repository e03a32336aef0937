#pragma once
// The suite mark: three angular bent bands of eight corners each in a 64-unit box, y downwards. The
// agent browser's emblem and the brand mark both draw these points, in this order; keep them here only.
#include <array>

#include "Platform/Foundation/Point.h"

namespace tarn {

class TarnBrandMarkGeometry {
 public:
  TarnBrandMarkGeometry() = delete;

  using Piece = std::array<platform::Point, 8>;

  static constexpr double viewBoxSize = 64;

  // From the top centre, down through the middle, out to the right edge.
  static constexpr Piece topRightPiece = {{{25.75, 4.0},
                                           {25.75, 20.4},
                                           {41.6, 36.25},
                                           {62.0, 36.25},
                                           {62.0, 24.75},
                                           {46.4, 24.75},
                                           {37.25, 15.6},
                                           {37.25, 4.0}}};
  // Down the left side from the upper third to the bottom.
  static constexpr Piece leftPiece = {{{17.6, 15.6},
                                       {2.1, 31.15},
                                       {2.1, 53.55},
                                       {10.3, 61.8},
                                       {19.1, 53.0},
                                       {14.5, 48.45},
                                       {14.5, 36.25},
                                       {26.4, 24.4}}};
  // Across the lower part from the left third to the right edge.
  static constexpr Piece bottomRightPiece = {{{15.6, 42.9},
                                              {27.95, 55.2},
                                              {45.45, 55.2},
                                              {52.3, 62.1},
                                              {61.1, 53.3},
                                              {50.55, 42.8},
                                              {33.05, 42.8},
                                              {24.4, 34.1}}};

  static constexpr std::array<Piece, 3> allPieces = {topRightPiece, leftPiece, bottomRightPiece};
};

}  // namespace tarn
