#pragma once
// A colour as red, green, blue and alpha components from 0 to 1, in sRGB, not premultiplied, with the
// colour space it was made in: a grey colour keeps red = green = blue = its white level and has two
// components (white, alpha), an RGB colour four.
#include <cstddef>

namespace platform {

struct GraphicsColor {
  enum class Space { rgb, grey };

  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  Space space = Space::rgb;

  static constexpr GraphicsColor rgb(double red, double green, double blue, double alpha = 1) {
    return {red, green, blue, alpha, Space::rgb};
  }
  static constexpr GraphicsColor grey(double white, double alpha = 1) {
    return {white, white, white, alpha, Space::grey};
  }

  constexpr std::size_t componentCount() const { return space == Space::grey ? 2 : 4; }
  // The same colour in the same space with its alpha replaced (not multiplied).
  constexpr GraphicsColor withAlpha(double newAlpha) const {
    GraphicsColor copy = *this;
    copy.alpha = newAlpha;
    return copy;
  }

  friend constexpr bool operator==(const GraphicsColor&, const GraphicsColor&) = default;
};

}  // namespace platform
