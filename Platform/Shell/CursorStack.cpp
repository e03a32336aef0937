#include "Platform/Shell/CursorStack.h"

namespace platform::shell {

CursorStack& CursorStack::shared() {
  static CursorStack stack;
  return stack;
}

void CursorStack::push(Cursor cursor) {
  stack_.push_back(cursor);
  ++pushes_;
}

void CursorStack::pop() {
  ++pops_;
  if (stack_.empty()) {
    ++unbalancedPops_;
    return;
  }
  stack_.pop_back();
}

}  // namespace platform::shell
