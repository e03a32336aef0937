/*
 * Follows a drag from this view and tells its owner when the pointer leaves or re-enters the host
 * window, and where it was released outside. mouseDown() arms the tracking, mouseDragged() reports
 * crossings, and mouseUp() ends the drag through cleanup(). Positions come from pointer(), not
 * from the events.
 */
#include "TarnKit/Design/TarnTearOffDragNSView.h"

#include <cmath>

#include "Platform/Shell/Window.h"

namespace tarn {

using platform::Point;
using platform::Rect;
using namespace platform::shell;

namespace {
constexpr double tearOffThreshold = 8;
constexpr double hostMargin = 4;
}  // namespace

TarnTearOffDragNSView::TarnTearOffDragNSView(Rect frame) : NativeView(NativeViewKind::plain, frame) {}

Point TarnTearOffDragNSView::pointer() const {
  return screenMouseLocationProvider ? screenMouseLocationProvider() : Point{};
}

void TarnTearOffDragNSView::resetCursorRects() {
  NativeView::resetCursorRects();
  addCursorRect(bounds(), Cursor::openHand);
}

void TarnTearOffDragNSView::mouseDown(const Event&) {
  isTracking_ = true;
  isOutsideHost_ = false;
  startScreenPoint_ = pointer();
}

void TarnTearOffDragNSView::mouseDragged(const Event&) {
  const Window* host = window();
  if (!isTracking_ || !host) return;
  const Rect w = host->frame();
  const Point p = pointer();
  // Short movements do not count as a drag: 5 across and 6 down is about 7.8 and is ignored, 6 and
  // 6 is about 8.5 and passes.
  if (std::hypot(p.x - startScreenPoint_.x, p.y - startScreenPoint_.y) < tearOffThreshold) return;
  // Pushed once per drag, to match the single pop in cleanup().
  if (!pushedCursor_) {
    if (cursorStack) cursorStack->push(Cursor::closedHand);
    pushedCursor_ = true;
  }
  // A host spanning 100 to 500 across is left only beyond 96 or 504.
  const Rect grown{w.minX() - hostMargin, w.minY() - hostMargin, w.width() + 2 * hostMargin,
                   w.height() + 2 * hostMargin};
  const bool outside = !rectContainsPoint(grown, p);
  // Only a crossing goes further, so the callback does not repeat with every movement.
  if (outside == isOutsideHost_) return;
  isOutsideHost_ = outside;
  if (outside && haptics) haptics->perform(HapticFeedbackPattern::alignment, HapticPerformanceTime::now);
  if (onTearOffStateChanged) onTearOffStateChanged(outside);
}

void TarnTearOffDragNSView::mouseUp(const Event&) {
  if (!isTracking_) return;
  // Read before cleanup(), which clears the flag and reports the end of the outside state ahead of
  // the drop.
  const bool wasOutside = isOutsideHost_;
  const Point p = pointer();
  cleanup();
  if (!wasOutside) return;
  if (haptics) haptics->perform(HapticFeedbackPattern::levelChange, HapticPerformanceTime::now);
  if (onTearOffDropped) onTearOffDropped(p);
}

void TarnTearOffDragNSView::cleanup() {
  isTracking_ = false;
  if (isOutsideHost_) {
    isOutsideHost_ = false;
    if (onTearOffStateChanged) onTearOffStateChanged(false);
  }
  if (pushedCursor_) {
    if (cursorStack) cursorStack->pop();
    pushedCursor_ = false;
  }
}

}  // namespace tarn
