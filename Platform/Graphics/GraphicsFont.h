#pragma once
// The font a text is set in: a proportional or a monospaced face of the installed DejaVu family, a
// size in pixels and a CSS-style weight (400 regular, 500 medium, 600 semibold, 700 bold).
namespace platform {

struct GraphicsFont {
  enum class Design { sans, monospaced };

  Design design = Design::sans;
  double pixelSize = 13;
  int weight = 400;

  friend constexpr bool operator==(const GraphicsFont&, const GraphicsFont&) = default;
};

}  // namespace platform
