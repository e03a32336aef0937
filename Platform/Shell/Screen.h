#pragma once
// A display as the shell sees it: its whole frame and the part windows may use (without the menu bar and the
// dock), both in the y-up screen coordinates that span all displays.
#include "Platform/Foundation/Rect.h"

namespace platform::shell {

struct Screen {
  Rect frame;
  Rect visibleFrame;
  friend constexpr bool operator==(const Screen&, const Screen&) = default;
};

}  // namespace platform::shell
