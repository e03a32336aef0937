#pragma once
// Names a window to the providers that report on windows (visibility, occlusion, miniaturising).
#include <cstdint>

namespace platform::ui {

using WindowId = std::uint64_t;

}  // namespace platform::ui
