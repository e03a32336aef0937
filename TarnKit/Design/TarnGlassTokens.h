#pragma once
// The shared colours of the glass look: white surfaces, borders and text levels at fixed opacities, three
// status colours and two accents.
#include "Platform/Graphics/GraphicsColor.h"
#include "TarnKit/Design/TarnHexColor.h"

namespace tarn::TarnGlassTokens {

// Pure white, not grey: the token's strength is its opacity.
constexpr platform::GraphicsColor white(double opacity) { return platform::GraphicsColor::rgb(1, 1, 1, opacity); }

inline constexpr platform::GraphicsColor surface1 = white(0.06);
inline constexpr platform::GraphicsColor surface2 = white(0.1);
inline constexpr platform::GraphicsColor surface3 = white(0.16);
inline constexpr platform::GraphicsColor borderSubtle = white(0.14);
inline constexpr platform::GraphicsColor borderStrong = white(0.28);
inline constexpr platform::GraphicsColor textPrimary = white(0.96);
inline constexpr platform::GraphicsColor textSecondary = white(0.72);
inline constexpr platform::GraphicsColor textMuted = white(0.5);
inline constexpr platform::GraphicsColor success = tarnHexColor(0x3EE6A8);
inline constexpr platform::GraphicsColor warning = tarnHexColor(0xFFB84D);
inline constexpr platform::GraphicsColor danger = tarnHexColor(0xFF647C);
inline constexpr platform::GraphicsColor accentViolet = tarnHexColor(0xA98BFF);
inline constexpr platform::GraphicsColor accentCyan = tarnHexColor(0x38E8FF);

}  // namespace tarn::TarnGlassTokens
