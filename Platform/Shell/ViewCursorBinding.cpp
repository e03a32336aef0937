/*
 * Translates view cursors to shell cursors and keeps the stack in step with the one shown; the
 * arrow stands for no entry at all.
 */
#include "Platform/Shell/ViewCursorBinding.h"

namespace platform::shell {

Cursor ViewCursorBinding::cursorFor(ui::ViewCursor cursor) {
  switch (cursor) {
    case ui::ViewCursor::iBeam:
      return Cursor::iBeam;
    case ui::ViewCursor::pointingHand:
      return Cursor::pointingHand;
    case ui::ViewCursor::arrow:
      break;
  }
  return Cursor::arrow;
}

void ViewCursorBinding::show(ui::ViewCursor cursor) {
  if (cursor == shown_) return;
  // Popped before the push, so going from iBeam to pointingHand leaves one entry, not two.
  if (shown_ != ui::ViewCursor::arrow) stack_.pop();
  shown_ = cursor;
  if (cursor != ui::ViewCursor::arrow) stack_.push(cursorFor(cursor));
}

}  // namespace platform::shell
