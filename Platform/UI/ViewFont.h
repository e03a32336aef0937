#pragma once
// The font of a text or a symbol: size in points, weight (400 regular ... 700 bold) and design.
#include "Platform/Graphics/GraphicsFont.h"

namespace platform::ui {

struct ViewFont {
  enum class Design { sans, rounded, monospaced };

  double size = 13;
  int weight = 400;
  Design design = Design::sans;
  bool monospacedDigits = false;

  static constexpr ViewFont system(double size, int weight = 400, Design design = Design::sans) {
    return {size, weight, design, false};
  }
  // There is no rounded face: rounded text is set in the sans face.
  GraphicsFont graphicsFont(double scale = 1) const {
    return {design == Design::monospaced ? GraphicsFont::Design::monospaced : GraphicsFont::Design::sans, size * scale,
            weight};
  }

  friend constexpr bool operator==(const ViewFont&, const ViewFont&) = default;
};

}  // namespace platform::ui
