#pragma once
// Shows the cursor a view tree wants (the I-beam over a field, the pointing hand over a button) through a
// cursor stack: at most one cursor of the tree's is on the stack at a time, replaced as the pointer moves and
// popped when it goes back to the arrow or the binding ends, so the stack stays balanced.
#include "Platform/Shell/CursorStack.h"
#include "Platform/UI/ViewInteractionSession.h"

namespace platform::shell {

class ViewCursorBinding {
 public:
  explicit ViewCursorBinding(CursorStack& stack) : stack_(stack) {}
  ~ViewCursorBinding() { show(ui::ViewCursor::arrow); }
  ViewCursorBinding(const ViewCursorBinding&) = delete;
  ViewCursorBinding& operator=(const ViewCursorBinding&) = delete;

  void show(ui::ViewCursor cursor);
  ui::ViewCursor shown() const { return shown_; }

  static Cursor cursorFor(ui::ViewCursor cursor);

 private:
  CursorStack& stack_;
  ui::ViewCursor shown_ = ui::ViewCursor::arrow;
};

}  // namespace platform::shell
