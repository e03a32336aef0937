#pragma once
// The cursor stack: a gesture pushes the cursor it shows and pops it when it ends; the arrow shows while the
// stack is empty. A pop on an empty stack changes nothing and is counted, so that tests see an unbalanced pop.
// The application's stack is `shared()` (its changes reach the window host); views take a stack by pointer so
// that tests give them their own.
#include <vector>

#include "Platform/Shell/Cursor.h"

namespace platform::shell {

class CursorStack {
 public:
  static CursorStack& shared();

  void push(Cursor cursor);
  void pop();

  Cursor current() const { return stack_.empty() ? Cursor::arrow : stack_.back(); }
  std::size_t depth() const { return stack_.size(); }
  int pushCount() const { return pushes_; }
  int popCount() const { return pops_; }
  int unbalancedPopCount() const { return unbalancedPops_; }
  // Pushed as often as popped, and never popped when empty.
  bool isBalanced() const { return stack_.empty() && unbalancedPops_ == 0; }

 private:
  void changed() const;
  std::vector<Cursor> stack_;
  int pushes_ = 0;
  int pops_ = 0;
  int unbalancedPops_ = 0;
};

}  // namespace platform::shell
