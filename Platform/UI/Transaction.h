#pragma once
// The animation in force on this thread while a withAnimation body runs (none outside one). Nested bodies
// see the innermost animation; the previous one is back when a body returns or throws.
#include <functional>
#include <optional>

#include "Platform/UI/Animation.h"

namespace platform::ui {

class Transaction {
 public:
  static std::optional<Animation> currentAnimation();

 private:
  friend void withAnimation(Animation animation, const std::function<void()>& body);
  friend struct TransactionRestore;
  static std::optional<Animation>& slot();
};

void withAnimation(Animation animation, const std::function<void()>& body);

}  // namespace platform::ui
