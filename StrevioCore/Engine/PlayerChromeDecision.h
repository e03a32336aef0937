#pragma once
// Which decorations of the player window show, and whether the pointer is hidden.
namespace strevio {

struct PlayerChromeDecision {
  bool showTopBar = false;
  bool showTransportHUD = false;
  // The window's close, minimise and zoom buttons.
  bool showTrafficLights = false;
  bool hideCursor = false;

  friend constexpr bool operator==(const PlayerChromeDecision&, const PlayerChromeDecision&) = default;
};

}  // namespace strevio
