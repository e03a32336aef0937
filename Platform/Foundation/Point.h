#pragma once
// A point in floating-point coordinates whose y axis points up, as the player's screens and windows use them.
namespace platform {

struct Point {
  double x = 0;
  double y = 0;

  friend constexpr bool operator==(const Point&, const Point&) = default;
};

}  // namespace platform
