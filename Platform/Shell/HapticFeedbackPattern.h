#pragma once

namespace platform::shell {

// What a haptic tap tells the user: a generic tap, an alignment (something snapped into place) or a level
// change (something crossed a boundary).
enum class HapticFeedbackPattern { generic, alignment, levelChange };

// When the tap plays: at the platform's chosen moment, now, or when the next frame is drawn.
enum class HapticPerformanceTime { defaultTime, now, drawCompleted };

}  // namespace platform::shell
