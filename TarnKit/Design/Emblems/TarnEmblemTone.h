#pragma once
// The look an emblem is drawn in, and the paints it gives the artwork by role. White glass: white,
// slightly translucent shapes with inner details erased (every renderer image); flat light: two
// colours of the caller's, details painted in the light cut-out colour #EEF1F7; silk platinum:
// metallic gradient fills with erased details. A tone with a silk material is a silk tone.
// For a tone that is both white glass and silk, `cutout` and `onPrimaryAccent` follow white glass,
// every other member follows silk.
#include <optional>

#include "Platform/Graphics/GraphicsColor.h"
#include "TarnKit/Design/Emblems/TarnFlatPaint.h"
#include "TarnKit/Design/Emblems/TarnSilkMaterial.h"

namespace tarn {

struct TarnEmblemTone {
  platform::GraphicsColor primaryColor;
  platform::GraphicsColor accentColor;
  bool isWhiteGlass = false;
  std::optional<TarnSilkMaterial> silkMaterial;

  static const TarnEmblemTone& whiteGlass();
  static TarnEmblemTone flatLight(platform::GraphicsColor primary, platform::GraphicsColor accent);
  static TarnEmblemTone silkPlatinum(platform::GraphicsColor rimGlow, platform::GraphicsColor velvetDeep,
                                     platform::GraphicsColor accentBright, platform::GraphicsColor accentDeep);

  static constexpr platform::GraphicsColor lightCutoutColor =
      platform::GraphicsColor::rgb(238.0 / 255, 241.0 / 255, 247.0 / 255, 1);

  TarnFlatPaint primary() const;
  TarnFlatPaint accent() const;
  TarnFlatPaint mid() const;
  TarnFlatPaint soft() const;
  TarnFlatPaint stroke() const;
  TarnFlatPaint onPrimaryAccent() const;
  TarnFlatPaint primaryAlpha(double alpha) const;
  TarnFlatPaint accentAlpha(double alpha) const;
  TarnFlatPaint cutout(double alpha) const;
  bool usesCutoutHalo() const { return isWhiteGlass || silkMaterial.has_value(); }
  bool isSilkPlatinum() const { return silkMaterial.has_value(); }

  friend bool operator==(const TarnEmblemTone&, const TarnEmblemTone&) = default;
};

}  // namespace tarn
