/*
 * Maps the roles an emblem's artwork asks for, such as primary, soft or cutout, to concrete
 * paints. The three factories fill in the colours, the white glass flag and the optional silk
 * material, and the paint methods choose by the last two on every call, keeping no state. The
 * resulting paint is a plain description that TarnFlatDraw later carries out.
 */
#include "TarnKit/Design/Emblems/TarnEmblemTone.h"

#include <algorithm>

namespace tarn {

using platform::GraphicsColor;

const TarnEmblemTone& TarnEmblemTone::whiteGlass() {
  static const TarnEmblemTone tone{GraphicsColor::rgb(1, 1, 1, 0.98), GraphicsColor::rgb(1, 1, 1, 0.72), true,
                                   std::nullopt};
  return tone;
}

TarnEmblemTone TarnEmblemTone::flatLight(GraphicsColor primary, GraphicsColor accent) {
  return {primary, accent, false, std::nullopt};
}

// The near-white primary colour and the accent are there for code that reads the fields directly;
// with a silk material set, the paint methods take their colours from the material.
TarnEmblemTone TarnEmblemTone::silkPlatinum(GraphicsColor rimGlow, GraphicsColor velvetDeep,
                                            GraphicsColor accentBright, GraphicsColor accentDeep) {
  return {GraphicsColor::rgb(0.95, 0.96, 0.99, 1), accentBright, false,
          TarnSilkMaterial{rimGlow, velvetDeep, accentBright, accentDeep}};
}

TarnFlatPaint TarnEmblemTone::primary() const {
  if (silkMaterial) return TarnFlatPaint::silkPlatinum(1.0, silkMaterial->rimGlow);
  return TarnFlatPaint::color(primaryColor);
}

TarnFlatPaint TarnEmblemTone::accent() const {
  if (silkMaterial) return TarnFlatPaint::silkAccent(1.0, silkMaterial->accentBright, silkMaterial->accentDeep);
  return TarnFlatPaint::color(accentColor);
}

TarnFlatPaint TarnEmblemTone::mid() const {
  if (silkMaterial) return TarnFlatPaint::silkGlass(0.48, silkMaterial->rimGlow, silkMaterial->velvetDeep);
  return TarnFlatPaint::color(primaryColor.withAlpha(0.46));
}

TarnFlatPaint TarnEmblemTone::soft() const {
  if (silkMaterial) return TarnFlatPaint::silkGlass(0.26, silkMaterial->rimGlow, silkMaterial->velvetDeep);
  return TarnFlatPaint::color(primaryColor.withAlpha(isWhiteGlass ? 0.16 : 0.11));
}

TarnFlatPaint TarnEmblemTone::stroke() const {
  if (silkMaterial) return TarnFlatPaint::silkGlass(0.42, silkMaterial->rimGlow, silkMaterial->velvetDeep);
  return TarnFlatPaint::color(primaryColor.withAlpha(isWhiteGlass ? 0.42 : 0.28));
}

TarnFlatPaint TarnEmblemTone::onPrimaryAccent() const {
  // Both glass colours are white, so an accent laid on a primary shape would hardly show. Erasing
  // at 0.86 leaves 14 % of the shape instead, about 0.14 of its 0.98 alpha.
  if (isWhiteGlass) return TarnFlatPaint::cutout(0.86);
  if (silkMaterial) return TarnFlatPaint::silkAccent(1.0, silkMaterial->accentBright, silkMaterial->accentDeep);
  return TarnFlatPaint::color(accentColor);
}

TarnFlatPaint TarnEmblemTone::primaryAlpha(double alpha) const {
  if (silkMaterial) {
    // Strong alphas get the platinum fill, weaker ones glass with its strength held in 0.2...0.68.
    // Example: 0.82 stays platinum, 0.5 becomes glass at 0.525, 0.1 is raised to 0.2 and 0.69 is
    // cut from 0.7245 to 0.68.
    if (alpha >= 0.7) return TarnFlatPaint::silkPlatinum(alpha, silkMaterial->rimGlow);
    return TarnFlatPaint::silkGlass(std::min(std::max(1.05 * alpha, 0.2), 0.68), silkMaterial->rimGlow,
                                    silkMaterial->velvetDeep);
  }
  return TarnFlatPaint::color(primaryColor.withAlpha(alpha));
}

TarnFlatPaint TarnEmblemTone::accentAlpha(double alpha) const {
  if (silkMaterial) return TarnFlatPaint::silkAccent(alpha, silkMaterial->accentBright, silkMaterial->accentDeep);
  return TarnFlatPaint::color(accentColor.withAlpha(alpha));
}

TarnFlatPaint TarnEmblemTone::cutout(double alpha) const {
  // The floor keeps faint cutouts visible: 0.4 gives 0.46 and is raised to 0.55, while 0.9 gives
  // 1.035 and is capped at 1. Silk has a lower floor and no boost; flat light paints a colour and
  // erases nothing.
  if (isWhiteGlass) return TarnFlatPaint::cutout(std::min(std::max(1.15 * alpha, 0.55), 1.0));
  if (silkMaterial) return TarnFlatPaint::cutout(std::min(std::max(alpha, 0.42), 1.0));
  return TarnFlatPaint::color(lightCutoutColor.withAlpha(alpha));
}

}  // namespace tarn
