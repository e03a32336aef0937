#pragma once
// The native view behind a tear-off region. A mouse-down starts a gesture (and goes no further); once the
// pointer is 8 points from where it went down, the closed-hand cursor shows and the view reports whether the
// pointer is outside the host window grown by 4 points on every side, with an alignment tap on each exit. A
// release outside reports `false`, a level-change tap and the drop point, in that order. The view only
// reports: it moves no window. It tracks its own drags, so a draggable panel hosting it leaves them alone.
#include <functional>
#include <memory>

#include "Platform/Shell/CursorStack.h"
#include "Platform/Shell/HapticFeedbackPerformer.h"
#include "Platform/Shell/NativeView.h"
#include "Platform/Shell/Pointer.h"
#include "TarnKit/Design/TarnCustomDragTrackingView.h"

namespace tarn {

class TarnTearOffDragNSView final : public platform::shell::NativeView, public TarnCustomDragTrackingView {
 public:
  explicit TarnTearOffDragNSView(platform::Rect frame = {});

  std::function<void(bool)> onTearOffStateChanged;
  std::function<void(platform::Point)> onTearOffDropped;
  // Replaceable, for example by a test.
  platform::shell::PointerLocationProvider screenMouseLocationProvider = &platform::shell::Pointer::location;
  platform::shell::CursorStack* cursorStack = &platform::shell::CursorStack::shared();
  std::shared_ptr<platform::shell::HapticFeedbackPerformer> haptics =
      platform::shell::HapticFeedbackPerformer::shared();

  bool acceptsFirstMouse(const platform::shell::Event*) const override { return true; }
  bool mouseDownCanMoveWindow() const override { return false; }
  void resetCursorRects() override;
  void mouseDown(const platform::shell::Event& event) override;
  void mouseDragged(const platform::shell::Event& event) override;
  void mouseUp(const platform::shell::Event& event) override;

  // The gesture's state, for tests.
  bool isTracking() const { return isTracking_; }
  bool isOutsideHost() const { return isOutsideHost_; }
  bool hasPushedCursor() const { return pushedCursor_; }

 private:
  platform::Point pointer() const;
  void cleanup();
  bool isTracking_ = false;
  bool isOutsideHost_ = false;
  platform::Point startScreenPoint_;
  bool pushedCursor_ = false;
};

}  // namespace tarn
