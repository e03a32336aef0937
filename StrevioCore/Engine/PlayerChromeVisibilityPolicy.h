#pragma once
// The player window's chrome: an open inspector or a control in use keeps it up; a pinned window hides it
// once the pointer leaves; playback hides it when idle, and the pointer with it inside the key window.
#include "StrevioCore/Engine/PlayerChromeContext.h"
#include "StrevioCore/Engine/PlayerChromeDecision.h"

namespace strevio::PlayerChromeVisibilityPolicy {

PlayerChromeDecision evaluate(const PlayerChromeContext& context);

}  // namespace strevio::PlayerChromeVisibilityPolicy
