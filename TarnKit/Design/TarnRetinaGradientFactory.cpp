/*
 * Spreads one packed colour over nine fixed radii by scaling its clamped peak opacity. Colour k
 * belongs at location k, so the weights and locations must keep the same length and order.
 */
#include "TarnKit/Design/TarnRetinaGradientFactory.h"

#include <algorithm>

#include "TarnKit/Design/TarnHexColor.h"

namespace tarn::TarnRetinaGradientFactory {

const std::array<double, 9>& radialLocations() {
  static const std::array<double, 9> locations = {0, 0.14, 0.28, 0.42, 0.56, 0.7, 0.83, 0.93, 1};
  return locations;
}

std::array<platform::GraphicsColor, 9> radialColors(uint32_t hex, double peakOpacity) {
  const double peak = peakOpacity <= 0 ? 0 : std::min(peakOpacity, 1.0);
  std::array<platform::GraphicsColor, 9> colors;
  // With a peak of 0.5, stop 2 gets 0.5 × 0.72 = 0.36 at location 0.28.
  for (std::size_t k = 0; k < colors.size(); ++k) colors[k] = tarnHexColor(hex, peak * falloffWeights[k]);
  return colors;
}

}  // namespace tarn::TarnRetinaGradientFactory
