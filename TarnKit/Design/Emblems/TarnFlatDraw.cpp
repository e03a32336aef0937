/*
 * Carries out flat paints on a graphics context and draws three shapes shared between emblems.
 * Fill and stroke both branch on the kind of paint: colours are painted directly, cutouts are
 * painted with a blend mode that erases, and silk paints turn the shape into a clip that the silk
 * shader then covers. The shared shapes ask the tone for paints by role, so their geometry stays
 * the same in every look except for the paint of the sheet's fold.
 */
#include "TarnKit/Design/Emblems/TarnFlatDraw.h"

#include "TarnKit/Design/Emblems/TarnSilkSurfaceShader.h"

namespace tarn {

using platform::GraphicsColor;
using platform::GraphicsContext;
using platform::GraphicsPath;
using platform::Rect;

// Paints everything inside the current clip, so the caller must have clipped to its shape first.
// Colours and cutouts draw nothing here because fill and stroke handle them directly.
void TarnFlatDraw::shade(GraphicsContext& context, const TarnFlatPaint& paint) {
  switch (paint.kind()) {
    case TarnFlatPaint::Kind::silkPlatinum:
      TarnSilkSurfaceShader::fillSilkPlatinum(context, paint.alpha(), paint.firstColor());
      break;
    case TarnFlatPaint::Kind::silkGlass:
      TarnSilkSurfaceShader::fillSilkGlass(context, paint.alpha(), paint.firstColor(), paint.secondColor());
      break;
    case TarnFlatPaint::Kind::silkAccent:
      TarnSilkSurfaceShader::fillSilkAccent(context, paint.alpha(), paint.firstColor(), paint.secondColor());
      break;
    case TarnFlatPaint::Kind::color:
    case TarnFlatPaint::Kind::cutout:
      break;
  }
}

void TarnFlatDraw::fillPathWithPaint(GraphicsContext& context, const GraphicsPath& path, const TarnFlatPaint& paint) {
  context.saveState();
  switch (paint.kind()) {
    case TarnFlatPaint::Kind::color:
      context.setFillColor(paint.firstColor());
      context.beginPath();
      context.addPath(path);
      context.fillPath();
      break;
    case TarnFlatPaint::Kind::cutout:
      // Destination-out looks only at the source alpha, so the black is irrelevant: an alpha of
      // 0.86 leaves 14 % of what lies below.
      context.setBlendMode(GraphicsContext::BlendMode::destinationOut);
      context.setFillColor(GraphicsColor::grey(0, paint.alpha()));
      context.beginPath();
      context.addPath(path);
      context.fillPath();
      break;
    case TarnFlatPaint::Kind::silkPlatinum:
    case TarnFlatPaint::Kind::silkGlass:
    case TarnFlatPaint::Kind::silkAccent:
      context.beginPath();
      context.addPath(path);
      // A silk paint is several gradients on top of each other, which no single fill colour can
      // express. The clip stays in force until restoreState below lifts it.
      context.clipToPath();
      shade(context, paint);
      break;
  }
  context.restoreState();
}

void TarnFlatDraw::strokePathWithPaint(GraphicsContext& context, const GraphicsPath& path, const TarnFlatPaint& paint,
                                       double width) {
  context.saveState();
  switch (paint.kind()) {
    case TarnFlatPaint::Kind::cutout:
      // Only the blend mode sets a cutout stroke apart; the fall-through shares the remaining
      // steps, and the colour is chosen there by kind.
      context.setBlendMode(GraphicsContext::BlendMode::destinationOut);
      [[fallthrough]];
    case TarnFlatPaint::Kind::color:
      context.setStrokeColor(paint.kind() == TarnFlatPaint::Kind::cutout ? GraphicsColor::grey(0, paint.alpha())
                                                                          : paint.firstColor());
      context.setLineWidth(width);
      context.setLineCap(GraphicsContext::LineCap::round);
      context.setLineJoin(GraphicsContext::LineJoin::round);
      context.beginPath();
      context.addPath(path);
      context.strokePath();
      break;
    case TarnFlatPaint::Kind::silkPlatinum:
    case TarnFlatPaint::Kind::silkGlass:
    case TarnFlatPaint::Kind::silkAccent:
      context.setLineWidth(width);
      context.setLineCap(GraphicsContext::LineCap::round);
      context.setLineJoin(GraphicsContext::LineJoin::round);
      context.setMiterLimit(4);
      context.beginPath();
      context.addPath(path);
      // The outline is computed from the width, caps and joins, so these have to be set before the
      // clip is taken.
      context.clipToStrokedPath();
      shade(context, paint);
      break;
  }
  context.restoreState();
}

void TarnFlatDraw::displayFrame(GraphicsContext& context, const TarnEmblemTone& tone) {
  GraphicsPath face;
  face.addRoundedRect(Rect(21, 25, 58, 39), 8.5);
  fillPathWithPaint(context, face, tone.soft());
  // The stroke straddles the edge, so the frame reaches 1.5 units beyond the face, down to y 65.5.
  // That leaves a gap of 4.5 units above the stand at y 70.
  strokePathWithPaint(context, face, tone.primary(), 3);
  GraphicsPath stand;
  // The radius is half the height of 4.6, which makes the ends semicircles.
  stand.addRoundedRect(Rect(38, 70, 24, 4.6), 2.3);
  fillPathWithPaint(context, stand, tone.primaryAlpha(0.82));
}

void TarnFlatDraw::foldedSheet(GraphicsContext& context, const TarnEmblemTone& tone) {
  GraphicsPath sheet;
  sheet.moveTo({33, 22});
  sheet.lineTo({56, 22});
  sheet.lineTo({73, 39});
  sheet.lineTo({73, 72});
  // Rounds a corner of radius 6: the controls lie 3.3 units, about 0.55 of the radius, from each
  // end, which approximates a quarter circle.
  sheet.curveTo({73, 75.3}, {70.3, 78}, {67, 78});
  sheet.lineTo({33, 78});
  sheet.curveTo({29.7, 78}, {27, 75.3}, {27, 72});
  sheet.lineTo({27, 28});
  sheet.curveTo({27, 24.7}, {29.7, 22}, {33, 22});
  sheet.closePath();
  fillPathWithPaint(context, sheet, tone.primary());

  // The fold lies inside the sheet, along its cut corner from (56, 22) to (73, 39). It must come
  // after the sheet, since under white glass it erases part of it and otherwise covers it.
  GraphicsPath fold;
  fold.moveTo({56, 22});
  fold.lineTo({56, 34});
  fold.curveTo({56, 36.8}, {58.2, 39}, {61, 39});
  fold.lineTo({73, 39});
  fold.closePath();
  if (tone.isWhiteGlass) {
    fillPathWithPaint(context, fold, TarnFlatPaint::cutout(0.55));
  } else {
    fillPathWithPaint(context, fold, tone.accent());
  }
}

void TarnFlatDraw::splitShield(GraphicsContext& context, const TarnEmblemTone& tone) {
  // The halves mirror each other about x = 50 (48.7 and 51.3, 27 and 73, 33.8 and 66.2), so a
  // change to one side has to be repeated on the other.
  GraphicsPath left;
  left.moveTo({48.7, 23});
  left.lineTo({27, 31.4});
  left.curveTo({27, 49.4}, {33.8, 65.4}, {48.7, 76});
  left.closePath();
  fillPathWithPaint(context, left, tone.primary());
  GraphicsPath right;
  right.moveTo({51.3, 23});
  right.lineTo({73, 31.4});
  right.curveTo({73, 49.4}, {66.2, 65.4}, {51.3, 76});
  right.closePath();
  fillPathWithPaint(context, right, tone.mid());
}

}  // namespace tarn
