/*
 * Each thread has a slot of its own, and a scope object puts its old value back, so nested calls
 * unwind in reverse order.
 */
#include "Platform/UI/Transaction.h"

namespace platform::ui {

std::optional<Animation>& Transaction::slot() {
  thread_local std::optional<Animation> current;
  return current;
}

std::optional<Animation> Transaction::currentAnimation() { return slot(); }

struct TransactionRestore {
  std::optional<Animation> previous;
  ~TransactionRestore() { Transaction::slot() = previous; }
};

void withAnimation(Animation animation, const std::function<void()>& body) {
  const TransactionRestore restore{Transaction::slot()};
  // Must follow the copy taken by restore.
  Transaction::slot() = animation;
  if (body) body();
}

}  // namespace platform::ui
