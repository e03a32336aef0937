#pragma once
// The font a text is set in: a proportional face (Inter, which has real medium and semibold faces, with DejaVu
// Sans for the scripts Inter lacks) or DejaVu Sans Mono, a size in pixels and a CSS-style weight (400 regular,
// 500 medium, 600 semibold, 700 bold).
namespace platform {

struct GraphicsFont {
  enum class Design { sans, monospaced };

  Design design = Design::sans;
  double pixelSize = 13;
  int weight = 400;

  // The family list handed to Pango; glyphs missing from the first family come from the next.
  constexpr const char* family() const {
    return design == Design::monospaced ? "DejaVu Sans Mono" : "Inter, DejaVu Sans";
  }

  friend constexpr bool operator==(const GraphicsFont&, const GraphicsFont&) = default;
};

}  // namespace platform
