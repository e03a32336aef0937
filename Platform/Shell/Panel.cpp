/*
 * Turns on hiding at deactivation in both constructors and ties the floating flag to the window's
 * level.
 */
#include "Platform/Shell/Panel.h"

namespace platform::shell {

Panel::Panel() { setHidesOnDeactivate(true); }

Panel::Panel(Rect contentRect, WindowStyleMask styleMask, WindowBacking backing, bool defer)
    : Window(contentRect, styleMask, backing, defer) {
  setHidesOnDeactivate(true);
}

void Panel::setFloatingPanel(bool floating) {
  floating_ = floating;
  // Clearing the flag sets the normal level, whatever level was set before.
  setLevel(floating ? WindowLevels::floating : WindowLevels::normal);
}

}  // namespace platform::shell
