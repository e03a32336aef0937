/*
 * Runs a drag gesture inside `sendEvent`, ahead of the panel's normal event handling. A mouse-down
 * arms it and records two anchors, mouse-drags past the threshold move the panel, and the mouse-up
 * ends it; until a drag starts, events still go on to the content. Three flags hold the state:
 * armed, dragging, and cursor pushed. Every way out clears them before its callback runs, so a
 * callback that closes the panel finds no drag left to cancel.
 */
#include "TarnKit/Design/TarnDraggableFloatingPanel.h"

#include <cmath>

#include "Platform/Shell/NativeView.h"
#include "TarnKit/Design/TarnCustomDragTrackingView.h"

namespace tarn {

using platform::Point;
using namespace platform::shell;

namespace {
constexpr double dragThreshold = 4;
}

TarnDraggableFloatingPanel::TarnDraggableFloatingPanel(platform::Rect contentRect, WindowStyleMask styleMask,
                                                       WindowBacking backing, bool defer)
    : Panel(contentRect, styleMask, backing, defer) {
  setMovable(true);
  Panel::setMovableByWindowBackground(false);
}

TarnDraggableFloatingPanel::~TarnDraggableFloatingPanel() = default;

// The argument is ignored, so the platform's own background dragging cannot be switched on beside
// the tracking done here.
void TarnDraggableFloatingPanel::setMovableByWindowBackground(bool) { Panel::setMovableByWindowBackground(false); }

void TarnDraggableFloatingPanel::cancelOperation(const std::any&) {
  // The drag is broken off first, so `onDragCancelled` runs before `onEscapePressed`.
  resetDragState(true);
  if (onEscapePressed) onEscapePressed();
}

void TarnDraggableFloatingPanel::resignKey() {
  resetDragState(true);
  Panel::resignKey();
}

void TarnDraggableFloatingPanel::orderOut(const std::any& sender) {
  resetDragState(true);
  Panel::orderOut(sender);
}

// The flag, not the caller, decides whether a pop is due, so repeated calls cannot remove a cursor
// that someone else pushed.
void TarnDraggableFloatingPanel::popCursorIfPushed() {
  if (!pushedClosedHandCursor_) return;
  if (cursorStack) cursorStack->pop();
  pushedClosedHandCursor_ = false;
}

void TarnDraggableFloatingPanel::resetDragState(bool notifyCancelled) {
  // Read before the flags are cleared, since it decides whether to notify: a press that was armed
  // but never passed the threshold is dropped silently. A nested reset from the callback finds the
  // flag false and does not notify twice.
  const bool hadStarted = didStartDragging_;
  trackingPotentialDrag_ = false;
  didStartDragging_ = false;
  popCursorIfPushed();
  if (notifyCancelled && hadStarted && onDragCancelled) onDragCancelled();
}

// Climbs from the hit view through its superviews, so a plain view nested in a slider counts as
// the slider. The climb does not stop at the content view.
bool TarnDraggableFloatingPanel::isInteractiveControlThatTracksDrag(const NativeView* view) {
  for (; view; view = view->superview()) {
    switch (view->kind()) {
      case NativeViewKind::textView:
      case NativeViewKind::textField:
      case NativeViewKind::slider:
      case NativeViewKind::scroller:
        return true;
      default:
        break;
    }
    if (dynamic_cast<const TarnCustomDragTrackingView*>(view)) return true;
  }
  return false;
}

void TarnDraggableFloatingPanel::sendEvent(const Event& event) {
  switch (event.type()) {
    case EventType::leftMouseDown: {
      // Clears what is left of a gesture whose mouse-up never arrived, without reporting a
      // cancellation.
      trackingPotentialDrag_ = false;
      didStartDragging_ = false;
      popCursorIfPushed();
      if (NativeView* content = contentView()) {
        Point location = event.locationInWindow();
        // The hit test gets the point in the coordinates of the content's superview; without a
        // superview the window location is used as it is.
        if (const NativeView* super = content->superview()) location = super->convertFromWindow(location);
        if (const NativeView* hit = content->hitTest(location); hit && isInteractiveControlThatTracksDrag(hit)) {
          Panel::sendEvent(event);
          return;
        }
      }
      trackingPotentialDrag_ = true;
      // Screen coordinates are needed because the window moves during the drag, which would shift
      // a window-relative location. Both anchors are taken before the content sees the press, as
      // its handling could move the panel.
      dragStartScreenPoint_ = screenMouseLocationProvider ? screenMouseLocationProvider() : Point{};
      dragStartWindowOrigin_ = frame().origin;
      Panel::sendEvent(event);
      return;
    }
    case EventType::leftMouseDragged: {
      if (!trackingPotentialDrag_) {
        Panel::sendEvent(event);
        return;
      }
      const Point pointer = screenMouseLocationProvider ? screenMouseLocationProvider() : Point{};
      const Point d{pointer.x - dragStartScreenPoint_.x, pointer.y - dragStartScreenPoint_.y};
      // The origin is computed from the anchors, not from the previous event, so errors cannot add
      // up. A press at (100, 100) with the panel at (300, 200) and the pointer now at (103, 104)
      // is a distance of 5, so the panel goes to (303, 204).
      const Point origin{dragStartWindowOrigin_.x + d.x, dragStartWindowOrigin_.y + d.y};
      if (didStartDragging_) {
        setFrameOrigin(origin);
        if (onDragMoved) onDragMoved(frame());
        return;
      }
      // Exactly 4 points starts the drag; below that the content still receives the event, so
      // small jitter during a click does not disturb it.
      if (std::hypot(d.x, d.y) < dragThreshold) {
        Panel::sendEvent(event);
        return;
      }
      didStartDragging_ = true;
      if (!pushedClosedHandCursor_) {
        if (cursorStack) cursorStack->push(Cursor::closedHand);
        pushedClosedHandCursor_ = true;
      }
      setFrameOrigin(origin);
      if (onDragBegan) onDragBegan(frame());
      if (onDragMoved) onDragMoved(frame());
      return;
    }
    case EventType::leftMouseUp: {
      if (!didStartDragging_) {
        trackingPotentialDrag_ = false;
        Panel::sendEvent(event);
        return;
      }
      // Taken before the forwarded mouse-up and the callbacks, which could move the panel.
      const Point endOrigin = frame().origin;
      trackingPotentialDrag_ = false;
      didStartDragging_ = false;
      popCursorIfPushed();
      // The view that took the mouse-down ends its tracking with the pointer far outside itself, so the
      // control under the drag's start never sees a click.
      const std::optional<Event> farAway = mouseEventFactory
                                               ? mouseEventFactory({.type = EventType::leftMouseUp,
                                                                    .locationInWindow = {-10000, -10000},
                                                                    .modifierFlags = event.modifierFlags(),
                                                                    .timestamp = event.timestamp(),
                                                                    .windowNumber = windowNumber(),
                                                                    .eventNumber = event.eventNumber(),
                                                                    .clickCount = 1,
                                                                    .pressure = 0})
                                               : std::nullopt;
      if (farAway) Panel::sendEvent(*farAway);
      if (onDragEnded) onDragEnded(endOrigin);
      return;
    }
    default:
      Panel::sendEvent(event);
      return;
  }
}

}  // namespace tarn
