#pragma once
// What an emblem shape is filled or stroked with: a plain colour, an erasure of what lies below
// (destination-out at a strength), or one of the three silk gradient fills with its colours.
#include "Platform/Graphics/GraphicsColor.h"

namespace tarn {

class TarnFlatPaint {
 public:
  enum class Kind { color, cutout, silkPlatinum, silkGlass, silkAccent };

  static constexpr TarnFlatPaint color(platform::GraphicsColor color) { return {Kind::color, 1, color, {}}; }
  static constexpr TarnFlatPaint cutout(double alpha) { return {Kind::cutout, alpha, {}, {}}; }
  static constexpr TarnFlatPaint silkPlatinum(double alpha, platform::GraphicsColor rimGlow) {
    return {Kind::silkPlatinum, alpha, rimGlow, {}};
  }
  static constexpr TarnFlatPaint silkGlass(double alpha, platform::GraphicsColor rimGlow,
                                           platform::GraphicsColor velvetDeep) {
    return {Kind::silkGlass, alpha, rimGlow, velvetDeep};
  }
  static constexpr TarnFlatPaint silkAccent(double alpha, platform::GraphicsColor bright,
                                            platform::GraphicsColor deep) {
    return {Kind::silkAccent, alpha, bright, deep};
  }

  constexpr Kind kind() const { return kind_; }
  // cutout and the silk kinds; 1 for a colour.
  constexpr double alpha() const { return alpha_; }
  // color: the colour; silkPlatinum and silkGlass: rimGlow; silkAccent: bright.
  constexpr platform::GraphicsColor firstColor() const { return first_; }
  // silkGlass: velvetDeep; silkAccent: deep.
  constexpr platform::GraphicsColor secondColor() const { return second_; }

  friend constexpr bool operator==(const TarnFlatPaint&, const TarnFlatPaint&) = default;

 private:
  constexpr TarnFlatPaint(Kind kind, double alpha, platform::GraphicsColor first, platform::GraphicsColor second)
      : kind_(kind), alpha_(alpha), first_(first), second_(second) {}

  Kind kind_;
  double alpha_;
  platform::GraphicsColor first_;
  platform::GraphicsColor second_;
};

}  // namespace tarn
