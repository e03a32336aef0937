#pragma once
// The suite applications' accent colours that the suite views fix, with the names their nodes carry
// as colour tokens.
#include "Platform/Graphics/GraphicsColor.h"
#include "TarnKit/Design/TarnHexColor.h"

namespace tarn::TarnSuiteColors {

// The memory application's violet and the telemetry application's cyan (the values of the glass
// accents), the process killer's rose and the virtual-disk teal.
inline constexpr platform::GraphicsColor violet = tarnHexColor(0xA98BFF);
inline constexpr platform::GraphicsColor cyan = tarnHexColor(0x38E8FF);
inline constexpr platform::GraphicsColor rose = tarnHexColor(0xFF6B81);
inline constexpr platform::GraphicsColor teal = tarnHexColor(0x47E6C1);

}  // namespace tarn::TarnSuiteColors
