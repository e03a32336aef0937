#pragma once
// A view of a window's content: a responder with a kind, a frame in its superview's coordinates (y up, like
// the window's), a superview and subviews. Subviews are owned by their superview; the window owns its content
// view. Mouse events reach the view that a mouse-down hit and the drags and release after it, moves the view under
// the pointer; the defaults ignore them.
#include <memory>
#include <vector>

#include "Platform/Foundation/Rect.h"
#include "Platform/Shell/CursorRect.h"
#include "Platform/Shell/NativeViewKind.h"
#include "Platform/Shell/Responder.h"

namespace platform::shell {

class Event;
class Window;

class NativeView : public Responder {
 public:
  explicit NativeView(NativeViewKind kind = NativeViewKind::plain, Rect frame = {}) : kind_(kind), frame_(frame) {}

  NativeViewKind kind() const { return kind_; }
  NativeView* superview() const { return superview_; }
  const std::vector<std::unique_ptr<NativeView>>& subviews() const { return subviews_; }

  // Adds the view as the last subview (the topmost); its next responder becomes this view. Returns the added view.
  // A view that lands in a window (this view's, when it has one) is told so.
  NativeView* addSubview(std::unique_ptr<NativeView> view);
  // Takes the view out of its superview and hands it to the caller; none for a view without a superview. The
  // view and its subviews are told that they left their window.
  std::unique_ptr<NativeView> removeFromSuperview();
  // Called on the view and each of its subviews after the window holding them changed (to none, too).
  virtual void viewDidMoveToWindow() {}

  const Rect& frame() const { return frame_; }
  void setFrame(Rect frame) { frame_ = frame; }
  Rect bounds() const { return {0, 0, frame_.width(), frame_.height()}; }
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }

  // The window whose content holds this view, or none.
  Window* window() const;
  // Between the window's coordinates and this view's own (both y up).
  Point convertFromWindow(Point point) const;
  Point convertToWindow(Point point) const;

  // The deepest visible view at the point, given in the superview's coordinates (the window's for a content
  // view); later subviews lie on top. None outside the frame or for a hidden view.
  virtual NativeView* hitTest(Point pointInSuperview);

  virtual void mouseDown(const Event&) {}
  virtual void mouseDragged(const Event&) {}
  virtual void mouseUp(const Event&) {}
  // The pointer moved over the view with no button held.
  virtual void mouseMoved(const Event&) {}
  // Whether a click that makes the window key also reaches the view; the event is none when asked outside a
  // click. Views take only the clicks of a key window by default.
  virtual bool acceptsFirstMouse(const Event*) const { return false; }
  // Whether a mouse-down on the view may move a window that moves by its background: plain views yes,
  // controls no.
  virtual bool mouseDownCanMoveWindow() const { return kind_ == NativeViewKind::plain; }

  // Cursor rectangles: the window discards them and asks each view to add its own again.
  virtual void resetCursorRects() {}
  void addCursorRect(Rect rect, Cursor cursor) { cursorRects_.push_back({rect, cursor}); }
  void discardCursorRects() { cursorRects_.clear(); }
  const std::vector<CursorRect>& cursorRects() const { return cursorRects_; }

  // Set by the window on its content view.
  void setHostWindow(Window* window);

 private:
  NativeViewKind kind_;
  Rect frame_;
  bool hidden_ = false;
  NativeView* superview_ = nullptr;
  Window* window_ = nullptr;
  std::vector<std::unique_ptr<NativeView>> subviews_;
  std::vector<CursorRect> cursorRects_;
};

}  // namespace platform::shell
