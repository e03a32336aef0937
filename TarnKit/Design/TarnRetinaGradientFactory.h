#pragma once
// The nine colour stops of a lobe's radial gradient: the lobe's colour, opaque to its peak at the centre and
// fully transparent at the rim.
#include <array>
#include <cstdint>

#include "Platform/Graphics/GraphicsColor.h"

namespace tarn::TarnRetinaGradientFactory {

const std::array<double, 9>& radialLocations();
inline constexpr std::array<double, 9> falloffWeights = {1, 0.9, 0.72, 0.52, 0.34, 0.19, 0.08, 0.02, 0};
// The peak is clamped to 0...1 (0 for any value at or below 0).
std::array<platform::GraphicsColor, 9> radialColors(uint32_t hex, double peakOpacity);

}  // namespace tarn::TarnRetinaGradientFactory
