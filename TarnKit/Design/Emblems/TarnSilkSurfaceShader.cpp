/*
 * Layers linear and radial gradients over the current clip to give shapes a platinum, glass or
 * accent surface. Each fill starts with a gradient that extends past both ends of its axis, so the
 * whole clip is covered, and then adds lights that do not extend. Platinum applies its alpha to
 * the finished stack, whereas glass and accent scale the individual stops. Every fill saves and
 * restores the state around its own changes.
 */
#include "TarnKit/Design/Emblems/TarnSilkSurfaceShader.h"

#include <algorithm>
#include <initializer_list>

namespace tarn {
namespace {

using platform::GraphicsColor;
using platform::GraphicsGradient;

GraphicsColor rgba(double r, double g, double b, double a) { return GraphicsColor::rgb(r, g, b, a); }

// Stops in the shader's RGB space: a grey colour is taken over with its components spread to RGB.
GraphicsGradient gradient(std::initializer_list<GraphicsGradient::Stop> stops, bool extends) {
  // Each stop is copied, so changing its colour space leaves the caller's colour as it was.
  GraphicsGradient made;
  for (GraphicsGradient::Stop stop : stops) {
    stop.color.space = GraphicsColor::Space::rgb;
    made.stops.push_back(stop);
  }
  made.extendsBeforeStart = extends;
  made.extendsAfterEnd = extends;
  return made;
}

}  // namespace

void TarnSilkSurfaceShader::fillSilkPlatinum(platform::GraphicsContext& context, double alpha,
                                             GraphicsColor rimGlow) {
  context.saveState();
  // The base is opaque and the other gradients overlap it. Fading each one separately would let
  // the background through unevenly; with the layer, alpha 0.82 gives the whole surface exactly
  // that coverage. The alpha is set before the layer opens so that it applies to the layer as a
  // whole.
  bool layered = alpha < 0.995;
  if (layered) {
    context.setAlpha(alpha);
    context.beginTransparencyLayer();
  }
  // These stops depend on no argument, so the gradient is built once and reused; the rim glow
  // below has to be built on each call.
  static const GraphicsGradient base = gradient({{0, rgba(1, 1, 1, 1)},
                                                 {0.36, rgba(0.94, 0.955, 0.98, 1)},
                                                 {0.72, rgba(0.815, 0.847, 0.902, 1)},
                                                 {1.0, rgba(0.706, 0.749, 0.808, 1)}},
                                                true);
  context.drawLinearGradient(base, {16, 12}, {84, 88});
  // Runs from bottom left to top right, across the base. Its brightest stop at 0.44 falls near
  // (45, 54), close to the centre, and both ends are transparent, so the band has no hard edge.
  static const GraphicsGradient sheen = gradient({{0, rgba(1, 1, 1, 0)},
                                                  {0.24, rgba(0.65, 0.70, 0.79, 0.24)},
                                                  {0.44, rgba(1, 1, 1, 0.74)},
                                                  {0.56, rgba(1, 1, 1, 0.28)},
                                                  {0.72, rgba(0.58, 0.64, 0.74, 0.22)},
                                                  {1.0, rgba(1, 1, 1, 0)}},
                                                 false);
  context.drawLinearGradient(sheen, {10, 86}, {90, 14});
  static const GraphicsGradient highlight =
      gradient({{0, rgba(1, 1, 1, 0.56)}, {0.5, rgba(1, 1, 1, 0.10)}, {1.0, rgba(1, 1, 1, 0)}}, false);
  context.drawRadialGradient(highlight, {34, 26}, 0, {34, 26}, 42);
  context.drawRadialGradient(gradient({{0, rimGlow.withAlpha(0.24)}, {1.0, rimGlow.withAlpha(0)}}, false), {74, 78},
                             0, {74, 78}, 44);
  if (layered) context.endTransparencyLayer();
  context.restoreState();
}

void TarnSilkSurfaceShader::fillSilkGlass(platform::GraphicsContext& context, double alpha, GraphicsColor rimGlow,
                                          GraphicsColor velvetDeep) {
  context.saveState();
  // Example: at alpha 0.26 the first stop gets 0.86 * 0.26 = 0.22. The caps matter only for strong
  // fills, the earliest above alpha 0.875 (0.96 * alpha passing 0.84); the glass strengths chosen
  // by TarnEmblemTone stay at or below 0.68.
  context.drawLinearGradient(gradient({{0, rgba(0.87, 0.91, 0.97, std::min(0.86 * alpha, 0.84))},
                                       {0.5, rimGlow.withAlpha(std::min(0.56 * alpha, 0.64))},
                                       {1.0, velvetDeep.withAlpha(std::min(0.96 * alpha, 0.84))}},
                                      true),
                             {18, 16}, {82, 84});
  context.drawRadialGradient(
      gradient({{0, rgba(1, 1, 1, std::min(0.34 * alpha, 0.32))}, {1.0, rgba(1, 1, 1, 0)}}, false), {28, 22}, 0,
      {28, 22}, 38);
  context.restoreState();
}

void TarnSilkSurfaceShader::fillSilkAccent(platform::GraphicsContext& context, double alpha, GraphicsColor bright,
                                           GraphicsColor deep) {
  context.saveState();
  // The deep colour is reached at 0.72 and held from there on, so the last 28 % of the axis and
  // everything beyond it is even.
  context.drawLinearGradient(
      gradient({{0, bright.withAlpha(alpha)}, {0.72, deep.withAlpha(alpha)}, {1.0, deep.withAlpha(alpha)}}, true),
      {22, 18}, {80, 84});
  // A white light from the top left that fades with the paint: at alpha 0.5 it starts at 0.18
  // instead of 0.36.
  context.drawLinearGradient(
      gradient({{0, rgba(1, 1, 1, 0.36 * alpha)}, {0.5, rgba(1, 1, 1, 0.06 * alpha)}, {1.0, rgba(1, 1, 1, 0)}}, false),
      {18, 16}, {82, 84});
  context.restoreState();
}

}  // namespace tarn
