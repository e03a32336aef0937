#pragma once

namespace platform::shell {

// The pointer's shapes that the shell shows.
enum class Cursor { arrow, iBeam, pointingHand, openHand, closedHand, crosshair };

}  // namespace platform::shell
