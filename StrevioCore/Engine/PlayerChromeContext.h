#pragma once
// The state of the player window that decides which decorations show.
namespace strevio {

struct PlayerChromeContext {
  bool hasMedia = false;
  bool isPlaying = false;
  // The window is pinned.
  bool isPinned = false;
  bool isPointerInsideWindow = false;
  // The pointer is over the transport controls.
  bool isHoveringHUD = false;
  bool isInspectorVisible = false;
  bool isInteractingWithControls = false;
  // The idle time that hides the chrome has passed.
  bool isIdleHidden = false;
  bool isFullScreen = false;
  bool isKeyWindow = false;

  friend constexpr bool operator==(const PlayerChromeContext&, const PlayerChromeContext&) = default;
};

}  // namespace strevio
