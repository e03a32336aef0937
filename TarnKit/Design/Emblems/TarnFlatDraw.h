#pragma once
// Filling and stroking emblem paths with a tone's paints, and the three shapes that several emblems
// share. Every operation saves the graphics state first and restores it last, so no blend mode,
// clip or colour outlives it. Coordinates are the 100-unit design space, y downwards.
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/GraphicsPath.h"
#include "TarnKit/Design/Emblems/TarnEmblemTone.h"
#include "TarnKit/Design/Emblems/TarnFlatPaint.h"

namespace tarn {

class TarnFlatDraw {
 public:
  TarnFlatDraw() = delete;

  // Non-zero winding; a cutout erases with destination-out; a silk paint clips to the path and runs
  // its shader fill.
  static void fillPathWithPaint(platform::GraphicsContext& context, const platform::GraphicsPath& path,
                                const TarnFlatPaint& paint);
  // The one stroke procedure of the artwork: round caps and joins; a silk paint clips to the stroked
  // outline (miter limit 4) and runs its shader fill.
  static void strokePathWithPaint(platform::GraphicsContext& context, const platform::GraphicsPath& path,
                                  const TarnFlatPaint& paint, double width);

  // A monitor: soft face, primary frame of width 3, stand.
  static void displayFrame(platform::GraphicsContext& context, const TarnEmblemTone& tone);
  // A page with a folded corner; the fold is erased under white glass, filled with the accent otherwise.
  static void foldedSheet(platform::GraphicsContext& context, const TarnEmblemTone& tone);
  // A shield in two halves with a gap of 2.6 units down the middle.
  static void splitShield(platform::GraphicsContext& context, const TarnEmblemTone& tone);

  // The silk shader fill that a silk paint stands for, over the current clip.
  static void shade(platform::GraphicsContext& context, const TarnFlatPaint& paint);
};

}  // namespace tarn
