#pragma once
// The wallet's health as the settings interface shows it; which case applies is the store's rule.
#include <cstdint>

namespace tarn {

enum class TarnCreditsHealthStatus : uint8_t { disconnected, healthy, warning, critical };

}  // namespace tarn
