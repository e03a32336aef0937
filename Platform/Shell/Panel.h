#pragma once
// A panel: an auxiliary window that floats above the document windows when it is a floating panel, hides
// while the application is inactive by default, and never becomes the main window.
#include "Platform/Shell/Window.h"

namespace platform::shell {

class Panel : public Window {
 public:
  Panel();
  Panel(Rect contentRect, WindowStyleMask styleMask, WindowBacking backing, bool defer);

  bool isFloatingPanel() const { return floating_; }
  // A floating panel stands at the floating level, other panels at the normal one.
  void setFloatingPanel(bool floating);
  bool becomesKeyOnlyIfNeeded() const { return becomesKeyOnlyIfNeeded_; }
  void setBecomesKeyOnlyIfNeeded(bool value) { becomesKeyOnlyIfNeeded_ = value; }
  bool worksWhenModal() const { return worksWhenModal_; }
  void setWorksWhenModal(bool value) { worksWhenModal_ = value; }

  bool canBecomeMain() const override { return false; }

 private:
  bool floating_ = false;
  bool becomesKeyOnlyIfNeeded_ = false;
  bool worksWhenModal_ = false;
};

}  // namespace platform::shell
