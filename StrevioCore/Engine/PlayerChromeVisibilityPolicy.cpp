/*
 * Turns a window state into a decision through early returns; the first match wins, so the order
 * of the tests is their priority.
 */
#include "StrevioCore/Engine/PlayerChromeVisibilityPolicy.h"

namespace strevio::PlayerChromeVisibilityPolicy {

PlayerChromeDecision evaluate(const PlayerChromeContext& context) {
  const bool trafficLights = !context.isFullScreen;
  if (!context.hasMedia) return {true, false, trafficLights, false};
  if (context.isInspectorVisible || context.isInteractingWithControls) return {true, true, trafficLights, false};
  // Stands before the playback test, so a pinned window without the pointer leaves the cursor
  // visible.
  if (context.isPinned && !context.isPointerInsideWindow) return {false, false, false, false};
  if (context.isPlaying && !context.isHoveringHUD && context.isIdleHidden) {
    return {false, false, false, context.isPointerInsideWindow && context.isKeyWindow};
  }
  return {true, true, trafficLights, false};
}

}  // namespace strevio::PlayerChromeVisibilityPolicy
