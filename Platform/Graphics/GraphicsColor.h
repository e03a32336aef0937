#pragma once
// A colour as red, green, blue and alpha components from 0 to 1, in sRGB, not premultiplied.
namespace platform {

struct GraphicsColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  friend constexpr bool operator==(const GraphicsColor&, const GraphicsColor&) = default;
};

}  // namespace platform
