#include "Platform/Shell/CursorStack.h"

#include "Platform/Shell/WindowHost.h"

namespace platform::shell {

CursorStack& CursorStack::shared() {
  static CursorStack stack;
  return stack;
}

void CursorStack::push(Cursor cursor) {
  stack_.push_back(cursor);
  ++pushes_;
  changed();
}

void CursorStack::pop() {
  ++pops_;
  if (stack_.empty()) {
    ++unbalancedPops_;
    return;
  }
  stack_.pop_back();
  changed();
}

void CursorStack::changed() const {
  // Only the application's stack is shown; tests give views stacks of their own.
  if (WindowHost* host = WindowHost::current(); host && this == &shared()) host->cursorChanged(*this);
}

}  // namespace platform::shell
