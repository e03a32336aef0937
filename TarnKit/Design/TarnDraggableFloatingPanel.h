#pragma once
// A panel that moves when the user drags anywhere on its background. A mouse-down arms a drag unless it lands
// on a text view, text field, slider, scroller or a view that tracks drags itself (or inside one); the panel
// moves once the pointer has gone 4 points, jumping to follow it exactly, with the closed-hand cursor pushed
// once and popped once. The release after a drag reaches the content as a mouse-up far outside the window, so
// the control on which the drag began never performs its click. Escape, losing key status and ordering out
// break a drag off. Callbacks run synchronously inside the event that caused them.
#include <functional>
#include <optional>

#include "Platform/Foundation/Rect.h"
#include "Platform/Shell/CursorStack.h"
#include "Platform/Shell/Event.h"
#include "Platform/Shell/Panel.h"
#include "Platform/Shell/Pointer.h"

namespace tarn {

class TarnDraggableFloatingPanel : public platform::shell::Panel {
 public:
  using MouseEventFactory =
      std::function<std::optional<platform::shell::Event>(const platform::shell::MouseEventParameters&)>;

  // Style, level, behaviours and content are the caller's choice; the panel is movable, but never by the
  // platform's background dragging.
  TarnDraggableFloatingPanel(platform::Rect contentRect, platform::shell::WindowStyleMask styleMask,
                             platform::shell::WindowBacking backing, bool defer);
  ~TarnDraggableFloatingPanel() override;

  std::function<void()> onEscapePressed;
  // The frame (screen coordinates) once a drag starts, after its first move.
  std::function<void(platform::Rect)> onDragBegan;
  std::function<void(platform::Rect)> onDragMoved;
  // The frame's origin when the button is released after a drag.
  std::function<void(platform::Point)> onDragEnded;
  std::function<void()> onDragCancelled;
  // Replaceable, for example by a test.
  platform::shell::PointerLocationProvider screenMouseLocationProvider = &platform::shell::Pointer::location;
  platform::shell::CursorStack* cursorStack = &platform::shell::CursorStack::shared();
  MouseEventFactory mouseEventFactory = &platform::shell::Event::mouseEvent;

  bool isMovableByWindowBackground() const override { return false; }
  void setMovableByWindowBackground(bool movable) override;
  bool canBecomeKey() const override { return true; }
  bool canBecomeMain() const override { return false; }
  void cancelOperation(const std::any& sender) override;
  void resignKey() override;
  void orderOut(const std::any& sender) override;
  void sendEvent(const platform::shell::Event& event) override;

  // The gesture's state, for tests: armed by a mouse-down, dragging once past the threshold.
  bool isTrackingPotentialDrag() const { return trackingPotentialDrag_; }
  bool isDragging() const { return didStartDragging_; }

 private:
  void resetDragState(bool notifyCancelled);
  void popCursorIfPushed();
  static bool isInteractiveControlThatTracksDrag(const platform::shell::NativeView* view);
  bool trackingPotentialDrag_ = false;
  bool didStartDragging_ = false;
  bool pushedClosedHandCursor_ = false;
  platform::Point dragStartScreenPoint_;
  platform::Point dragStartWindowOrigin_;
};

}  // namespace tarn
