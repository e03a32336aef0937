#pragma once
// A width and a height in floating-point units (points on screen, pixels of a picture).
namespace platform {

struct Size {
  double width = 0;
  double height = 0;

  friend constexpr bool operator==(const Size&, const Size&) = default;
};

}  // namespace platform
